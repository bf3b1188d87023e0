/*
 * Maps a failure cause to the exit code; causes without a code of their own give the generic
 * failure.
 */
#include "installer/exitcode.h"

#include "common/exitcodes.h"

int ExitCodeOfFailure(FailureCause cause) {
  switch (cause) {
    case FailureCause::DiskFull:
      return ExitCode::DiskFull;
    case FailureCause::FileInUse:
      return ExitCode::FileInUse;
    case FailureCause::BaseMissing:
      return ExitCode::BaseMissing;
    default:
      return ExitCode::Failure;
  }
}
