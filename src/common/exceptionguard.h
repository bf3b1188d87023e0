#pragma once
// Where a thread's work ends, no exception may go on: it becomes the work's
// failure, named once in the log, instead of ending the process.
#include <windows.h>

namespace UtilFunc {

// Inside a catch block: the HRESULT of the exception being handled
// (E_OUTOFMEMORY for a failed allocation, E_UNEXPECTED otherwise), logged
// once with `what` (what was under way).
HRESULT CaughtExceptionResult(const char* what) noexcept;

// Runs `work` (returning an HRESULT); an exception becomes its result.
template <class F>
HRESULT Guarded(const char* what, F&& work) noexcept {
  try {
    return work();
  } catch (...) {
    return CaughtExceptionResult(what);
  }
}

}  // namespace UtilFunc
