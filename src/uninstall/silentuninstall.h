#pragma once

// Uninstalls without a window: ends the running application, runs the
// uninstall engine to its end and deletes the uninstaller. The process exit
// code: 0 only when the engine reached its last step, else 1.
int UninstallSilent();
