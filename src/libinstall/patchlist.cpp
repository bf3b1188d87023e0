/*
 * Turns the UTF-8 text of a patch list into a PatchList line by line, giving up at the first bad
 * line with a reason and its line number. The first line names the base folder. Each later line is
 * split at its first two spaces into size, hash and path, so a path may contain spaces. Paths are
 * checked as archive item names, turned to backslashes and kept in a lowercase set to catch
 * duplicates, and PathBelow maps one onto a real version folder.
 */
#include "libinstall/patchlist.h"

#include <windows.h>

#include <cwctype>
#include <unordered_set>

#include "common/installpaths.h"
#include "libinstall/itempath.h"

namespace {

// Invalid UTF-8 is refused, not replaced: a replaced name would be another file.
bool StrictUtf8ToWide(const std::string& text, std::wstring* out) {
  if (text.empty()) return false;
  // Two passes are made: the first measures the wide length, and the second fills a buffer of
  // exactly that length.
  const int n =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return false;
  out->assign(static_cast<size_t>(n), L'\0');
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &(*out)[0],
                             n) == n;
}

bool ParseSize(const std::string& digits, uint64_t* size) {
  // Nineteen digits at most keep v below 10^19, inside uint64_t, so the sum cannot overflow.
  if (digits.empty() || digits.size() > 19) return false;
  uint64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  *size = v;
  return true;
}

bool ParseHash(const std::string& hex, std::array<uint8_t, 32>* hash) {
  if (hex.size() != 64) return false;
  for (size_t i = 0; i < 64; ++i) {
    const char c = hex[i];
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else
      return false;
    (*hash)[i / 2] = static_cast<uint8_t>(i % 2 ? (*hash)[i / 2] | v : v << 4);
  }
  return true;
}

}  // namespace

std::wstring PatchItem::PathBelow(const std::wstring& versionFolder) const {
  if (!InRoot()) return versionFolder + path;
  // Searching from size() - 2 skips the trailing backslash. For "C:\App\1.2\" and "..\x.dll" this
  // gives "C:\App\" + "x.dll".
  const size_t cut = versionFolder.find_last_of(L'\\', versionFolder.size() - 2);
  return versionFolder.substr(0, cut + 1) + path.substr(3);
}

bool ParsePatchList(const std::string& text, PatchList* list, std::string* error) {
  list->base.clear();
  list->items.clear();
  auto fail = [error](const std::string& why, size_t line) {
    *error = why + " (line " + std::to_string(line) + ")";
    return false;
  };
  std::unordered_set<std::wstring> seen;
  size_t at = 0, line = 0;
  while (at < text.size()) {
    ++line;
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) return fail("the last line is cut off", line);
    const std::string row = text.substr(at, end - at);
    at = end + 1;
    if (line == 1) {
      if (row.compare(0, 5, "base ") != 0 || !StrictUtf8ToWide(row.substr(5), &list->base) ||
          !UtilFunc::IsSafeFolderName(list->base))
        return fail("no usable base version", line);
      continue;
    }
    const size_t first = row.find(' ');
    const size_t second = first == std::string::npos ? first : row.find(' ', first + 1);
    PatchItem item;
    if (second == std::string::npos || !ParseSize(row.substr(0, first), &item.size) ||
        !ParseHash(row.substr(first + 1, second - first - 1), &item.sha256))
      return fail("no size and hash", line);
    // As in the archive: inside the version folder, or "../x" for an item of the install root.
    if (!StrictUtf8ToWide(row.substr(second + 1), &item.path) || !UtilFunc::IsSafeArchiveItemName(item.path))
      return fail("a path that is not inside the version folder or the install root", line);
    for (wchar_t& c : item.path)
      if (c == L'/') c = L'\\';
    std::wstring key = item.path;
    // Lowercasing happens after the slashes are turned, so "Bin/A.dll" and "bin\a.dll" count as
    // one path.
    for (wchar_t& c : key) c = static_cast<wchar_t>(towlower(c));
    if (!seen.insert(key).second) return fail("a path listed twice", line);
    list->items.push_back(std::move(item));
  }
  // Empty text never enters the loop. A list with only its base line is accepted with no items.
  if (line == 0) return fail("empty", 0);
  return true;
}
