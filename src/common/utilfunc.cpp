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

bool IsRealFolder(DWORD attrs) { return (attrs & FILE_ATTRIBUTE_DIRECTORY) && !IsFolderLink(attrs); }

std::wstring WithoutTrailingBackslashes(std::wstring path) {
  StripTrailingBackslashes(path);
  return path;
}

// Callers without a state of their own share this one's rules.
struct CStateOrLocal {
  explicit CStateOrLocal(CFileOpState* given) : state(given ? *given : local) {}
  CFileOpState local;
  CFileOpState& state;
};

// Removing a folder link removes the link only.
int RemoveFolder(const std::wstring& path, CFileOpState& state) {
  if (::RemoveDirectoryW(path.c_str())) return 1;
  const DWORD err = ::GetLastError();
  TLOG_ERROR << "RemoveDirectory失败,last error:" << err;
  state.NoteError(err);
  return 0;
}

bool CreateFolderIfMissing(const std::wstring& path) {
  if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES || ::CreateDirectoryW(path.c_str(), nullptr))
    return true;
  const DWORD err = ::GetLastError();
  TLOG_ERROR << "CreateDirectory失败,last error:" << err;
  return false;
}

bool CopyWithRetries(const std::wstring& from, const std::wstring& to, CFileOpState& state, DWORD* err) {
  for (int i = 0; i < kCopyTries && !state.Cancelled(); ++i) {
    if (::CopyFileW(from.c_str(), to.c_str(), FALSE)) return true;
    *err = ::GetLastError();
    SleepFor(kCopyWaitMs);
    TLOG_ERROR << "CopyFile失败,last error:" << *err;
  }
  return false;
}

// Renames, then copies; a file that reaches its target neither way is noted
// as left (unless a stop cut the tries short) and false returned.
bool MoveOneFile(const std::wstring& from, const std::wstring& to, CFileOpState& state) {
  DWORD err = 0;
  if (RenameFileWithRetries(from, to, state, &err)) return true;
  if (state.Cancelled()) return false;
  TLOG_ERROR << "移动文件重试5次后仍失败，改用copyfile:" << LogText(from);
  if (CopyWithRetries(from, to, state, &err)) return true;
  if (!state.Cancelled()) state.NoteFileLeft(err);
  return false;
}

bool MoveLink(const std::wstring& from, const std::wstring& to, CFileOpState& state) {
  DWORD err = 0;
  if (RenameFileWithRetries(from, to, state, &err)) return true;
  if (state.Cancelled()) return false;
  TLOG_ERROR << "移动链接失败:" << LogText(from);
  state.NoteFileLeft(err);
  return false;
}

// Files below `folder` (with a trailing backslash); links are not entered.
int CountFiles(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  CFindHandle find(::FindFirstFileW((folder + L"*").c_str(), &fd));
  if (!find) return 0;
  int count = 0;
  do {
    if (IsDotsName(fd.cFileName)) continue;
    if (IsRealFolder(fd.dwFileAttributes))
      count += CountFiles(folder + fd.cFileName + L"\\");
    else
      ++count;
  } while (::FindNextFileW(find.get(), &fd));
  return count;
}

// An entry that a stopped move leaves at its source.
void NoteLeftBehind(const std::wstring& path, DWORD attrs, CFileOpState& state) {
  const int files = IsRealFolder(attrs) ? CountFiles(path + L"\\") : 1;
  for (int i = 0; i < files; ++i) state.NoteFileLeft(0);
}

