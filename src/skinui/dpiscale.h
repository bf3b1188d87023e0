#pragma once
// The process-wide DPI factor: document pixels are 96-DPI pixels.
#include <cstdint>

struct DpiScale {
  int32_t Percent = 100;
  bool Scaled = false;
};

// Read from the screen on first use.
const DpiScale& GetDpiScale();
// The factor for a logical DPI (100, 125, 150 or 200).
DpiScale DpiScaleFromLogPixels(int dpi);
// Replaces the factor (tests and benchmarks render at other factors).
void OverrideDpiPercent(int32_t percent);
// v in device pixels, rounded half away from zero, saturated to int32.
int32_t ScaleByDpi(int32_t v);
