#include "libinstall/itempath.h"

#include <windows.h>
#include <shlobj.h>

#include "common/installpaths.h"

namespace UtilFunc {

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool StartsWithNoCase(const std::wstring& s, const std::wstring& prefix) {
  return s.size() >= prefix.size() && SamePath(s.substr(0, prefix.size()), prefix);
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

bool ResolveArchiveItemPath(const std::wstring& outFolder, const std::wstring& name,
                            std::wstring* path) {
  if (!IsSafeArchiveItemName(name)) return false;
  std::wstring rel = name;
  for (wchar_t& c : rel)
    if (c == L'/') c = L'\\';
  const std::wstring folder = FullPath(outFolder);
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
  const std::wstring full = FullPath(target);
  if (!SamePath(full, target) || !StartsWithNoCase(full, root)) return false;
  *path = target;
  return true;
}

bool CreateFolderTree(const std::wstring& folder) {
  // The shell wants a full path ("C:" alone would be the drive's current folder).
  std::wstring path = FullPath(folder);
  if (path.empty()) return false;
  if (path.size() == 2 && path[1] == L':') path += L'\\';
  DWORD attr = GetFileAttributesW(path.c_str());
  int rc = ERROR_ALREADY_EXISTS;
  if (attr == INVALID_FILE_ATTRIBUTES) {
    rc = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    attr = GetFileAttributesW(path.c_str());
  }
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) return true;
  // Callers log the last error: the shell's reason, or a file in the way.
  SetLastError(rc == ERROR_SUCCESS || rc == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : rc);
  return false;
}

}  // namespace UtilFunc
