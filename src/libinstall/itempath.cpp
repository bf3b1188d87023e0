#include "libinstall/itempath.h"

#include <windows.h>

#include <vector>

namespace UtilFunc {

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() &&
         CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool StartsWithNoCase(const std::wstring& s, const std::wstring& prefix) {
  return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

}  // namespace

bool IsSafeArchiveItemName(const std::wstring& name) {
  if (name.empty() || IsSeparator(name[0])) return false;
  for (wchar_t c : name) {
    if (c < 0x20 || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' ||
        c == L'>' || c == L'|')
      return false;
  }
  size_t index = 0;
  size_t start = 0;
  for (;;) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::wstring part = name.substr(start, end - start);
    const bool last = end == name.size();
    if (part.empty()) return false;
    if (part == L"..") {
      if (index != 0 || last) return false;
    } else if (part.find_first_not_of(L'.') == std::wstring::npos || part.back() == L'.' ||
               part.back() == L' ') {
      return false;
    }
    if (last) return true;
    start = end + 1;
    ++index;
  }
}

std::wstring FullPathName(const std::wstring& path) {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    if (n == 0) return std::wstring();
    if (n < buf.size()) return std::wstring(buf.data(), n);
    buf.resize(n + 1);
  }
}

bool ResolveArchiveItemPath(const std::wstring& outFolder, const std::wstring& name,
                            std::wstring* path) {
  if (!IsSafeArchiveItemName(name)) return false;
  std::wstring rel = name;
  for (wchar_t& c : rel)
    if (c == L'/') c = L'\\';
  std::wstring folder = FullPathName(outFolder);
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  if (folder.empty()) return false;
  // The install root is the parent of the output folder; a drive root has none.
  const size_t cut = folder.rfind(L'\\');
  const bool hasParent = cut != std::wstring::npos && cut + 1 < folder.size();
  std::wstring root = hasParent ? folder.substr(0, cut + 1) : folder + L"\\";
  std::wstring target;
  if (rel.compare(0, 3, L"..\\") == 0) {
    if (!hasParent) return false;
    target = root + rel.substr(3);
  } else {
    target = folder + L"\\" + rel;
  }
  // The system must read the path exactly as built; anything it would fold
  // away (and any way out of the root) means the name is not what it seems.
  const std::wstring full = FullPathName(target);
  if (!EqualNoCase(full, target) || !StartsWithNoCase(full, root)) return false;
  *path = target;
  return true;
}

bool CreateFolderTree(const std::wstring& folder) {
  std::wstring path = folder;
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  DWORD attr = GetFileAttributesW(path.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES) return (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const size_t cut = path.find_last_of(L"\\/");
  if (cut != std::wstring::npos && cut > 0 && path[cut - 1] != L':' &&
      !CreateFolderTree(path.substr(0, cut)))
    return false;
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  attr = GetFileAttributesW(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace UtilFunc
