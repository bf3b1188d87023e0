#pragma once
#include <string>

class IUnInstall;

// Uninstalls without a window: ends the running application, runs the
// uninstall engine to its end and deletes the uninstaller. The process exit
// code: 0 only when the engine reached its last step, else 1.
int UninstallSilent();
// The same with `engine` for the uninstaller at `self`. An uninstall stopped
// part way keeps the uninstaller, so that it can be run again.
int UninstallSilent(IUnInstall& engine, const std::wstring& self);
