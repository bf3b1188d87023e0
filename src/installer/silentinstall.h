#pragma once
#include "common/commandline.h"

// Installs without a window into /D (or the existing installation's folder,
// or Program Files\Tarrow); /G skips the install section of setup.xml.
// Returns the run's exit code (ExitCode), before the restart rule.
int InstallSilent(const CCommandLine& commandLine);
