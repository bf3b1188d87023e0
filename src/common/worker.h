#pragma once
// One engine worker: a piece of work run once on a thread of its own. A stop
// is asked for first (a flag the work polls and a hook that wakes whatever it
// is blocked in), given a short grace period, and forced only as the last
// resort. A thread ended by force may hold any lock of the process (the
// heap's, the log's), so nothing that needs one may follow: by default the
// process ends at once with exit code 1.
#include <windows.h>

#include <atomic>
#include <exception>
#include <functional>

#include "common/handles.h"

class CWorker {
 public:
  static constexpr DWORD kDefaultGrace = 5000;

  CWorker() = default;
  // A worker still running is stopped as by Stop().
  ~CWorker();
  CWorker(const CWorker&) = delete;
  CWorker& operator=(const CWorker&) = delete;

  // Runs on the asking thread when a stop is first asked for.
  void SetCancelHook(std::function<void()> hook) { cancelHook_ = std::move(hook); }
  // Runs right after a forced stop instead of ending the process; it must
  // take no lock (tests only).
  void SetForcedStopHandler(std::function<void()> handler) { forcedHandler_ = std::move(handler); }
  void SetGrace(DWORD ms) { grace_ = ms; }
  // Runs on the worker thread when the work ends by an exception (null for
  // one that is no std::exception): the work's owner turns it into its
  // failure and logs it. Without one the worker logs it. Nothing escapes
  // the thread either way.
  void SetFailureHandler(std::function<void(const std::exception*)> handler) { failureHandler_ = std::move(handler); }

  // Runs `work` on a new thread. Once per object: a second start is refused,
  // as is a thread that cannot be created (logged); both return false.
  bool Start(std::function<void()> work);
  bool Started() const { return started_; }

  // Asks the work to stop: sets the flag the work polls and runs the hook.
  void Cancel();
  bool Cancelled() const { return cancel_.load(); }

  // Waits up to `ms` for the work to end, handling the messages sent to this
  // thread meanwhile, so a worker that reports by SendMessage to its waiter
  // is never left waiting for it. True when the work has ended (or never
  // started).
  bool Wait(DWORD ms);

  // Asks the work to stop and waits the grace period for it; then ends the
  // thread by force and runs the forced-stop handler. True when the work
  // ended by itself.
  bool Stop();

 private:
  static DWORD WINAPI ThreadProc(void* self);
  void Run();
  void Failed(const std::exception* e);
  bool OnWorkerThread() const { return threadId_ != 0 && GetCurrentThreadId() == threadId_; }

  std::function<void()> work_;
  std::function<void()> cancelHook_;
  std::function<void()> forcedHandler_;
  std::function<void(const std::exception*)> failureHandler_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> hookRun_{false};
  bool started_ = false;
  DWORD grace_ = kDefaultGrace;
  DWORD threadId_ = 0;  // set before the thread runs
  UtilFunc::CHandle thread_;
};

namespace UtilFunc {

// Waits up to `ms` for `handle` (null: only lets the time pass), handling
// the messages other threads send to this one meanwhile. True when the
// handle was signalled.
bool WaitHandlingSentMessages(HANDLE handle, DWORD ms);

}  // namespace UtilFunc
