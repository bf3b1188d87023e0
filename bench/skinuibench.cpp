// Repaint cost of a full 600x400 skinned layout and of a progress-bar-sized
// dirty rectangle, at 100 and 200 per cent. Run on demand under wine64.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "skinui/composecache.h"
#include "skinui/dpiscale.h"
#include "skinui/gdiplusinc.h"
#include "skinui/resdoc.h"
#include "skinui/swlayout.h"
#include "skinui/swview.h"

namespace {

const char kSkins[] =
    "<skins>"
    "<skin id='b_frame' imgsrc='103' rendertype='9cell' 9CellParams='10,10,10,10,10,10,10,10'/>"
    "<skin id='b_bar' imgsrc='101' rendertype='3cell' 3CellHeadWidth='5' 3CellTailWidth='5'/>"
    "<skin id='b_btn' imgsrc='103' rendertype='9cell' 9CellParams='3,3,3,3,3,3,3,3'/>"
    "<skin id='b_logo' imgsrc='102'/>"
    "</skins>";

const char kLayout[] =
    "<window width='600' height='400'><view pos='0,0,600,400' skinbg='b_frame'>"
    "<div pos='20,20,160,160' skinbg='b_logo'/>"
    "<div pos='200,40,380,30' bgColor='0xFF336699'/>"
    "<div pos='50,300,500,10' skinbg='b_bar'><div pos='0,0,250,10' skinbg='b_bar'/></div>"
    "<div pos='200,340,120,36' skinbg='b_btn'/><div pos='340,340,120,36' skinbg='b_btn'/>"
    "<div pos='470,340,110,36' skinbg='b_btn'/>"
    "</view></window>";

double Ms(const LARGE_INTEGER& t0, const LARGE_INTEGER& t1) {
  LARGE_INTEGER freq;
  QueryPerformanceFrequency(&freq);
  return (t1.QuadPart - t0.QuadPart) * 1000.0 / freq.QuadPart;
}

// Painting into a GDI+ bitmap cleared with GDI+ (Wine's GDI+ clear alone is
// a large part of this).
double MeasureBitmap(CSWView& view, int w, int h, const RECT* dirty, int frames = 50) {
  Gdiplus::Bitmap bitmap(w, h, PixelFormat32bppPARGB);
  LARGE_INTEGER t0, t1;
  QueryPerformanceCounter(&t0);
  for (int i = 0; i < frames; ++i) {
    Gdiplus::Graphics g(&bitmap);
    HRGN clip = nullptr;
    if (dirty) {
      clip = CreateRectRgnIndirect(dirty);
      g.SetClip(Gdiplus::Rect(dirty->left, dirty->top, dirty->right - dirty->left, dirty->bottom - dirty->top));
      g.Clear(Gdiplus::Color(0));
    } else {
      g.Clear(Gdiplus::Color(0));
    }
    CSWGdiplusSurface surface(&g);
    view.Paint(surface, clip, false);
    if (clip) DeleteObject(clip);
  }
  QueryPerformanceCounter(&t1);
  return Ms(t0, t1) / frames;
}

// As the window host repaints: a bottom-up 32-bit DIB in a memory DC, the
// dirty rows zeroed, the region selected, a graphics object on the DC;
// `direct` lets the surface blend prepared cells into the DIB's bits.
double MeasureHost(CSWView& view, int w, int h, const RECT* dirty, bool direct, int frames = 50) {
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  LARGE_INTEGER t0, t1;
  QueryPerformanceCounter(&t0);
  for (int i = 0; i < frames; ++i) {
    RECT r = dirty ? *dirty : RECT{0, 0, w, h};
    for (LONG y = r.top; y < r.bottom; ++y)
      memset(static_cast<char*>(bits) + (static_cast<size_t>(h - 1 - y) * w + r.left) * 4, 0, (r.right - r.left) * 4);
    HRGN clip = CreateRectRgnIndirect(&r);
    SelectClipRgn(mem, clip);
    {
      Gdiplus::Graphics g(mem);
      CSWGdiplusSurface surface(&g, direct ? mem : nullptr);
      view.Paint(surface, clip, false);
    }
    DeleteObject(clip);
  }
  QueryPerformanceCounter(&t1);
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  return Ms(t0, t1) / frames;
}

}  // namespace

int main() {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  for (int percent : {100, 200}) {
    OverrideDpiPercent(percent);
    LoadSkinsXml(kSkins);
    CSWView view;
    if (!LoadLayoutXml(kLayout, view, nullptr)) {
      std::printf("layout failed\n");
      return 1;
    }
    int w = ScaleByDpi(600), h = ScaleByDpi(400);
    RECT bar = {ScaleByDpi(50), ScaleByDpi(300), ScaleByDpi(50) + ScaleByDpi(500), ScaleByDpi(300) + ScaleByDpi(10)};
    CSWComposeCache& cache = CSWComposeCache::Instance();
    for (bool cached : {false, true}) {
      cache.SetEnabled(cached);
      cache.Clear();
      // The first paint prepares every cell; later ones copy them.
      double first = MeasureHost(view, w, h, nullptr, true, 1);
      double gdipFull = MeasureHost(view, w, h, nullptr, false), gdipBar = MeasureHost(view, w, h, &bar, false);
      double hostFull = MeasureHost(view, w, h, nullptr, true), hostBar = MeasureHost(view, w, h, &bar, true);
      double bmpFull = MeasureBitmap(view, w, h, nullptr), bmpBar = MeasureBitmap(view, w, h, &bar);
      std::printf("%d%% %s: host DIB full %dx%d %.2f ms, bar %ldx%ld %.2f ms, first paint %.2f ms | "
                  "host DIB through GDI+ full %.2f ms, bar %.2f ms | GDI+ bitmap full %.2f ms, bar %.2f ms | "
                  "%u cells %u KB\n",
                  percent, cached ? "cached" : "uncached", w, h, hostFull, bar.right - bar.left, bar.bottom - bar.top,
                  hostBar, first, gdipFull, gdipBar, bmpFull, bmpBar, static_cast<unsigned>(cache.Count()),
                  static_cast<unsigned>(cache.Bytes() / 1024));
    }
  }
  Gdiplus::GdiplusShutdown(token);
  return 0;
}