bool IsFile(const std::wstring& path) {
  const DWORD attrs = ::GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// Deletes every file below `target` (with a trailing backslash) that has no
// file of the same name below `source`; folders and folder links stay. An old
// file that stays counts as left: the tree would mix old and new.
void DeleteFilesNotIn(const std::wstring& target, const std::wstring& source, CFileOpState& state) {
  WIN32_FIND_DATAW fd;
  CFindHandle find(::FindFirstFileW((target + L"*").c_str(), &fd));
  if (!find) return;
  do {
    if (state.Cancelled()) return;
    if (IsDotsName(fd.cFileName)) continue;
    const std::wstring old = target + fd.cFileName, now = source + fd.cFileName;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!IsFolderLink(fd.dwFileAttributes)) DeleteFilesNotIn(old + L"\\", now + L"\\", state);
    } else if (!IsFile(now)) {
      CFileOpState one;
      if (!DeleteFileW(old, &one)) state.NoteFileLeft(one.FirstError());
    }
  } while (::FindNextFileW(find.get(), &fd));
}

// MoveFolder's walk; the entries after a stop are counted as left. With
// `over` the target is an existing tree whose stale files are gone already: a
// file replaces its old one in one rename, and once a file of a subfolder
// stops its move, the old files that the rest of that subfolder would have
// replaced go too, as if emptied beforehand.
int MoveTree(const std::wstring& source, const std::wstring& target, int skipFailedFiles, bool over,
             CFileOpState& state) {
  CreateFolderIfMissing(target);
  WIN32_FIND_DATAW fd;
  CFindHandle find(::FindFirstFileW((source + L"*").c_str(), &fd));
  if (!find) {
    state.NoteError(::GetLastError());
    return 0;
  }
  bool stopped = false;
  do {
    if (state.Cancelled()) return 0;
    if (IsDotsName(fd.cFileName)) continue;
    const std::wstring from = source + fd.cFileName;
    const std::wstring to = target + fd.cFileName;
    if (stopped) {
      NoteLeftBehind(from, fd.dwFileAttributes, state);
      if (!over) continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!IsFolderLink(fd.dwFileAttributes)) DeleteFolder(to, 0);
      } else if (IsFile(to)) {
        DeleteFileW(to);
      }
    } else if (IsFolderLink(fd.dwFileAttributes)) {
      // The link moves as it is; its target's files are not ours to move.
      if (!MoveLink(from, to, state) && !skipFailedFiles) stopped = true;
    } else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      MoveTree(from + L"\\", to + L"\\", 0, over, state);
    } else if (over && ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      continue;
    } else {
      if (over && IsFile(to)) DeleteFileW(to);  // in use: aside to its ".tmp" name
      if (!MoveOneFile(from, to, state) && !skipFailedFiles) {
        if (state.Cancelled()) return 0;
        TLOG_ERROR << "copyfile重试5次后仍失败：" << LogText(from);
        stopped = true;
      }
    }
  } while (::FindNextFileW(find.get(), &fd));
  find.reset();
  if (stopped || state.Cancelled()) return 0;
  CFileOpState quiet;  // copied files still in it: no failure of the move
  RemoveFolder(source, quiet);
  return 1;
}

}  // namespace

bool RenameFileWithRetries(const std::wstring& from, const std::wstring& to, CFileOpState& state, DWORD* err) {
  for (int i = 0; i < kMoveTries && !state.Cancelled(); ++i) {
    if (::MoveFileW(from.c_str(), to.c_str())) return true;
    *err = ::GetLastError();
    SleepFor(kMoveWaitMs);
    TLOG_ERROR << "MoveFile失败,last error:" << *err;
  }
  return false;
}

