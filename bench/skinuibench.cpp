// Repaint cost of a full 600x400 skinned layout and of a progress-bar-sized
// dirty rectangle, at 100 and 200 per cent. Run on demand under wine64.
#include <windows.h>

#include <cstdio>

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

double Measure(CSWView& view, int w, int h, const RECT* dirty, int frames = 50) {
  Gdiplus::Bitmap bitmap(w, h, PixelFormat32bppPARGB);
  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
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
  return (t1.QuadPart - t0.QuadPart) * 1000.0 / freq.QuadPart / frames;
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
    // The first paint prepares every cell; later ones copy them.
    CSWComposeCache::Instance().Clear();
    double first = Measure(view, w, h, nullptr, 1);
    std::printf("%d%%: full %dx%d %.2f ms/frame, progress bar %ldx%ld %.2f ms/frame (first paint %.2f ms, %u cells, %u KB)\n",
                percent, w, h, Measure(view, w, h, nullptr), bar.right - bar.left, bar.bottom - bar.top,
                Measure(view, w, h, &bar), first, static_cast<unsigned>(CSWComposeCache::Instance().Count()),
                static_cast<unsigned>(CSWComposeCache::Instance().Bytes() / 1024));
  }
  Gdiplus::GdiplusShutdown(token);
  return 0;
}
