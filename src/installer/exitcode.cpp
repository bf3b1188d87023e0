#include "installer/exitcode.h"

#include "common/exitcodes.h"

int ExitCodeOfFailure(FailureCause cause) {
  switch (cause) {
    case FailureCause::DiskFull:
      return ExitCode::DiskFull;
    case FailureCause::FileInUse:
      return ExitCode::FileInUse;
    default:
      return ExitCode::Failure;
  }
}