int DeleteFileW(std::wstring path, CFileOpState* given) {
  CStateOrLocal s(given);
  // Most files go in one call; a read-only one once its attributes are cleared.
  if (::DeleteFileW(path.c_str())) return 1;
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (::DeleteFileW(path.c_str())) return 1;
  const DWORD err = ::GetLastError();

  TLOG_INFO << "删除文件失败，path:" << LogText(path) << " last error:" << err;
  const std::wstring side = path + L".tmp";
  if (::GetFileAttributesW(side.c_str()) != INVALID_FILE_ATTRIBUTES) {
    ::SetFileAttributesW(side.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!::DeleteFileW(side.c_str())) {
      TLOG_INFO << "删除老的tmp文件失败，path:" << LogText(side);
      s.state.NoteError(err);
      return 0;
    }
  }
  if (!::MoveFileW(path.c_str(), side.c_str())) {
    TLOG_INFO << "移动文件失败:" << LogText(path) << "到" << LogText(side);
    s.state.NoteError(err);
    return 0;
  }
  TLOG_INFO << "重启后删除文件，path:" << LogText(side);
  if (::MoveFileExW(side.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
    ++leftForRestart;
    return 1;
  }
  s.state.NoteError(::GetLastError());
  return 0;
}

int FilesLeftForRestart() { return leftForRestart.load(); }

int DeleteFolder(std::wstring path, int removeSelf, CFileOpState* given) {
  CStateOrLocal s(given);
  // An empty path would become "\", the root of the current drive.
  if (path.empty()) {
    TLOG_ERROR << "DeleteFolder路径为空";
    s.state.NoteError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (IsFolderLink(::GetFileAttributesW(WithoutTrailingBackslashes(path).c_str())))
    return removeSelf ? RemoveFolder(WithoutTrailingBackslashes(path), s.state) : 1;

  EnsureTrailingBackslash(path);
  WIN32_FIND_DATAW fd;
  CFindHandle find(::FindFirstFileW((path + L"*").c_str(), &fd));
  int result = find ? 1 : 0;
  if (find) {
    do {
      if (s.state.Cancelled()) return 0;
      if (IsDotsName(fd.cFileName)) continue;
      const std::wstring entry = path + fd.cFileName;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (IsFolderLink(fd.dwFileAttributes)) {
          if (removeSelf) RemoveFolder(entry, s.state);
        } else {
          DeleteFolder(entry, removeSelf, &s.state);
        }
      } else {
        CFileOpState one;
        if (!DeleteFileW(entry, &one)) s.state.NoteFileLeft(one.FirstError());
      }
    } while (::FindNextFileW(find.get(), &fd));
    find.reset();
  } else {
    s.state.NoteError(::GetLastError());
  }
  if (s.state.Cancelled()) return 0;
  if (removeSelf) result = RemoveFolder(path, s.state);
  return result;
}

int LeaveFolderForRestart(std::wstring path) {
  StripTrailingBackslashes(path);
  const DWORD attrs = ::GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  int scheduled = 0;
  if (!IsFolderLink(attrs)) {
    WIN32_FIND_DATAW fd;
    CFindHandle find(::FindFirstFileW((path + L"\\*").c_str(), &fd));
    if (find) {
      do {
        if (!IsDotsName(fd.cFileName) && IsRealFolder(fd.dwFileAttributes))
          scheduled += LeaveFolderForRestart(path + L"\\" + fd.cFileName);
      } while (::FindNextFileW(find.get(), &fd));
    }
  }
  // After its content: the system works through the list in order.
  if (!::MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
    TLOG_ERROR << "无法登记重启后删除目录,last error:" << ::GetLastError() << " " << LogText(path);
    return scheduled;
  }
  TLOG_INFO << "重启后删除目录:" << LogText(path);
  return scheduled + 1;
}

int MoveFolder(std::wstring source, std::wstring target, int skipFailedFiles, CFileOpState* given) {
  CStateOrLocal s(given);
  if (source.empty() || target.empty()) {
    TLOG_ERROR << "MoveFolder路径为空";
    s.state.NoteError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EnsureTrailingBackslash(source);
  EnsureTrailingBackslash(target);
  return MoveTree(source, target, skipFailedFiles, false, s.state);
}

int MoveFolderOver(std::wstring source, std::wstring target, CFileOpState* given) {
  CStateOrLocal s(given);
  if (source.empty() || target.empty()) {
    TLOG_ERROR << "MoveFolder路径为空";
    s.state.NoteError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EnsureTrailingBackslash(source);
  EnsureTrailingBackslash(target);
  DeleteFilesNotIn(target, source, s.state);
  if (s.state.Cancelled()) return 0;
  return MoveTree(source, target, 1, true, s.state);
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
