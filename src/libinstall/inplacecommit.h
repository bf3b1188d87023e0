#pragma once
// Puts a new version over an installed version folder in place, so that the
// files they share are neither written, linked nor removed: each old file the
// new version replaces or lacks is renamed into a folder set aside (the same
// volume) before the new file is renamed in. Every step is journaled; a
// failure or a stop undoes them in reverse and the old version is back as it
// was.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class CInPlaceCommit {
 public:
  // `target`: the version folder the new version gets; `aside`: a free
  // folder name on its volume. Both with a trailing backslash.
  CInPlaceCommit(std::wstring target, std::wstring aside);
  CInPlaceCommit(const CInPlaceCommit&) = delete;
  CInPlaceCommit& operator=(const CInPlaceCommit&) = delete;

  // Renames the installed version folder `from` to the target first (an
  // upgrade). False, with nothing done, where the system refuses.
  bool TakeFolder(const std::wstring& from);
  // Sets aside every old file below the target that is neither below
  // `staging` nor in `keep` (full target paths, sorted by UtilFunc::PathLess),
  // then moves every file of `staging` into its place. False at the first
  // step that fails or at a stop; call Undo then.
  bool Commit(const std::wstring& staging, const std::vector<std::wstring>& keep, const std::function<bool()>& stop);
  // Reverses every step done, the last first.
  void Undo();

  // The system's reason and the file of the step that failed.
  DWORD Error() const { return error_; }
  const std::wstring& FailedPath() const { return failedPath_; }
  // Whether anything was set aside (the folder then waits for removal).
  bool SetAnythingAside() const { return asideUsed_; }

 private:
  struct Step {
    // A rename; an empty `from` is a folder created at `to`, an empty `to` a
    // folder removed at `from`.
    std::wstring from, to;
  };
  // With a few tries: a scanner may hold a file it just saw written.
  bool Rename(const std::wstring& from, const std::wstring& to, const std::function<bool()>& stop);
  bool EnsureFolder(const std::wstring& folder);
  // Moves the installed file `rel` + `name` of the target into the aside folder.
  bool SetAside(const std::wstring& rel, const std::wstring& name, const std::function<bool()>& stop);
  // Calls `each` with every entry of `folder` + `rel` and its name relative to
  // the folders; false once `each` is, or on a stop.
  bool EachEntry(const std::wstring& folder, const std::wstring& rel, const std::function<bool()>& stop,
                 const std::function<bool(const WIN32_FIND_DATAW&, const std::wstring&)>& each);
  bool SetAsideStale(const std::wstring& rel, const std::wstring& staging, const std::vector<std::wstring>& keep,
                     const std::function<bool()>& stop);
  bool MoveIn(const std::wstring& rel, const std::wstring& staging, const std::function<bool()>& stop);
  bool Fail(const std::wstring& path, DWORD error);
  // Once asked, a stop holds for the rest of the commit.
  bool Stopped(const std::function<bool()>& stop);

  std::wstring target_, aside_;
  std::vector<Step> steps_;
  bool asideUsed_ = false;
  bool stopped_ = false;
  DWORD error_ = 0;
  std::wstring failedPath_;
};
