#pragma once
// The installer's exit code for an install that stopped.
#include "libinstall/failurecause.h"

int ExitCodeOfFailure(FailureCause cause);
