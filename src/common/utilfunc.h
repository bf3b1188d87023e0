#pragma once
// Shared file, path-string, process and privilege helpers of both programs.
// Results are int, nonzero for success; failures are logged, never thrown.
#include <windows.h>

#include <cstdint>
#include <string>

namespace UtilFunc {

// --- Files and folders -----------------------------------------------------

// Deletes one file; a file that cannot be deleted but can be renamed goes to
// path + ".tmp" and is registered for deletion at the next restart.
int DeleteFileW(std::wstring path);
// How many files this process has left for deletion at the next restart: a
// run that ends with some is a success that wants a restart.
int FilesLeftForRestart();

// Deletes every file below `path`; with removeSelf also the emptied folders,
// `path` included. Links to folders are never followed: with removeSelf the
// link itself is removed.
int DeleteFolder(std::wstring path, int removeSelf);

// Moves every file below `source` to the same place below `target`, retrying
// and falling back to copies; links to folders are moved as links.
int MoveFolder(std::wstring source, std::wstring target, int skipFailedFiles);

// Brings the tree at `target` to what `source` holds, as emptying `target`
// with DeleteFolder (removeSelf 0) and then MoveFolder (skipFailedFiles 1)
// would, with one rename for a file that replaces an old one instead of a
// delete and a rename. The files `source` lacks go first (DeleteFileW); a
// replace the system refuses (the old file in use, read-only or a folder)
// falls back to deleting the old file and MoveFolder's rules for the new one.
int MoveFolderOver(std::wstring source, std::wstring target);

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
