#pragma once
// The pointer through which an engine's threads report to a window. The
// window may clear it at any time: a report that had already passed the
// pointer is waited for (its SendMessage to the clearing thread is handled
// meanwhile), every later one is dropped.
#include <atomic>
#include <utility>

#include "common/worker.h"

template <class T>
class CCallbackSlot {
 public:
  void Set(T* target) {
    if (target)
      target_ = target;
    else
      Clear();
  }

  // Returns once no call through the old pointer is running.
  void Clear() {
    target_ = nullptr;
    while (inFlight_.load() > 0) UtilFunc::WaitHandlingSentMessages(nullptr, 1);
  }

  // Runs `call`(target) unless the slot is empty; false when dropped.
  template <class F>
  bool Call(F&& call) {
    // Counted before the pointer is read: a Clear that finds no call in
    // flight has its null seen by every later report.
    inFlight_.fetch_add(1);
    T* target = target_.load();
    if (target) std::forward<F>(call)(*target);
    inFlight_.fetch_sub(1);
    return target != nullptr;
  }

  bool Empty() const { return target_.load() == nullptr; }

 private:
  std::atomic<T*> target_{nullptr};
  std::atomic<int> inFlight_{0};
};
