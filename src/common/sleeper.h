#pragma once
// Waits between retries go through one process-wide sleeper, so tests can
// replace the real waits with a recorder.
#include <windows.h>

namespace UtilFunc {

class ISleeper {
 public:
  virtual ~ISleeper() = default;
  virtual void Sleep(DWORD ms) = 0;
};

// Installs `sleeper` (not owned; nullptr restores the real one) and returns
// the one it replaces.
ISleeper* SetSleeper(ISleeper* sleeper);

// Waits `ms` milliseconds through the current sleeper.
void SleepFor(DWORD ms);

// Installs a sleeper for the owner's lifetime, then puts back the one before,
// also when a test leaves early.
class CSleeperScope {
 public:
  explicit CSleeperScope(ISleeper* sleeper) : previous_(SetSleeper(sleeper)) {}
  ~CSleeperScope() { SetSleeper(previous_); }
  CSleeperScope(const CSleeperScope&) = delete;
  CSleeperScope& operator=(const CSleeperScope&) = delete;

 private:
  ISleeper* previous_;
};

}  // namespace UtilFunc
