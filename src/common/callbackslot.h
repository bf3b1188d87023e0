#pragma once
// The pointer through which an engine's threads report to a window. The
// window may clear it at any time, also from inside a report's handler: a
// report that had already passed the pointer on another thread is waited for
// (its SendMessage to the clearing thread is handled meanwhile), the ones the
// clearing thread is itself inside are not, and every later one is dropped.
#include <atomic>
#include <utility>

#include "common/worker.h"

namespace UtilFunc {

// The reports the current thread is inside, innermost first; frames live on
// the reporting thread's stack.
struct CSlotCallFrame {
  const void* slot;
  CSlotCallFrame* outer;
};
inline CSlotCallFrame*& InnermostSlotCall() {
  thread_local CSlotCallFrame* innermost = nullptr;
  return innermost;
}

}  // namespace UtilFunc

template <class T>
class CCallbackSlot {
 public:
  void Set(T* target) {
    if (target)
      target_ = target;
    else
      Clear();
  }

  // Returns once no call through the old pointer is running on another
  // thread.
  void Clear() {
    target_ = nullptr;
    int own = 0;
    for (auto* f = UtilFunc::InnermostSlotCall(); f; f = f->outer)
      if (f->slot == this) ++own;
    while (inFlight_.load() > own) UtilFunc::WaitHandlingSentMessages(nullptr, 1);
  }

  // Runs `call`(target) unless the slot is empty; false when dropped. An
  // exception of the call passes through with the slot's count intact.
  template <class F>
  bool Call(F&& call) {
    // Counted before the pointer is read: a Clear that finds no call in
    // flight has its null seen by every later report.
    CInFlight guard(*this);
    T* target = target_.load();
    if (target) std::forward<F>(call)(*target);
    return target != nullptr;
  }

  bool Empty() const { return target_.load() == nullptr; }

 private:
  class CInFlight {
   public:
    explicit CInFlight(CCallbackSlot& slot) : slot_(slot), frame_{&slot, UtilFunc::InnermostSlotCall()} {
      slot_.inFlight_.fetch_add(1);
      UtilFunc::InnermostSlotCall() = &frame_;
    }
    ~CInFlight() {
      UtilFunc::InnermostSlotCall() = frame_.outer;
      slot_.inFlight_.fetch_sub(1);
    }
    CInFlight(const CInFlight&) = delete;
    CInFlight& operator=(const CInFlight&) = delete;

   private:
    CCallbackSlot& slot_;
    UtilFunc::CSlotCallFrame frame_;
  };

  std::atomic<T*> target_{nullptr};
  std::atomic<int> inFlight_{0};
};
