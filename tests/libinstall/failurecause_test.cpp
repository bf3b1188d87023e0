/*
 * Checks how system error codes and HRESULTs map to failure causes, and that CFirstFailure keeps
 * its first cause. Each system code is checked both directly and wrapped by HRESULT_FROM_WIN32.
 * Results that carry no system code are mapped on their own terms; for example, E_NOTIMPL counts
 * as a damaged package.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "libinstall/failurecause.h"

TEST(FailureCause, SystemErrorsByKind) {
  const struct {
    DWORD err;
    FailureCause cause;
  } cases[] = {
      {ERROR_DISK_FULL, FailureCause::DiskFull},
      {ERROR_HANDLE_DISK_FULL, FailureCause::DiskFull},
      {ERROR_ACCESS_DENIED, FailureCause::NoPermission},
      {ERROR_WRITE_PROTECT, FailureCause::NoPermission},
      {ERROR_SHARING_VIOLATION, FailureCause::FileInUse},
      {ERROR_LOCK_VIOLATION, FailureCause::FileInUse},
      {ERROR_USER_MAPPED_FILE, FailureCause::FileInUse},
      {ERROR_CRC, FailureCause::DamagedPackage},
      {ERROR_BAD_FORMAT, FailureCause::DamagedPackage},
      {ERROR_INVALID_DATA, FailureCause::DamagedPackage},
      {ERROR_NOT_ENOUGH_MEMORY, FailureCause::OutOfMemory},
      {ERROR_OUTOFMEMORY, FailureCause::OutOfMemory},
      {ERROR_COMMITMENT_LIMIT, FailureCause::OutOfMemory},
      {ERROR_PATH_NOT_FOUND, FailureCause::Other},
      {0, FailureCause::Other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CauseOfError(c.err), c.cause) << c.err;
    // HRESULT_FROM_WIN32(0) is S_OK, so the zero row gives None here instead of the Other it gives
    // directly.
    EXPECT_EQ(CauseOfResult(HRESULT_FROM_WIN32(c.err)), c.err ? c.cause : FailureCause::None) << c.err;
  }
}

TEST(FailureCause, ResultsWithoutASystemCode) {
  EXPECT_EQ(CauseOfResult(S_OK), FailureCause::None);
  EXPECT_EQ(CauseOfResult(E_NOTIMPL), FailureCause::DamagedPackage);
  EXPECT_EQ(CauseOfResult(E_FAIL), FailureCause::Other);
  EXPECT_EQ(CauseOfResult(E_ABORT), FailureCause::Other);
  // A failed allocation or mapping has advice of its own.
  EXPECT_EQ(CauseOfResult(E_OUTOFMEMORY), FailureCause::OutOfMemory);
  EXPECT_STREQ(CauseLogText(FailureCause::OutOfMemory), "内存不足");
}

// A later Note never replaces the first cause noted.
TEST(FailureCause, TheFirstNotedCauseStays) {
  CFirstFailure first;
  EXPECT_EQ(first.Get(), FailureCause::None);
  first.Note(FailureCause::DiskFull);
  first.Note(FailureCause::Other);
  EXPECT_EQ(first.Get(), FailureCause::DiskFull);
}
