#pragma once
// Why an install stopped, in the few kinds a user can act on: the window
// names it on its failure page, the silent path writes it to the log.
#include <windows.h>

#include <atomic>

enum class FailureCause {
  None = 0,
  DamagedPackage,  // the package cannot be read: download it again
  DiskFull,        // the volume filled up while writing
  NoPermission,    // the folder cannot be written to
  FileInUse,       // a file to be replaced is held open by a program
  Other,           // anything else: the log tells
  OutOfMemory,     // an allocation or a mapping failed: close other programs
  BaseMissing,     // a patch's base version is not installed as it was shipped
};

// The kind of a system error code (GetLastError).
FailureCause CauseOfError(DWORD err);
// The kind of an HRESULT from unpacking: a Win32 code inside, or a decoder's.
FailureCause CauseOfResult(HRESULT hr);
// The cause as the log names it.
const char* CauseLogText(FailureCause cause);

// The first cause noted wins: later failures are consequences of it.
class CFirstFailure {
 public:
  void Note(FailureCause cause) {
    int none = static_cast<int>(FailureCause::None);
    cause_.compare_exchange_strong(none, static_cast<int>(cause));
  }
  FailureCause Get() const { return static_cast<FailureCause>(cause_.load()); }

 private:
  std::atomic<int> cause_{static_cast<int>(FailureCause::None)};
};
