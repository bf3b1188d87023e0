#pragma once
#include "common/commandline.h"

// Installs without a window into /D (or Program Files\Tarrow); /G skips the
// install section of setup.xml. The process exit code: 0 only when the
// install completed, else 1 (the log tells why).
int InstallSilent(const CCommandLine& commandLine);
