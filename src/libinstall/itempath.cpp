#include "libinstall/itempath.h"

#include <windows.h>

#include "common/installpaths.h"

namespace UtilFunc {

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool StartsWithNoCase(const std::wstring& s, const std::wstring& prefix) {
  return s.size() >= prefix.size() && SamePath(s.substr(0, prefix.size()), prefix);
}

bool IsFolder(const std::wstring& path) {
  const DWORD attr = GetFileAttributesW(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates one folder, its missing parents first. Not through the shell:
// SHCreateDirectoryExW announces every new folder to it, and under Wine each
// notice walks the path through the shell namespace, tens of milliseconds a
// folder on a busy machine.
bool MakeFolder(const std::wstring& path) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  DWORD err = GetLastError();
  if (err == ERROR_PATH_NOT_FOUND) {
    const size_t cut = path.find_last_of(L'\\');
    // A drive or share root that does not exist has no parent to make.
    if (cut != std::wstring::npos && cut > 0 && path[cut - 1] != L'\\') {
      std::wstring parent = path.substr(0, cut);
      if (parent.size() == 2 && parent[1] == L':') parent += L'\\';
      if (!MakeFolder(parent)) return false;  // the parent's reason stays
      if (CreateDirectoryW(path.c_str(), nullptr)) return true;
      err = GetLastError();
    }
  }
  // Made meanwhile by someone else, or a drive root: fine if it is a folder.
  if (IsFolder(path)) return true;
  SetLastError(err == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : err);
  return false;
}

}  // namespace

bool IsSafeArchiveItemName(const std::wstring& name) {
  if (name.empty() || IsSeparator(name[0])) return false;
  for (wchar_t c : name) {
    if (c < 0x20 || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' || c == L'|')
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
    } else if (part.find_first_not_of(L'.') == std::wstring::npos || part.back() == L'.' || part.back() == L' ') {
      return false;
    }
    if (last) return true;
    start = end + 1;
    ++index;
  }
}

bool ResolveArchiveItemPath(const std::wstring& outFolder, const std::wstring& name, std::wstring* path) {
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
  // A full path: "C:" alone would be the drive's current folder.
  std::wstring path = FullPath(folder);
  if (path.empty()) return false;
  if (path.size() == 2 && path[1] == L':') path += L'\\';
  if (IsFolder(path)) return true;
  return MakeFolder(path);
}

bool CKnownFolders::Ensure(const std::wstring& folder) {
  if (known_.count(folder)) return true;
  if (!CreateFolderTree(folder)) return false;
  known_.insert(folder);
  return true;
}

}  // namespace UtilFunc
