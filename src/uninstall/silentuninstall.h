#pragma once

// Uninstalls without a window: ends the running application, runs the
// uninstall engine to its end and deletes the uninstaller. Returns the exit
// code (ExitCode), and whether files were left for the next restart.
int UninstallSilent(bool* leftForRestart);
