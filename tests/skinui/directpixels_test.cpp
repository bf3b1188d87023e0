/*
 * Compares CSWGdiplusSurface's direct pixel path with drawing through GDI+ alone. The direct path
 * blends skin cells straight into a 32-bit bottom-up DIB section when the surface is given the DC.
 * DibCanvas makes a memory DC with such a DIB, pre-filled with a translucent pattern. Each test
 * draws into two such canvases and FirstDifference must find no differing pixel. Cases cover cell
 * kinds, opacity, DPI scale, Graphics clips, DC clip regions, top-down DIBs, clip pushes and
 * repaint regions, and the targets for which the direct path has to stay off.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "skinui/composecache.h"
#include "skinui/dpiscale.h"
#include "skinui/resdoc.h"
#include "skinui/swskin.h"
#include "skinui/skinfixture.h"

using Gdiplus::Rect;

namespace {

const int kW = 90, kH = 60;

using skintest::LoadSkin;

// A 32-bit DIB section in a memory DC, as the window host paints into,
// filled with a translucent premultiplied pattern so that blending shows.
struct DibCanvas {
  // A positive biHeight makes a bottom-up DIB and a negative one a top-down DIB; Row hides the
  // difference.
  explicit DibCanvas(bool bottomUp = true, int bitCount = 32) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = kW;
    bi.bmiHeader.biHeight = bottomUp ? kH : -kH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
    dc = CreateCompatibleDC(nullptr);
    dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, dib);
    this->bottomUp = bottomUp;
    // Only 32-bit canvases are filled; the other depth serves the fall-back check, which reads no
    // pixels.
    if (bitCount != 32) return;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        // Alpha is (7x+3y) mod 256 and each colour is no larger than alpha, so every pixel is
        // valid premultiplied. For example x=10, y=2 gives alpha 76, red and blue 38, and green
        // 25.
        uint32_t a = (x * 7 + y * 3) % 256, c = a / 2;
        Row(y)[x] = a << 24 | c << 16 | (a / 3) << 8 | c;
      }
    }
  }
  ~DibCanvas() {
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
  }
  // Row 0 is the top line: a bottom-up DIB stores it last, at index kH-1.
  uint32_t* Row(int y) { return static_cast<uint32_t*>(bits) + (bottomUp ? kH - 1 - y : y) * kW; }
  HDC dc;
  HBITMAP dib;
  HGDIOBJ old;
  void* bits = nullptr;
  bool bottomUp;
};

std::string FirstDifference(DibCanvas& a, DibCanvas& b) {
  // GdiFlush lets batched GDI work finish before the raw bits are read.
  GdiFlush();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (a.Row(y)[x] != b.Row(y)[x]) return std::to_string(x) + "," + std::to_string(y);
  return "";
}

}  // namespace

// Cells blended straight into the DIB give the pixels GDI+ gives on the same
// DC, whatever the cell, opacity, scale or clip.
TEST(DirectPixels, SameAsDrawingThroughGdiplus) {
  const char* kFrame = "imgsrc='103' rendertype='9cell' 9CellParams='10,10,10,10,10,10,10,10'";
  const char* kBar = "imgsrc='101' rendertype='3cell' 3CellHeadWidth='5' 3CellTailWidth='5'";
  const char* kIcon = "imgsrc='100' statecount='4'";
  // kOutside clips to 0,0,30,30 while that case's bar sits at y 50, so nothing may land.
  enum Clip { kNone, kRect, kTwoRects, kDcClip, kOutside };
  struct Case {
    const char* name;
    const char* attrs;
    int percent;
    Rect rect;
    int state;
    float opacity;
    Clip clip;
    bool bottomUp;
  } cases[] = {
      {"frame", kFrame, 100, {0, 0, 90, 60}, 0, 1.0f, kNone, true},
      {"frame top-down", kFrame, 100, {0, 0, 90, 60}, 0, 1.0f, kNone, false},
      {"frame 200, reaching out", kFrame, 200, {-10, 5, 90, 60}, 0, 1.0f, kNone, true},
      {"frame half opacity", kFrame, 100, {4, 3, 70, 50}, 0, 0.5f, kRect, true},
      {"icon state 2", kIcon, 100, {3, 4, 26, 22}, 2, 1.0f, kNone, true},
      {"icon faint, two rects", kIcon, 100, {10, 10, 40, 30}, 1, 0.3f, kTwoRects, true},
      {"bar, rect clip", kBar, 100, {1, 20, 88, 8}, 0, 1.0f, kRect, true},
      {"bar 125, DC clip", kBar, 125, {1, 20, 80, 8}, 0, 1.0f, kDcClip, true},
      {"bar outside the clip", kBar, 100, {1, 50, 88, 8}, 0, 1.0f, kOutside, true},
  };
  for (const Case& c : cases) {
    skintest::CDpiScope dpi(c.percent);
    auto skin = LoadSkin(c.attrs);
    DibCanvas direct(c.bottomUp), gdiplus(c.bottomUp);
    for (DibCanvas* canvas : {&direct, &gdiplus}) {
      // The region is built on every pass but selected only for kDcClip. SelectClipRgn copies it,
      // so it can be deleted at once.
      HRGN dcClip = CreateRectRgn(0, 15, 50, 40);
      if (c.clip == kDcClip) SelectClipRgn(canvas->dc, dcClip);
      DeleteObject(dcClip);
      Gdiplus::Graphics g(canvas->dc);
      if (c.clip == kRect || c.clip == kOutside) g.SetClip(c.clip == kRect ? Rect(12, 8, 50, 15) : Rect(0, 0, 30, 30));
      if (c.clip == kTwoRects) {
        HRGN a = CreateRectRgn(5, 5, 25, 25), b = CreateRectRgn(30, 20, 70, 35);
        CombineRgn(a, a, b, RGN_OR);
        g.SetClip(a);
        DeleteObject(a);
        DeleteObject(b);
      }
      // Only direct is given the DC. With a bottom-up DIB that turns direct pixels on; with a
      // top-down DIB it stays off, so those cases compare GDI+ with itself.
      std::unique_ptr<CSWGdiplusSurface> surface = canvas == &direct
                                                       ? std::make_unique<CSWGdiplusSurface>(&g, canvas->dc)
                                                       : std::make_unique<CSWGdiplusSurface>(&g);
      EXPECT_EQ(surface->DirectPixels(), canvas == &direct && c.bottomUp) << c.name;
      Rect r = c.rect;
      skin->Draw(*surface, r, c.state, c.opacity);
      EXPECT_EQ(surface->LastStatus(), Gdiplus::Ok) << c.name;
    }
    EXPECT_EQ(FirstDifference(direct, gdiplus), "") << c.name;
  }
}

// A translucent image drawn one to one into a prepared cell (a whole image,
// the corners of a frame) gives the pixels GDI+ gives drawing it itself.
TEST(DirectPixels, PreparedCopySameAsGdiplus) {
  const char* kinds[] = {"imgsrc='106'", "imgsrc='106' rendertype='9cell' 9CellParams='10,10,10,10,10,10,10,10'"};
  CSWComposeCache& cache = CSWComposeCache::Instance();
  for (const char* attrs : kinds) {
    auto skin = LoadSkin(attrs);
    DibCanvas prepared, drawn;
    for (DibCanvas* canvas : {&prepared, &drawn}) {
      // Cleared before each canvas and enabled only for prepared, so one draw goes through the
      // cache and the other never does.
      cache.Clear();
      cache.SetEnabled(canvas == &prepared);
      Gdiplus::Graphics g(canvas->dc);
      CSWGdiplusSurface surface(&g);
      Rect r(7, 5, 60, 50);
      skin->Draw(surface, r, 0, 1.0f);
      EXPECT_EQ(surface.LastStatus(), Gdiplus::Ok) << attrs;
    }
    // Restored for later tests, since the cache is shared.
    cache.SetEnabled(true);
    EXPECT_EQ(FirstDifference(prepared, drawn), "") << attrs;
  }
}

// Anything but a plain 32-bit DIB in pixel mapping is drawn through GDI+.
TEST(DirectPixels, OtherTargetsFallBack) {
  {
    // A 24-bit DIB, a top-down DIB, a moved viewport origin, and a Graphics on a bitmap without a
    // DC must each turn direct pixels off.
    DibCanvas rgb24(true, 24);
    Gdiplus::Graphics g(rgb24.dc);
    EXPECT_FALSE(CSWGdiplusSurface(&g, rgb24.dc).DirectPixels());
  }
  {
    DibCanvas topDown(false);
    Gdiplus::Graphics g(topDown.dc);
    EXPECT_FALSE(CSWGdiplusSurface(&g, topDown.dc).DirectPixels());
  }
  {
    DibCanvas moved;
    // A 5,5 viewport origin means logical coordinates no longer map one to one onto DIB pixels.
    SetViewportOrgEx(moved.dc, 5, 5, nullptr);
    Gdiplus::Graphics g(moved.dc);
    EXPECT_FALSE(CSWGdiplusSurface(&g, moved.dc).DirectPixels());
  }
  Gdiplus::Bitmap bitmap(kW, kH, PixelFormat32bppPARGB);
  Gdiplus::Graphics none(&bitmap);
  EXPECT_FALSE(CSWGdiplusSurface(&none, nullptr).DirectPixels());
}

// Clearing the dirty rectangle zeroes it, and only it, on both paths.
TEST(DirectPixels, ClearRect) {
  DibCanvas dib;
  Gdiplus::Graphics g(dib.dc);
  CSWGdiplusSurface direct(&g, dib.dc);
  ASSERT_TRUE(direct.DirectPixels());
  // The rect 80,10,30,5 reaches x 110, past the 90-pixel width. It is cut to columns 80..89 and
  // rows 10..14, so 85 and 89 on row 12 become 0 while column 79 and row 15 keep the pattern.
  direct.ClearRect(Rect(80, 10, 30, 5));
  EXPECT_EQ(dib.Row(12)[85], 0u);
  EXPECT_EQ(dib.Row(12)[89], 0u);
  EXPECT_NE(dib.Row(12)[79], 0u);
  EXPECT_NE(dib.Row(15)[85], 0u);

  Gdiplus::Bitmap bitmap(kW, kH, PixelFormat32bppPARGB);
  Gdiplus::Graphics bg(&bitmap);
  // An opaque fill lets the pixel outside the cleared rect be checked for its exact value.
  bg.Clear(Gdiplus::Color(0xFF102030));
  CSWGdiplusSurface plain(&bg);
  plain.ClearRect(Rect(80, 10, 30, 5));
  Gdiplus::Color in, out;
  bitmap.GetPixel(85, 12, &in);
  bitmap.GetPixel(79, 12, &out);
  EXPECT_EQ(in.GetValue(), 0u);
  EXPECT_EQ(out.GetValue(), 0xFF102030u);
}

// What was read of the clip is read again once it changes through the
// surface: draws before, inside and after a narrower clip, and after the
// repaint region ends, land where GDI+ puts them.
TEST(DirectPixels, ClipChangesThroughTheSurface) {
  auto bar = LoadSkin("imgsrc='101' rendertype='3cell' 3CellHeadWidth='5' 3CellTailWidth='5'");
  DibCanvas direct, gdiplus, untouched;
  for (DibCanvas* canvas : {&direct, &gdiplus}) {
    Gdiplus::Graphics g(canvas->dc);
    std::unique_ptr<CSWGdiplusSurface> surface = canvas == &direct ? std::make_unique<CSWGdiplusSurface>(&g, canvas->dc)
                                                                   : std::make_unique<CSWGdiplusSurface>(&g);
    auto draw = [&](int y) {
      Rect r(1, y, 88, 8);
      bar->Draw(*surface, r, 0, 1.0f);
    };
    // The repaint region is 0,0,60,40 and the push narrows it to x 20..39. Draws at y 2, 12 and 22
    // are inside the region, the one at 12 is also inside the push, and the one at 45 comes after
    // EndRepaint and is unclipped.
    HRGN region = CreateRectRgn(0, 0, 60, 40);
    surface->BeginRepaint(region);
    DeleteObject(region);
    draw(2);
    surface->PushClip(Rect(20, 0, 20, kH));
    draw(12);
    surface->PopClip();
    draw(22);
    surface->EndRepaint();
    draw(45);
    EXPECT_EQ(surface->LastStatus(), Gdiplus::Ok);
  }
  EXPECT_EQ(FirstDifference(direct, gdiplus), "");
  // untouched is never drawn into and keeps the bare pattern. Row 14 changes only inside the push,
  // row 24 only left of x 60, and row 47 anywhere.
  EXPECT_NE(direct.Row(14)[30], untouched.Row(14)[30]);
  EXPECT_EQ(direct.Row(14)[10], untouched.Row(14)[10]);
  EXPECT_NE(direct.Row(24)[10], untouched.Row(24)[10]);
  EXPECT_EQ(direct.Row(24)[70], untouched.Row(24)[70]);
  EXPECT_NE(direct.Row(47)[70], untouched.Row(47)[70]);
}
