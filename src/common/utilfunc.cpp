#include "common/utilfunc.h"

#include <atomic>
#include <cwctype>

#include "common/handles.h"
#include "common/log.h"
#include "common/sleeper.h"

namespace UtilFunc {
namespace {

const int kMoveTries = 5;
const DWORD kMoveWaitMs = 1000;
const int kCopyTries = 5;
const DWORD kCopyWaitMs = 500;

std::atomic<int> leftForRestart{0};

// A junction or symbolic link to a folder: handled as one entry, never entered.
bool IsFolderLink(DWORD attrs) {
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) &&
         (attrs & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::wstring WithoutTrailingBackslashes(std::wstring path) {
  StripTrailingBackslashes(path);
  return path;
}

// Removing a folder link removes the link only.
int RemoveFolder(const std::wstring& path) {
  if (::RemoveDirectoryW(path.c_str())) return 1;
  const DWORD err = ::GetLastError();
  TLOG_ERROR << "RemoveDirectory失败,last error:" << err;
  return 0;
}

bool RenameWithRetries(const std::wstring& from, const std::wstring& to) {
  for (int i = 0; i < kMoveTries; ++i) {
    if (::MoveFileW(from.c_str(), to.c_str())) return true;
    DWORD err = ::GetLastError();
    SleepFor(kMoveWaitMs);
    TLOG_ERROR << "MoveFile失败,last error:" << err;
  }
  return false;
}

bool CopyWithRetries(const std::wstring& from, const std::wstring& to) {
  for (int i = 0; i < kCopyTries; ++i) {
    if (::CopyFileW(from.c_str(), to.c_str(), FALSE)) return true;
    DWORD err = ::GetLastError();
    SleepFor(kCopyWaitMs);
    TLOG_ERROR << "CopyFile失败,last error:" << err;
  }
  return false;
}

bool IsFile(const std::wstring& path) {
  const DWORD attrs = ::GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// Deletes every file below `target` (with a trailing backslash) that has no
// file of the same name below `source`; folders and folder links stay.
void DeleteFilesNotIn(const std::wstring& target, const std::wstring& source) {
  WIN32_FIND_DATAW fd;
  CFindHandle find(::FindFirstFileW((target + L"*").c_str(), &fd));
  if (!find) return;
  do {
    if (IsDotsName(fd.cFileName)) continue;
    const std::wstring old = target + fd.cFileName, now = source + fd.cFileName;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!IsFolderLink(fd.dwFileAttributes)) DeleteFilesNotIn(old + L"\\", now + L"\\");
    } else if (!IsFile(now)) {
      DeleteFileW(old);
    }
  } while (::FindNextFileW(find.get(), &fd));
}

// MoveFolder over an existing tree whose stale files are gone already. Once a
// file of a subfolder stops its move, the old files that the rest of that
// subfolder would have replaced go too, as if emptied beforehand.
int MoveFilesOver(const std::wstring& source, const std::wstring& target, int skipFailedFiles) {
  if (::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES && !::CreateDirectoryW(target.c_str(), nullptr)) {
    const DWORD err = ::GetLastError();
    TLOG_ERROR << "CreateDirectory失败,last error:" << err;
  }
  WIN32_FIND_DATAW fd;
  CFindHandle find(::FindFirstFileW((source + L"*").c_str(), &fd));
  if (!find) return 0;
  bool stopped = false;
  do {
    if (IsDotsName(fd.cFileName)) continue;
    const std::wstring from = source + fd.cFileName;
    const std::wstring to = target + fd.cFileName;
    if (stopped) {
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!IsFolderLink(fd.dwFileAttributes)) DeleteFolder(to, 0);
      } else if (IsFile(to)) {
        DeleteFileW(to);
      }
      continue;
    }
    if (IsFolderLink(fd.dwFileAttributes)) {
      if (!RenameWithRetries(from, to)) {
        TLOG_ERROR << "移动链接失败:" << LogText(from);
        if (!skipFailedFiles) stopped = true;
      }
    } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      MoveFilesOver(from + L"\\", to + L"\\", 0);
    } else if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      continue;
    } else {
      if (IsFile(to)) DeleteFileW(to);  // in use: aside to its ".tmp" name
      if (!RenameWithRetries(from, to)) {
        TLOG_ERROR << "移动文件重试5次后仍失败，改用copyfile:" << LogText(from);
        if (!CopyWithRetries(from, to) && !skipFailedFiles) {
          TLOG_ERROR << "copyfile重试5次后仍失败：" << LogText(from);
          stopped = true;
        }
      }
    }
  } while (::FindNextFileW(find.get(), &fd));
  find.reset();
  if (stopped) return 0;
  RemoveFolder(source);
  return 1;
}

}  // namespace

