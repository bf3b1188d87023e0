/*
 * Checks that the process-wide CSWComposeCache of prepared skin cells never changes what is drawn.
 * Each case draws a skin once with the cache off, then twice with it on, and the three 90 by 60
 * canvases must match pixel for pixel. Further tests check that a draw fully outside the clip
 * prepares nothing, that a partial clip limits the copy, and that two skins on one GIF image show
 * whichever frame was selected last. Because the cache is shared, tests clear it or turn it off
 * with CacheOff, which turns it back on when its scope ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "skinui/composecache.h"
#include "skinui/dpiscale.h"
#include "skinui/resdoc.h"
#include "skinui/swskin.h"
#include "skinui/skinfixture.h"

using Gdiplus::Rect;

namespace {

using skintest::LoadSkin;

// The 90 by 60 size matches the bounds FirstDifference scans.
struct Canvas : skintest::PixelCanvas {
  Canvas() : PixelCanvas(90, 60) {}
};

// Every pixel of two canvases, as "x,y" of the first difference.
std::string FirstDifference(Canvas& a, Canvas& b) {
  // Scans row by row, so the answer is the top-most, then left-most, difference; an empty string
  // means the canvases are identical.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 90; ++x)
      if (a.At(x, y) != b.At(x, y)) return std::to_string(x) + "," + std::to_string(y);
  return "";
}

struct CacheOff {
  // The cache is re-enabled in the destructor so later draws in the same test use it again.
  CacheOff() { CSWComposeCache::Instance().SetEnabled(false); }
  ~CacheOff() { CSWComposeCache::Instance().SetEnabled(true); }
};

}  // namespace

// Drawing the same skin at changing sizes, states, opacities and scales, one
// after the other, gives the pixels of drawing each piece anew.
TEST(ComposeCache, PreparedCellsFollowSizeStateAndScale) {
  struct Case {
    const char* name;
    int percent;
    const char* attrs;
    Rect rect;
    int state;
    float opacity;
  } cases[] = {
      {"cell 0", 100, "imgsrc='100' statecount='4'", {3, 4, 26, 22}, 0, 1.0f},
      {"cell 2, same place", 100, "imgsrc='100' statecount='4'", {3, 4, 26, 22}, 2, 1.0f},
      {"squeezed", 100, "imgsrc='100' statecount='4'", {3, 4, 20, 30}, 2, 1.0f},
      {"half opacity", 100, "imgsrc='100' statecount='4'", {3, 4, 26, 22}, 2, 0.5f},
      {"bar", 100, "imgsrc='101' rendertype='3cell' 3CellHeadWidth='5' 3CellTailWidth='5'", {1, 2, 80, 8}, 0, 1.0f},
      {"bar wider",
       100,
       "imgsrc='101' rendertype='3cell' 3CellHeadWidth='5' 3CellTailWidth='5'",
       {1, 2, 88, 8},
       0,
       1.0f},
      {"bar 125", 125, "imgsrc='101' rendertype='3cell' 3CellHeadWidth='5' 3CellTailWidth='5'", {1, 2, 88, 8}, 0, 1.0f},
      {"frame", 100, "imgsrc='103' rendertype='9cell' 9CellParams='10,10,10,10,10,10,10,10'", {0, 0, 90, 60}, 0, 1.0f},
      {"frame 200",
       200,
       "imgsrc='103' rendertype='9cell' 9CellParams='10,10,10,10,10,10,10,10'",
       {0, 0, 90, 60},
       0,
       1.0f},
      {"frame moved",
       200,
       "imgsrc='103' rendertype='9cell' 9CellParams='10,10,10,10,10,10,10,10'",
       {5, 7, 90, 60},
       0,
       1.0f},
      {"same image, other rule",
       200,
       "imgsrc='103' rendertype='9cell' 9CellParams='5,5,5,5,5,5,5,5'",
       {5, 7, 90, 60},
       0,
       1.0f},
  };
  // The DPI scope wraps the load and all three draws, so the skin is loaded and drawn at that
  // scale.
  for (const Case& c : cases) {
    skintest::CDpiScope dpi(c.percent);
    auto skin = LoadSkin(c.attrs);
    Canvas direct, first, again;
    {
      CacheOff off;
      Rect r = c.rect;
      skin->Draw(direct.surface, r, c.state, c.opacity);
    }
    for (Canvas* canvas : {&first, &again}) {
      Rect r = c.rect;
      skin->Draw(canvas->surface, r, c.state, c.opacity);
      EXPECT_EQ(canvas->surface.LastStatus(), Gdiplus::Ok) << c.name;
    }
    EXPECT_EQ(FirstDifference(direct, first), "") << c.name;
    EXPECT_EQ(FirstDifference(direct, again), "") << c.name;
  }
  // Something was prepared over all the cases, which shows the cached path was actually taken.
  EXPECT_GT(CSWComposeCache::Instance().Count(), 0u);
}

// A repaint clip limits the copy; a cell outside it is neither drawn nor prepared.
TEST(ComposeCache, CopiesOnlyInsideTheClip) {
  auto frame = LoadSkin("imgsrc='103' rendertype='9cell' 9CellParams='10,10,10,10,10,10,10,10'");
  // Cleared so the count checked below reflects only the clipped draw.
  CSWComposeCache::Instance().Clear();
  Canvas outside;
  // The 0,0,5,5 clip is far from the frame at 40,30, sized 40 by 20, so nothing is drawn or
  // prepared.
  outside.graphics.SetClip(Rect(0, 0, 5, 5));
  Rect r(40, 30, 40, 20);
  frame->Draw(outside.surface, r, 0, 1.0f);
  EXPECT_EQ(CSWComposeCache::Instance().Count(), 0u);
  Canvas full, clipped;
  frame->Draw(full.surface, r, 0, 1.0f);
  // The pixel 50,40 lies inside the 45,35,10,10 clip and matches the full draw. 41,31 and 60,40
  // are on the frame but outside the clip, so they stay 0.
  clipped.graphics.SetClip(Rect(45, 35, 10, 10));
  frame->Draw(clipped.surface, r, 0, 1.0f);
  EXPECT_EQ(clipped.At(50, 40), full.At(50, 40));
  EXPECT_EQ(clipped.At(41, 31), 0u);
  EXPECT_EQ(clipped.At(60, 40), 0u);
}

// The frame shown is the one last selected on the shared image, whichever
// skin selected it.
TEST(ComposeCache, SharedGifFrame) {
  auto a = LoadSkin("imgsrc='110' type='GIF'");
  auto b = LoadSkin("imgsrc='110' type='GIF'");
  // Both skins hold the same image object, so a frame chosen through a is what b draws.
  ASSERT_EQ(a->Image(), b->Image());
  ASSERT_GT(a->Frames(), 1u);
  a->ResetAnimation();
  Canvas before, after;
  Rect r(0, 0, 8, 8);
  b->Draw(before.surface, r, 0, 1.0f);
  a->NextFrame();
  b->Draw(after.surface, r, 0, 1.0f);
  EXPECT_NE(before.At(4, 4), after.At(4, 4));
  // Reset again so the shared image is not left on another frame for later draws.
  a->ResetAnimation();
}
