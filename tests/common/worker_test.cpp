#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "common/callbackslot.h"
#include "common/handles.h"
#include "common/worker.h"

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
