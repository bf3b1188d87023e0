// The installer's pages over its real layout and images: skins decode their
// images only when first drawn, so each page, shown for the first time,
// must still draw every image it holds, at 100 and at 200 per cent.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skinui/resdoc.h"
#include "skinui/skinfixture.h"
#include "skinui/swcontainer.h"
#include "skinui/swlayout.h"
#include "skinui/swskin.h"
#include "skinui/swview.h"
#include "skinui/swwidgets.h"

namespace {

const int kPages[] = {1100, 1200, 1300, 1400};

struct SPaged {
  CSWView view;
  int width = 0, height = 0;
};

// Loads the skins anew (none decoded yet) and the main window's layout.
void LoadMainWindow(SPaged* out) {
  ASSERT_TRUE(LoadSkins());
  ASSERT_TRUE(LoadLayoutResource(500, out->view, [out](const boost::property_tree::ptree& attrs) {
    out->width = ScaleByDpi(attrs.get<int>("width"));
    out->height = ScaleByDpi(attrs.get<int>("height"));
  }));
  ASSERT_GT(out->width, 0);
}

void ShowOnly(CSWView& view, int page) {
  for (int p : kPages) FindControlById(view, p)->SetVisible(p == page);
}

// The page's premultiplied pixels, row by row.
std::vector<uint32_t> Paint(SPaged& w) {
  skintest::PixelCanvas canvas(w.width, w.height);
  w.view.Paint(canvas.surface, nullptr, false);
  std::vector<uint32_t> pixels(static_cast<size_t>(w.width) * w.height);
  Gdiplus::BitmapData data = {};
  data.Width = w.width;
  data.Height = w.height;
  data.Stride = w.width * 4;
  data.PixelFormat = PixelFormat32bppPARGB;
  data.Scan0 = pixels.data();
  Gdiplus::Rect all(0, 0, w.width, w.height);
  EXPECT_EQ(canvas.bitmap.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                                   PixelFormat32bppPARGB, &data),
            Gdiplus::Ok);
  canvas.bitmap.UnlockBits(&data);
  return pixels;
}

bool DiffersInside(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width, const RECT& r) {
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x)
      if (a[static_cast<size_t>(y) * width + x] != b[static_cast<size_t>(y) * width + x]) return true;
  return false;
}

void ShownLeaves(const CSWContainer& c, std::vector<CSWControlPtr>* out) {
  for (const CSWControlPtr& child : c.Children()) {
    if (!child->IsVisible()) continue;
    if (child->IsContainer())
      ShownLeaves(static_cast<const CSWContainer&>(*child), out);
    else
      out->push_back(child);
  }
}

// Each test loads the skins at its own DPI factor; the other tests find
// them loaded again at theirs afterwards.
class PagesTest : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override { LoadSkins(); }
};

// Each control with a skin draws: its image is there, and the page with the
// control hidden looks different where it stands.
TEST_P(PagesTest, FirstShownPageDrawsEveryImage) {
  skintest::CDpiScope dpi(GetParam());
  SPaged w;
  LoadMainWindow(&w);
  for (int page : kPages) {
    SCOPED_TRACE(page);
    ShowOnly(w.view, page);
    const std::vector<uint32_t> shown = Paint(w);
    std::vector<CSWControlPtr> leaves;
    ShownLeaves(static_cast<const CSWContainer&>(*FindControlById(w.view, page)), &leaves);
    int images = 0;
    for (const CSWControlPtr& c : leaves) {
      const bool bar = c->MatchTag("progressbar");
      if (!c->GetSkin() && !bar) continue;
      SCOPED_TRACE(c->GetId());
      if (!bar) EXPECT_NE(c->GetSkin()->Image(), nullptr);
      c->SetVisible(false);
      EXPECT_TRUE(DiffersInside(shown, Paint(w), w.width, c->GetRect()));
      c->SetVisible(true);
      ++images;
    }
    EXPECT_GE(images, 2);
  }
}

// The progress page's animation moves every frame and comes back to its
// first frame after the last.
TEST_P(PagesTest, AnimationAdvancesAndWraps) {
  skintest::CDpiScope dpi(GetParam());
  SPaged w;
  LoadMainWindow(&w);
  ShowOnly(w.view, 1200);
  CSWControlPtr gif;
  std::vector<CSWControlPtr> leaves;
  ShownLeaves(w.view, &leaves);
  for (const CSWControlPtr& c : leaves)
    if (c->MatchTag("gif")) gif = c;
  ASSERT_TRUE(gif);
  CSWSkin* skin = gif->GetSkin();
  ASSERT_NE(skin, nullptr);
  const uint32_t frames = skin->Frames();
  ASSERT_GT(frames, 1u);
  skin->ResetAnimation();
  const std::vector<uint32_t> first = Paint(w);
  std::vector<uint32_t> previous = first;
  for (uint32_t i = 1; i <= frames; ++i) {
    skin->NextFrame();
    EXPECT_EQ(skin->CurrentFrame, i % frames);
    const std::vector<uint32_t> now = Paint(w);
    if (i < frames)
      EXPECT_TRUE(DiffersInside(previous, now, w.width, gif->GetRect())) << i;
    else
      EXPECT_EQ(now, first);
    // Nothing outside the animation's rectangle moves.
    const RECT r = gif->GetRect();
    for (int y = 0; y < w.height; ++y)
      for (int x = 0; x < w.width; ++x) {
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) continue;
        const size_t at = static_cast<size_t>(y) * w.width + x;
        if (now[at] != first[at]) {
          ADD_FAILURE() << "frame " << i << " changed " << x << "," << y;
          y = w.height;
          break;
        }
      }
    previous = now;
  }
  skin->ResetAnimation();
}

INSTANTIATE_TEST_SUITE_P(Dpi, PagesTest, ::testing::Values(100, 200));

}  // namespace
