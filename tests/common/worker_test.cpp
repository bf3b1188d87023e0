#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/callbackslot.h"
#include "common/handles.h"
#include "common/worker.h"
#include "support/testutil.h"

namespace {

// Bounds for waits that only a broken worker would reach.
const DWORD kNever = 30000;

UtilFunc::CHandle NewEvent() { return UtilFunc::CHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

// A message-only window of the test thread that counts what it is sent.
class CReceiver {
 public:
  static constexpr UINT kReport = WM_APP + 1;
  CReceiver() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &CReceiver::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TarrowWorkerTestReceiver";
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  }
  ~CReceiver() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  static std::atomic<int> received;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kReport) {
      ++received;
      return 1;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  HWND hwnd_;
};
std::atomic<int> CReceiver::received{0};

}  // namespace

TEST(Worker, StartsOnceAndRunsTheWorkOnce) {
  CWorker worker;
  std::atomic<int> first{0}, second{0};
  ASSERT_TRUE(worker.Start([&] { ++first; }));
  EXPECT_FALSE(worker.Start([&] { ++second; }));
  ASSERT_TRUE(worker.Wait(kNever));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(worker.Cancelled());
}

// The work asks for its own stop at once: the worker knows its thread from
// the first instruction on, so the stop is no wait for itself.
TEST(Worker, TheWorkIsKnownAsTheWorkerFromItsStart) {
  CWorker worker;
  std::atomic<int> forced{0};
  std::atomic<bool> stopped{false};
  worker.SetForcedStopHandler([&] { ++forced; });
  worker.SetGrace(kNever);
  ASSERT_TRUE(worker.Start([&] { stopped = worker.Stop(); }));
  ASSERT_TRUE(worker.Wait(kNever));
  EXPECT_TRUE(stopped);
  EXPECT_EQ(forced, 0);
}

