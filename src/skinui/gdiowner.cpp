/*
 * Creates the zeroed 32-bit DIB sections that the window host and its animation draw into.
 */
#include "skinui/gdiowner.h"

#include <cstring>

#include "common/log.h"

HBITMAP SWCreateDib32(HDC dc, int width, int height, void** bits) {
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = height;  // bottom-up
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* p = nullptr;
  // A width or height of zero or less makes no section and takes the failure path, which logs and
  // hands back null bits.
  HBITMAP dib = width > 0 && height > 0 ? CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0) : nullptr;
  if (!dib) {
    const DWORD err = GetLastError();
    TLOG_ERROR << "CreateDIBSection失败,size:" << width << "x" << height << ",last error:" << err;
    p = nullptr;
  } else {
    std::memset(p, 0, static_cast<size_t>(width) * height * 4);
  }
  if (bits) *bits = p;
  return dib;
}
