#pragma once
// The exit codes of both programs: the ones deployment tools (package
// managers, scripts) already know from other installers, so that they can
// tell "retry later" from "the disk is full" from "the user said no".
#include <string>

class CCommandLine;

namespace ExitCode {
constexpr int Success = 0;
constexpr int Failure = 1;          // anything else: the log tells
constexpr int FileInUse = 32;       // a file to replace is held; nothing touched
constexpr int BadFolder = 87;       // the /D folder cannot hold an install
constexpr int DiskFull = 112;       // not enough free space, before or while writing
constexpr int Cancelled = 1602;     // the user stopped or declined it
constexpr int AnotherSetup = 1618;  // another setup or uninstall runs
constexpr int BaseMissing = 1642;   // a patch's base version is not installed; nothing touched
}  // namespace ExitCode

// The value of /RESTARTEXITCODE=N (1 to 65535), or 0 when absent or not a
// number in that range (then logged and ignored).
int RestartExitCode(const CCommandLine& commandLine);

// Ends a run: a successful one that left files for the next restart exits
// with `restartCode` when one was given. Logs the result and the code as the
// run's last line and returns the code.
int FinishRun(int code, bool leftForRestart, int restartCode);

// Logs every switch that is not among `known` (a null-terminated list).
void LogUnknownSwitches(const CCommandLine& commandLine, const wchar_t* const* known);