// Whatever the work throws ends on its own thread: with a handler as the
// owner's failure, without one as one log line; never the process's end.
TEST(Worker, AnExceptionOfTheWorkEndsAtTheBoundary) {
  struct Case {
    const char* name;
    void (*work)();
    bool handled;
    const char* seen;  // what() as the handler sees it; null: no std::exception
  } cases[] = {
      {"allocation", [] { throw std::bad_alloc(); }, true, "std::bad_alloc"},
      {"runtime", [] { throw std::runtime_error("broken"); }, true, "broken"},
      {"no std::exception", [] { throw 7; }, true, nullptr},
      {"unhandled", [] { throw std::runtime_error("nobody asked"); }, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWorker worker;
    std::atomic<int> calls{0};
    std::string seen = "<none>";
    if (c.handled)
      worker.SetFailureHandler([&](const std::exception* e) {
        ++calls;
        seen = e ? e->what() : "<null>";
      });
    const size_t log = testutil::LogSize();
    ASSERT_TRUE(worker.Start(c.work));
    ASSERT_TRUE(worker.Wait(kNever));
    if (c.handled) {
      EXPECT_EQ(calls, 1);
      EXPECT_EQ(seen, c.seen ? c.seen : "<null>");
    } else {
      EXPECT_NE(testutil::LogTail(log).find("工作线程异常结束:nobody asked"), std::string::npos);
    }
  }
}

TEST(Worker, StopAsksFirstAndTheWorkEndsWithinTheGrace) {
  CWorker worker;
  UtilFunc::CHandle asked = NewEvent();
  std::atomic<int> hooks{0}, forced{0};
  std::atomic<bool> sawCancel{false}, finished{false};
  // The hook wakes the work from what it is blocked in, as the install
  // engine's hook wakes a running extraction.
  worker.SetCancelHook([&] {
    ++hooks;
    SetEvent(asked.get());
  });
  worker.SetForcedStopHandler([&] { ++forced; });
  worker.SetGrace(kNever);
  ASSERT_TRUE(worker.Start([&] {
    WaitForSingleObject(asked.get(), kNever);
    sawCancel = worker.Cancelled();
    finished = true;
  }));
  EXPECT_FALSE(worker.Wait(0));
  EXPECT_TRUE(worker.Stop());
  EXPECT_TRUE(sawCancel);
  EXPECT_TRUE(finished);
  EXPECT_EQ(forced, 0);
  worker.Cancel();
  EXPECT_EQ(hooks, 1);
}

TEST(Worker, AWorkThatIgnoresTheStopIsEndedByForceAfterTheGrace) {
  CWorker worker;
  UtilFunc::CHandle never = NewEvent(), running = NewEvent();
  std::atomic<int> forced{0};
  std::atomic<bool> continued{false};
  worker.SetForcedStopHandler([&] { ++forced; });
  worker.SetGrace(0);
  ASSERT_TRUE(worker.Start([&] {
    SetEvent(running.get());
    WaitForSingleObject(never.get(), INFINITE);
    continued = true;
  }));
  ASSERT_EQ(WaitForSingleObject(running.get(), kNever), WAIT_OBJECT_0);
  EXPECT_FALSE(worker.Stop());
  EXPECT_EQ(forced, 1);
  // The thread is gone: released now, it does not go on.
  SetEvent(never.get());
  EXPECT_TRUE(worker.Wait(0));
  EXPECT_FALSE(continued);
}

TEST(Worker, DestructionStopsARunningWork) {
  std::atomic<bool> sawCancel{false}, finished{false};
  UtilFunc::CHandle running = NewEvent();
  {
    CWorker worker;
    worker.SetGrace(kNever);
    ASSERT_TRUE(worker.Start([&] {
      SetEvent(running.get());
      while (!worker.Cancelled()) Sleep(1);
      sawCancel = true;
      finished = true;
    }));
    ASSERT_EQ(WaitForSingleObject(running.get(), kNever), WAIT_OBJECT_0);
  }
  EXPECT_TRUE(sawCancel);
  EXPECT_TRUE(finished);
}

// A worker that reports by SendMessage to the thread waiting for it: the
// wait handles the report instead of blocking both.
TEST(Worker, WaitHandlesReportsSentToTheWaiter) {
  CReceiver receiver;
  CReceiver::received = 0;
  CWorker worker;
  ASSERT_TRUE(worker.Start([&] { SendMessageW(receiver.hwnd(), CReceiver::kReport, 0, 0); }));
  EXPECT_TRUE(worker.Wait(kNever));
  EXPECT_EQ(CReceiver::received, 1);
}

// The window clears the pointer while a report is in flight to it: Clear
// handles that report and returns after it; later reports are dropped.
TEST(CallbackSlot, ClearWaitsForTheReportInFlightAndDropsLaterOnes) {
  CReceiver receiver;
  CReceiver::received = 0;
  CCallbackSlot<CReceiver> slot;
  slot.Set(&receiver);
  UtilFunc::CHandle entered = NewEvent(), clearedEvent = NewEvent();
  std::atomic<bool> firstDelivered{false}, laterDelivered{true};
  std::thread worker([&] {
    firstDelivered = slot.Call([&](CReceiver& r) {
      SetEvent(entered.get());
      SendMessageW(r.hwnd(), CReceiver::kReport, 0, 0);
    });
    WaitForSingleObject(clearedEvent.get(), kNever);
    laterDelivered = slot.Call([](CReceiver& r) { SendMessageW(r.hwnd(), CReceiver::kReport, 0, 0); });
  });
  ASSERT_EQ(WaitForSingleObject(entered.get(), kNever), WAIT_OBJECT_0);
  slot.Clear();
  EXPECT_EQ(CReceiver::received, 1);
  SetEvent(clearedEvent.get());
  worker.join();
  EXPECT_TRUE(firstDelivered);
  EXPECT_FALSE(laterDelivered);
  EXPECT_EQ(CReceiver::received, 1);
}

// A handler that clears the slot it is called through (the window closing
// inside a report): the clear returns, the call completes, later reports are
// dropped, also for a call nested in the first.
TEST(CallbackSlot, ClearedFromInsideAHandler) {
  CReceiver receiver;
  CCallbackSlot<CReceiver> slot;
  slot.Set(&receiver);
  UtilFunc::CHandle done = NewEvent();
  std::atomic<bool> outer{false}, inner{false}, later{true};
  std::thread reporter([&] {
    outer = slot.Call([&](CReceiver&) {
      inner = slot.Call([&](CReceiver&) { slot.Clear(); });
      slot.Clear();
    });
    later = slot.Call([](CReceiver&) {});
    SetEvent(done.get());
  });
  const bool returned = WaitForSingleObject(done.get(), kNever) == WAIT_OBJECT_0;
  EXPECT_TRUE(returned);
  if (!returned) {
    reporter.detach();  // spinning for good: the failure is reported, the run goes on
    return;
  }
  reporter.join();
  EXPECT_TRUE(outer);
  EXPECT_TRUE(inner);
  EXPECT_FALSE(later);
  EXPECT_TRUE(slot.Empty());
}
