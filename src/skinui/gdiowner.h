#pragma once
// Owners for the GDI objects of the window host and its animation: each
// frees what it holds when it goes out of scope.
#include <windows.h>

#include "common/handles.h"

// Memory DCs (DeleteDC) and GDI objects (DeleteObject): bitmaps, regions.
template <class H, BOOL(WINAPI* Free)(H)>
struct CSWGdiTraits {
  using type = H;
  static H Empty() { return nullptr; }
  static bool IsValid(H h) { return h != nullptr; }
  static void Close(H h) { Free(h); }
};
template <class H, BOOL(WINAPI* Free)(H)>
using CSWGdiOwner = UtilFunc::CUniqueHandle<CSWGdiTraits<H, Free>>;

// Our own functions: an imported one is no constant template argument everywhere.
inline BOOL WINAPI SWDeleteDC(HDC h) { return DeleteDC(h); }
inline BOOL WINAPI SWDeleteGdiObject(HGDIOBJ h) { return DeleteObject(h); }
typedef CSWGdiOwner<HDC, SWDeleteDC> CSWMemDC;
typedef CSWGdiOwner<HGDIOBJ, SWDeleteGdiObject> CSWGdiObject;

// A screen DC for the scope.
class CSWScreenDC {
 public:
  explicit CSWScreenDC(HWND hwnd = nullptr) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  ~CSWScreenDC() {
    if (dc_) ReleaseDC(hwnd_, dc_);
  }
  CSWScreenDC(const CSWScreenDC&) = delete;
  CSWScreenDC& operator=(const CSWScreenDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// A bitmap selected into a DC for the owner's lifetime.
class CSWSelect {
 public:
  CSWSelect(HDC dc, HGDIOBJ obj) : dc_(dc), old_(dc && obj ? SelectObject(dc, obj) : nullptr) {}
  ~CSWSelect() {
    if (old_) SelectObject(dc_, old_);
  }
  CSWSelect(const CSWSelect&) = delete;
  CSWSelect& operator=(const CSWSelect&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A 32-bit BI_RGB bottom-up DIB section of width x height, zeroed; its bits
// go to `bits`. Null on failure.
HBITMAP SWCreateDib32(HDC dc, int width, int height, void** bits);
