#include "common/installpaths.h"

#include <windows.h>

#include <regex>
#include <vector>

namespace UtilFunc {

namespace {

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
  if (r.size() < 4 || !iswalpha(r[0]) || r[1] != L':' || r[2] != L'\\') return false;
  size_t start = 3;
  for (;;) {
    size_t end = r.find(L'\\', start);
    std::wstring part = r.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (!IsSafeFolderName(part) || part.find_first_of(L"*?\"<>|") != std::wstring::npos)
      return false;
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

bool IsOldVersionFolderName(const std::wstring& name) {
  static const std::wregex pattern(L"[0-9]{1,2}.[0-9][0-9].[0-9][0-9]N");
  return std::regex_match(name, pattern);
}

std::wstring FullPath(const std::wstring& path) {
  if (path.empty()) return std::wstring();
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
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool IsStrictlyBelow(const std::wstring& path, const std::wstring& base) {
  std::wstring p = FullPath(path), b = FullPath(base);
  if (p.empty() || b.empty() || p.size() <= b.size() + 1) return false;
  return p[b.size()] == L'\\' && SamePath(p.substr(0, b.size()), b);
}

}  // namespace UtilFunc
