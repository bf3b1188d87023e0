/*
 * Keeps one DpiScale, read from the screen on first use, and scales document pixels by its
 * percent.
 */
#include "skinui/dpiscale.h"

#include <windows.h>

#include <climits>

namespace {

DpiScale& Instance() {
  static DpiScale scale = [] {
    HDC dc = GetDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return DpiScaleFromLogPixels(dpi);
  }();
  return scale;
}

}  // namespace

DpiScale DpiScaleFromLogPixels(int dpi) {
  DpiScale s;
  if (dpi >= 96 && dpi <= 108) return s;
  // Snaps to a standard logical DPI: 140 DPI picks 144, and MulDiv(144,100,96) gives 150%.
  // Likewise 120 gives 125% and 192 gives 200%.
  int base = dpi <= 132 ? 120 : dpi <= 168 ? 144 : 192;
  s.Scaled = true;
  s.Percent = MulDiv(base, 100, 96);
  return s;
}

const DpiScale& GetDpiScale() { return Instance(); }

void OverrideDpiPercent(int32_t percent) {
  DpiScale& s = Instance();
  s.Percent = percent;
  s.Scaled = percent != 100;
}

int32_t ScaleByDpi(int32_t v) {
  const DpiScale& s = Instance();
  if (!s.Scaled) return v;
  float x = static_cast<float>(v) * static_cast<float>(s.Percent) / 100.0f;
  // 7 at 125% is 8.75, which becomes 9.25 and truncates to 9; -7 gives -9.
  float r = x > 0 ? x + 0.5f : x - 0.5f;
  // 2^31 is exactly representable; anything at or beyond it saturates.
  if (r >= 2147483648.0f) return INT32_MAX;
  if (r <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(r);
}