int DeleteFileW(std::wstring path) {
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (::DeleteFileW(path.c_str())) return 1;

  TLOG_INFO << "删除文件失败，path:" << LogText(path);
  const std::wstring side = path + L".tmp";
  if (::GetFileAttributesW(side.c_str()) != INVALID_FILE_ATTRIBUTES) {
    ::SetFileAttributesW(side.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!::DeleteFileW(side.c_str())) {
      TLOG_INFO << "删除老的tmp文件失败，path:" << LogText(side);
      return 0;
    }
  }
  if (!::MoveFileW(path.c_str(), side.c_str())) {
    TLOG_INFO << "移动文件失败:" << LogText(path) << "到" << LogText(side);
    return 0;
  }
  TLOG_INFO << "重启后删除文件，path:" << LogText(side);
  if (!::MoveFileExW(side.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return 0;
  ++leftForRestart;
  return 1;
}

int FilesLeftForRestart() { return leftForRestart.load(); }

int DeleteFolder(std::wstring path, int removeSelf) {
  // An empty path would become "\", the root of the current drive.
  if (path.empty()) {
    TLOG_ERROR << "DeleteFolder路径为空";
    return 0;
  }
  if (IsFolderLink(::GetFileAttributesW(WithoutTrailingBackslashes(path).c_str())))
    return removeSelf ? RemoveFolder(WithoutTrailingBackslashes(path)) : 1;

  EnsureTrailingBackslash(path);
  WIN32_FIND_DATAW fd;
  CFindHandle find(::FindFirstFileW((path + L"*").c_str(), &fd));
  int result = find ? 1 : 0;
  if (find) {
    do {
      if (IsDotsName(fd.cFileName)) continue;
      const std::wstring entry = path + fd.cFileName;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (IsFolderLink(fd.dwFileAttributes)) {
          if (removeSelf) RemoveFolder(entry);
        } else {
          DeleteFolder(entry, removeSelf);
        }
      } else {
        DeleteFileW(entry);  // clears the attributes first
      }
    } while (::FindNextFileW(find.get(), &fd));
    find.reset();
  }
  if (removeSelf) result = RemoveFolder(path);
  return result;
}

int MoveFolder(std::wstring source, std::wstring target, int skipFailedFiles) {
  if (source.empty() || target.empty()) {
    TLOG_ERROR << "MoveFolder路径为空";
    return 0;
  }
  if (::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES && !::CreateDirectoryW(target.c_str(), nullptr)) {
    const DWORD err = ::GetLastError();
    TLOG_ERROR << "CreateDirectory失败,last error:" << err;
  }
  EnsureTrailingBackslash(source);
  EnsureTrailingBackslash(target);

  WIN32_FIND_DATAW fd;
  CFindHandle find(::FindFirstFileW((source + L"*").c_str(), &fd));
  if (!find) return 0;
  do {
    if (IsDotsName(fd.cFileName)) continue;
    const std::wstring from = source + fd.cFileName;
    const std::wstring to = target + fd.cFileName;
    if (IsFolderLink(fd.dwFileAttributes)) {
      // The link moves as it is; its target's files are not ours to move.
      if (!RenameWithRetries(from, to)) {
        TLOG_ERROR << "移动链接失败:" << LogText(from);
        if (!skipFailedFiles) return 0;
      }
    } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      MoveFolder(from, to, 0);
    } else if (!RenameWithRetries(from, to)) {
      TLOG_ERROR << "移动文件重试5次后仍失败，改用copyfile:" << LogText(from);
      if (!CopyWithRetries(from, to) && !skipFailedFiles) {
        TLOG_ERROR << "copyfile重试5次后仍失败：" << LogText(from);
        return 0;
      }
    }
  } while (::FindNextFileW(find.get(), &fd));
  find.reset();
  RemoveFolder(source);
  return 1;
}

int MoveFolderOver(std::wstring source, std::wstring target) {
  if (source.empty() || target.empty()) {
    TLOG_ERROR << "MoveFolder路径为空";
    return 0;
  }
  EnsureTrailingBackslash(source);
  EnsureTrailingBackslash(target);
  DeleteFilesNotIn(target, source);
  return MoveFilesOver(source, target, 1);
}

void EnsureTrailingBackslash(std::wstring& path) {
  if (path.empty() || path.back() != L'\\') path.push_back(L'\\');
}

void StripTrailingBackslashes(std::wstring& path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
}

bool IsDotsName(const wchar_t* name) { return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0)); }

HRESULT ErrorToHresult(DWORD err) { return err ? HRESULT_FROM_WIN32(err) : E_FAIL; }

void UpperDriveLetter(std::wstring& path) {
  if (path.empty()) return;
  size_t colon = path.find(L':');
  // Only drive paths are handed in; anything else is left as it is.
  if (colon == std::wstring::npos) return;
  path = std::wstring(1, static_cast<wchar_t>(std::towupper(path[0]))) + path.substr(colon);
}

}  // namespace UtilFunc
