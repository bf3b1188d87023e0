/*
 * Counts GDI+ owners under one process-wide lock, so that startup and shutdown happen once.
 */
#include "skinui/gdiplusstart.h"

#include <mutex>

#include "common/log.h"
#include "skinui/gdiplusinc.h"

namespace {

std::mutex g_lock;
int g_owners = 0;
ULONG_PTR g_token = 0;

}  // namespace

CSWGdiplusStart::CSWGdiplusStart() {
  std::lock_guard<std::mutex> hold(g_lock);
  // A failed start leaves the count unchanged, so the next owner tries again. ok_ false also keeps
  // this owner's destructor from decrementing.
  if (g_owners == 0) {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::Status s = Gdiplus::GdiplusStartup(&g_token, &input, nullptr);
    if (s != Gdiplus::Ok) {
      TLOG_ERROR << "GdiplusStartup失败,status:" << static_cast<int>(s);
      g_token = 0;
      ok_ = false;
      return;
    }
  }
  ++g_owners;
  ok_ = true;
}

CSWGdiplusStart::~CSWGdiplusStart() {
  if (!ok_) return;
  std::lock_guard<std::mutex> hold(g_lock);
  if (--g_owners == 0) {
    Gdiplus::GdiplusShutdown(g_token);
    g_token = 0;
  }
}
