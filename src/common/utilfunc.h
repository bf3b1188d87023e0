#pragma once
// Shared file, path-string, process and privilege helpers of both programs.
// Results are int, nonzero for success; failures are logged, never thrown.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace UtilFunc {

// --- Files and folders -----------------------------------------------------

// What one file operation met, for the caller to act on: the system's code of
// its first failure (taken right after the failing call, never a later one)
// and how many files it left where they were. It also asks `cancelled`
// between files and between retries, so a stop is heard at once; a stopped
// operation returns 0 and notes no error.
class CFileOpState {
 public:
  CFileOpState() = default;
  explicit CFileOpState(std::function<bool()> cancelled) : cancelled_(std::move(cancelled)) {}

  // A code of 0 (the system gave none) still marks a failure.
  void NoteError(DWORD err) {
    if (!failed_) firstError_ = err ? err : ERROR_GEN_FAILURE;
    failed_ = true;
  }
  void NoteFileLeft(DWORD err) {
    ++filesLeft_;
    NoteError(err);
  }
  bool Cancelled() const { return cancelled_ && cancelled_(); }

  bool Failed() const { return failed_; }
  DWORD FirstError() const { return firstError_; }
  int FilesLeft() const { return filesLeft_; }

 private:
  std::function<bool()> cancelled_;
  bool failed_ = false;
  DWORD firstError_ = 0;
  int filesLeft_ = 0;
};

// Deletes one file; a file that cannot be deleted but can be renamed goes to
// path + ".tmp" and is registered for deletion at the next restart.
// `state` (optional) collects the failure.
int DeleteFileW(std::wstring path, CFileOpState* state = nullptr);
// How many files this process has left for deletion at the next restart: a
// run that ends with some is a success that wants a restart.
int FilesLeftForRestart();

// Deletes every file below `path`; with removeSelf also the emptied folders,
// `path` included. Links to folders are never followed: with removeSelf the
// link itself is removed. `state` (optional) collects the failures and files
// left, and can stop the walk.
int DeleteFolder(std::wstring path, int removeSelf, CFileOpState* state = nullptr);

// Registers the folder `path` and every subfolder still below it for removal
// at the next restart, innermost first, after the files already registered;
// a folder link only as the link. Returns how many were registered.
int LeaveFolderForRestart(std::wstring path);

// Renames a file, trying again a few times after a wait (a scanner may hold
// a file it just saw written); each wait only while nobody asked to stop.
// `err` gets the code of the last failed try.
bool RenameFileWithRetries(const std::wstring& from, const std::wstring& to, CFileOpState& state, DWORD* err);

// Moves every file below `source` to the same place below `target`, retrying
// and falling back to copies; links to folders are moved as links. `state`
// (optional) collects the failures and the files that reached no target, and
// can stop the move.
int MoveFolder(std::wstring source, std::wstring target, int skipFailedFiles, CFileOpState* state = nullptr);

// Brings the tree at `target` to what `source` holds, as emptying `target`
// with DeleteFolder (removeSelf 0) and then MoveFolder (skipFailedFiles 1)
// would, with one rename for a file that replaces an old one instead of a
// delete and a rename. The files `source` lacks go first (DeleteFileW); a
// replace the system refuses (the old file in use, read-only or a folder)
// falls back to deleting the old file and MoveFolder's rules for the new one.
// The old files that could not be deleted count as files left as well.
int MoveFolderOver(std::wstring source, std::wstring target, CFileOpState* state = nullptr);

// Appends a backslash unless the last character is one (empty becomes "\").
void EnsureTrailingBackslash(std::wstring& path);
// Removes backslashes from the end.
void StripTrailingBackslashes(std::wstring& path);
// First character in upper case, then the path from its first colon on.
void UpperDriveLetter(std::wstring& path);
// "." or "..": the entries a folder listing hands back besides its content.
bool IsDotsName(const wchar_t* name);

// A code taken from GetLastError as an HRESULT; E_FAIL when none was set.
HRESULT ErrorToHresult(DWORD err);

// --- Processes and privileges ----------------------------------------------

// Enables SeDebugPrivilege on the process token; 0 when the token does not
// hold it or the adjustment failed.
int EnableDebugPrivilege();

// Nonzero when a process runs the executable at `path` (case-insensitive).
int IsPathFileRunning(std::wstring path);
// Nonzero when a process runs an executable named `exeName` in any folder.
int IsExeRunning(std::wstring exeName);
// Ends every process that runs the executable at `path`; does not wait.
void TerminatePathFileProcesses(std::wstring path);

// Starts "\"path\" parameters"; show nonzero gives SW_SHOWDEFAULT, else
// SW_HIDE. With wait nonzero waits up to `wait` ms and stores the exit code
// when the process ended in time and exitCode is given. 1 when started.
int RunProcess(std::wstring path, std::wstring parameters, DWORD* exitCode, int show, uint32_t wait);

// Starts `file` in `workingFolder` with a medium-integrity copy of the
// process token, so it does not inherit the caller's elevation.
int LaunchUnelevated(std::wstring file, std::wstring workingFolder);

}  // namespace UtilFunc
