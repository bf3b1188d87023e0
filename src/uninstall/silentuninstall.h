#pragma once
#include <string>

class IUnInstall;

// Uninstalls without a window: ends the running application, runs the
// uninstall engine to its end and deletes the uninstaller. Returns the exit
// code (ExitCode), and whether files were left for the next restart.
int UninstallSilent(bool* leftForRestart);
// The same with `engine` for the uninstaller at `self`. An uninstall stopped
// part way keeps the uninstaller, so that it can be run again.
int UninstallSilent(IUnInstall& engine, const std::wstring& self, bool* leftForRestart = nullptr);
