/*
 * Replaces an installed version folder with a staging tree by renames alone, journaling each
 * rename, folder creation and folder removal as a Step so that Undo can replay them backwards.
 * Commit creates the aside folder, then SetAsideStale moves out old files that are neither kept
 * nor about to be replaced, then MoveIn sets aside each colliding target file before renaming the
 * new one in. Fail records the failing step's error and path, and Stopped latches a stop.
 */
#include "libinstall/inplacecommit.h"

#include <algorithm>

#include "common/handles.h"
#include "common/installpaths.h"
#include "common/log.h"
#include "common/utilfunc.h"

namespace {

bool IsFolderLink(DWORD attrs) { return (attrs & FILE_ATTRIBUTE_DIRECTORY) && (attrs & FILE_ATTRIBUTE_REPARSE_POINT); }

std::wstring WithoutBackslash(std::wstring path) {
  UtilFunc::StripTrailingBackslashes(path);
  return path;
}

}  // namespace

CInPlaceCommit::CInPlaceCommit(std::wstring target, std::wstring aside)
    : target_(std::move(target)), aside_(std::move(aside)) {}

bool CInPlaceCommit::Fail(const std::wstring& path, DWORD error) {
  // A zero error code would not read as a failure to callers, so it becomes ERROR_GEN_FAILURE.
  error_ = error ? error : ERROR_GEN_FAILURE;
  failedPath_ = path;
  return false;
}

bool CInPlaceCommit::Stopped(const std::function<bool()>& stop) {
  // Short-circuits: once latched, the callback is not asked again, and a null callback never
  // stops.
  stopped_ = stopped_ || (stop && stop());
  return stopped_;
}

bool CInPlaceCommit::Rename(const std::wstring& from, const std::wstring& to, const std::function<bool()>& stop) {
  UtilFunc::CFileOpState state([&] { return Stopped(stop); });
  DWORD err = 0;
  // A failure during a stop reports ERROR_CANCELLED. Only a rename that succeeded is journaled, so
  // Undo never reverses a step that did not happen.
  if (!UtilFunc::RenameFileWithRetries(from, to, state, &err)) return Fail(from, stopped_ ? ERROR_CANCELLED : err);
  steps_.push_back({from, to});
  return true;
}

bool CInPlaceCommit::EnsureFolder(const std::wstring& folder) {
  const DWORD attrs = GetFileAttributesW(folder.c_str());
  // An existing folder is not journaled, so Undo never removes a folder it did not create.
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return true;
  if (!CreateDirectoryW(folder.c_str(), nullptr)) return Fail(folder, GetLastError());
  steps_.push_back({std::wstring(), folder});
  return true;
}

bool CInPlaceCommit::TakeFolder(const std::wstring& from) {
  if (!MoveFileExW(WithoutBackslash(from).c_str(), WithoutBackslash(target_).c_str(), 0)) {
    TLOG_INFO << "无法重命名已安装的版本目录,last error:" << GetLastError() << " " << UtilFunc::LogText(from);
    return false;
  }
  steps_.push_back({WithoutBackslash(from), WithoutBackslash(target_)});
  return true;
}

bool CInPlaceCommit::SetAside(const std::wstring& rel, const std::wstring& name, const std::function<bool()>& stop) {
  // The matching subfolder under the aside folder is created first, because the rename does not
  // create missing parent folders.
  if (!EnsureFolder(aside_ + rel) || !Rename(target_ + name, aside_ + name, stop)) return false;
  asideUsed_ = true;
  return true;
}

bool CInPlaceCommit::EachEntry(const std::wstring& folder, const std::wstring& rel, const std::function<bool()>& stop,
                               const std::function<bool(const WIN32_FIND_DATAW&, const std::wstring&)>& each) {
  WIN32_FIND_DATAW fd;
  UtilFunc::CFindHandle find(FindFirstFileW((folder + rel + L"*").c_str(), &fd));
  // A folder that cannot be listed, such as a missing one, counts as having no entries.
  if (!find) return true;
  do {
    if (Stopped(stop)) return Fail(std::wstring(), ERROR_CANCELLED);
    if (!UtilFunc::IsDotsName(fd.cFileName) && !each(fd, rel + fd.cFileName)) return false;
  } while (FindNextFileW(find.get(), &fd));
  return true;
}

// The old files go first, so that a file the new version lacks never stays
// beside new ones.
bool CInPlaceCommit::SetAsideStale(const std::wstring& rel, const std::wstring& staging,
                                   const std::vector<std::wstring>& keep, const std::function<bool()>& stop) {
  return EachEntry(target_, rel, stop, [&](const WIN32_FIND_DATAW& fd, const std::wstring& name) {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A folder link is the user's: it stays, with whatever it points to.
      if (IsFolderLink(fd.dwFileAttributes)) return true;
      if (!SetAsideStale(name + L"\\", staging, keep, stop)) return false;
      // A folder the new version lacks goes once nothing in it stayed.
      if (GetFileAttributesW((staging + name).c_str()) == INVALID_FILE_ATTRIBUTES &&
          RemoveDirectoryW((target_ + name).c_str()))
        steps_.push_back({target_ + name, std::wstring()});
      return true;
    }
    // keep holds full target paths sorted with PathLess, which binary_search needs. A kept file
    // stays untouched in place.
    if (std::binary_search(keep.begin(), keep.end(), target_ + name, UtilFunc::PathLess)) return true;
    const DWORD there = GetFileAttributesW((staging + name).c_str());
    // A staging file of the same name means MoveIn sets this one aside just before its replacement
    // arrives.
    if (there != INVALID_FILE_ATTRIBUTES && !(there & FILE_ATTRIBUTE_DIRECTORY)) return true;  // replaced below
    return SetAside(rel, name, stop);
  });
}

bool CInPlaceCommit::MoveIn(const std::wstring& rel, const std::wstring& staging, const std::function<bool()>& stop) {
  if (!EnsureFolder(target_ + rel)) return false;
  return EachEntry(staging, rel, stop, [&](const WIN32_FIND_DATAW& fd, const std::wstring& name) {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return MoveIn(name + L"\\", staging, stop);
    // An existing target entry is set aside first, so the rename below moves onto a free name.
    if (GetFileAttributesW((target_ + name).c_str()) != INVALID_FILE_ATTRIBUTES && !SetAside(rel, name, stop))
      return false;
    return Rename(staging + name, target_ + name, stop);
  });
}

bool CInPlaceCommit::Commit(const std::wstring& staging, const std::vector<std::wstring>& keep,
                            const std::function<bool()>& stop) {
  // The aside folder is created before the walk so SetAside's subfolders have a parent. It is
  // journaled like any created folder.
  if (!EnsureFolder(WithoutBackslash(aside_))) return false;
  return SetAsideStale(std::wstring(), staging, keep, stop) && MoveIn(std::wstring(), staging, stop);
}

void CInPlaceCommit::Undo() {
  // Reverse order matters: a set-aside file comes back only after its replacement has been renamed
  // away, and a created folder is removed only once emptied.
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    bool ok;
    if (step->from.empty())
      ok = RemoveDirectoryW(step->to.c_str());
    else if (step->to.empty())
      ok = CreateDirectoryW(step->from.c_str(), nullptr);
    else
      ok = MoveFileExW(step->to.c_str(), step->from.c_str(), 0);
    if (!ok)
      TLOG_ERROR << "无法还原:" << UtilFunc::LogText(step->to.empty() ? step->from : step->to)
                 << ",last error:" << GetLastError();
  }
  steps_.clear();
  asideUsed_ = false;
}
