#include "common/worker.h"

#include "common/log.h"

namespace UtilFunc {

bool WaitHandlingSentMessages(HANDLE handle, DWORD ms) {
  const ULONGLONG start = GetTickCount64();
  const DWORD count = handle ? 1 : 0;
  for (;;) {
    const ULONGLONG spent = GetTickCount64() - start;
    const DWORD left = ms == INFINITE ? INFINITE : spent >= ms ? 0 : static_cast<DWORD>(ms - spent);
    const DWORD r = MsgWaitForMultipleObjectsEx(count, handle ? &handle : nullptr, left, QS_SENDMESSAGE, 0);
    if (count && r == WAIT_OBJECT_0) return true;
    if (r == WAIT_OBJECT_0 + count) {
      // Handles the sent messages only; posted ones stay queued for the loop
      // that owns them.
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      continue;
    }
    return false;  // time-out or a failed wait
  }
}

}  // namespace UtilFunc

CWorker::~CWorker() {
  if (started_) Stop();
}

bool CWorker::Start(std::function<void()> work) {
  if (started_) {
    // A second thread would run the same work over the first one.
    TLOG_ERROR << "工作线程已经启动,不再重复启动";
    return false;
  }
  started_ = true;
  work_ = std::move(work);
  // Suspended until its id is stored: the work may ask for it at once.
  DWORD id = 0;
  thread_.reset(CreateThread(nullptr, 0, &CWorker::ThreadProc, this, CREATE_SUSPENDED, &id));
  if (!thread_) {
    const DWORD err = GetLastError();
    TLOG_ERROR << "创建工作线程失败,last error:" << err;
    return false;
  }
  threadId_ = id;
  ResumeThread(thread_.get());
  return true;
}

DWORD WINAPI CWorker::ThreadProc(void* self) {
  static_cast<CWorker*>(self)->Run();
  return 0;
}

// The one place where an exception of the work ends: past it, it would end
// the process with nothing reported.
void CWorker::Run() {
  try {
    work_();
  } catch (const std::exception& e) {
    Failed(&e);
  } catch (...) {
    Failed(nullptr);
  }
}

void CWorker::Failed(const std::exception* e) {
  try {
    if (failureHandler_) {
      failureHandler_(e);
      return;
    }
    TLOG_ERROR << "工作线程异常结束:" << (e ? e->what() : "unknown");
  } catch (...) {
    // Even the report failed (no memory left for it): the thread still ends.
  }
}

void CWorker::Cancel() {
  cancel_ = true;
  if (!hookRun_.exchange(true) && cancelHook_) cancelHook_();
}

bool CWorker::Wait(DWORD ms) {
  if (!thread_) return true;
  // The work cannot wait for its own end.
  if (OnWorkerThread()) return false;
  return UtilFunc::WaitHandlingSentMessages(thread_.get(), ms);
}

bool CWorker::Stop() {
  if (!thread_) return true;
  Cancel();
  // Asked from the work itself: it ends as it returns.
  if (OnWorkerThread() || Wait(grace_)) return true;
  // Logged before the thread goes: after it, not even the log's lock is safe.
  TLOG_ERROR << "工作线程未能在" << grace_ << "毫秒内停止,强制结束";
  TerminateThread(thread_.get(), 1);
  WaitForSingleObject(thread_.get(), INFINITE);
  if (forcedHandler_) {
    forcedHandler_();
    return false;
  }
  TerminateProcess(GetCurrentProcess(), 1);
  return false;
}
