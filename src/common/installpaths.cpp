/*
 * Validates and compares the paths the engines create and delete. The name checks are pure string
 * tests, while FullPath resolves a path through GetFullPathNameW. IsStrictlyBelow combines
 * FullPath with SamePath to keep a target inside a base. SamePath and PathLess share one ordinal,
 * case-insensitive comparison, so sorting and equality agree.
 */
#include "common/installpaths.h"

#include <windows.h>

#include <string>
#include <vector>

namespace UtilFunc {

namespace {

// Trailing backslashes go so that "C:\A\" and "C:\A" split and compare alike.
void StripBackslashes(std::wstring& p) {
  while (!p.empty() && p.back() == L'\\') p.pop_back();
}

}  // namespace

bool IsSafeFolderName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  return name.find_first_of(L"\\/:") == std::wstring::npos;
}

bool IsValidInstallRoot(const std::wstring& root) {
  std::wstring r = root;
  StripBackslashes(r);
  // After stripping, "C:\" shrinks to "C:" and fails the size test, so a bare drive root is
  // rejected; "C:\A" is the shortest root accepted.
  if (r.size() < 4 || !iswalpha(r[0]) || r[1] != L':' || r[2] != L'\\') return false;
  size_t start = 3;
  for (;;) {
    size_t end = r.find(L'\\', start);
    std::wstring part = r.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    // Each component is tested, so "C:\A\\B" fails on its empty part.
    if (!IsSafeFolderName(part) || part.find_first_of(L"*?\"<>|") != std::wstring::npos) return false;
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

bool IsOldVersionFolderName(const std::wstring& name) {
  // The whole name against "[0-9]{1,2}.[0-9][0-9].[0-9][0-9]N", matched by
  // hand: a regex would link the regex code and the wide locale facets it
  // needs into both programs for one fixed pattern.
  if (name.size() != 8 && name.size() != 9) return false;
  auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  // Example: "10.05.03N" has size 9, giving lead 2 and rest ".05.03N", with digits at 1, 2, 4, 5
  // and 'N' at 6.
  const size_t lead = name.size() - 7;  // one or two leading digits
  for (size_t i = 0; i < lead; ++i)
    if (!digit(name[i])) return false;
  const wchar_t* rest = name.c_str() + lead;  // any, 2 digits, any, 2 digits, N
  return digit(rest[1]) && digit(rest[2]) && digit(rest[4]) && digit(rest[5]) && rest[6] == L'N';
}

namespace {
const wchar_t kRemovalPrefix[] = L"{Removing}";
// Length without the terminating NUL.
const size_t kRemovalPrefixLength = sizeof(kRemovalPrefix) / sizeof(kRemovalPrefix[0]) - 1;
}  // namespace

std::wstring RemovalFolderName(unsigned number) { return kRemovalPrefix + std::to_wstring(number); }

bool IsRemovalFolderName(const std::wstring& name) {
  // compare is nonzero on a mismatch; at least one character must follow the prefix, so
  // "{Removing}" alone is rejected.
  if (name.size() <= kRemovalPrefixLength || name.compare(0, kRemovalPrefixLength, kRemovalPrefix)) return false;
  return name.find_first_not_of(L"0123456789", kRemovalPrefixLength) == std::wstring::npos;
}

std::wstring FullPath(const std::wstring& path) {
  if (path.empty()) return std::wstring();
  // Sized with a zero buffer first; a second result that no longer fits counts as unresolved.
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (!n) return std::wstring();
  std::vector<wchar_t> buf(n + 1);
  n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
  if (!n || n >= buf.size()) return std::wstring();
  std::wstring full(buf.data(), n);
  StripBackslashes(full);
  return full;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool PathLess(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_LESS_THAN;
}

bool IsStrictlyBelow(const std::wstring& path, const std::wstring& base) {
  std::wstring p = FullPath(path), b = FullPath(base);
  // The path must be at least two characters longer, a separator plus one more. "C:\AB" is not
  // below "C:\A" because p[4] is 'B', while "C:\A\B" is.
  if (p.empty() || b.empty() || p.size() <= b.size() + 1) return false;
  return p[b.size()] == L'\\' && SamePath(p.substr(0, b.size()), b);
}

}  // namespace UtilFunc
