#include "common/exceptionguard.h"

#include <exception>
#include <new>

#include "common/log.h"

namespace UtilFunc {

HRESULT CaughtExceptionResult(const char* what) noexcept {
  HRESULT hr = E_UNEXPECTED;
  const char* detail = "未知异常";
  try {
    throw;
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
    detail = "内存不足";
  } catch (const std::exception& e) {
    detail = e.what();
  } catch (...) {
  }
  // Short of memory, even the log line may fail; the result still stands.
  try {
    TLOG_ERROR << what << "失败:" << detail;
  } catch (...) {
  }
  return hr;
}

}  // namespace UtilFunc
