/*
 * Checks CSWSkin drawing in three ways. Recorded geometry runs each skin through Draw onto a
 * CRecordSurface under a chosen DPI factor and compares the final dst<-src rectangles. Real pixels
 * are drawn onto a PixelCanvas and read back at points inside the head, middle, tail, corners or
 * centre. The image cache's behaviour is also tested: it decodes lazily, keys entries by id only,
 * and lets a decode hook force failures or count decodes, while another thread's request proves
 * that nothing is left waiting. GIF frame stepping and CSWStyle text formats per state are checked
 * at the end.
 */
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <atomic>
#include <climits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/resource.h"

#include "skinui/dpiscale.h"
#include "skinui/imagecache.h"
#include "skinui/resdoc.h"
#include "skinui/swskin.h"
#include "skinui/swstyle.h"
#include "skinui/recordsurface.h"
#include "skinui/skinfixture.h"

using Gdiplus::Rect;

namespace {

using DpiGuard = skintest::CDpiScope;

using skintest::PixelCanvas;

// Builds a skin from attribute text written with single quotes.
std::unique_ptr<CSWSkin> MakeSkin(const std::string& attrs) { return skintest::LoadSkin(attrs); }

// Builds the expected Finals list, so V({}) means that nothing reaches the top surface.
std::vector<std::string> V(std::initializer_list<const char*> l) {
  return std::vector<std::string>(l.begin(), l.end());
}

// Opaque pure colours used in the test images, compared exactly against canvas pixels.
const Gdiplus::ARGB kRed = 0xFFFF0000, kLime = 0xFF00FF00, kBlue = 0xFF0000FF;

}  // namespace

// Each row gives a DPI percent, the skin attributes, a destination rect, a state, the expected
// final draws and, for the single rule, the rect that Draw writes back. Cell draws onto the top
// surface come from a scratch copy, which is why their src starts at 0,0 whatever the state. Image
// 100 is 104x22 with four 26x22 cells. A 20x30 rect shrinks the width but never stretches the
// height past 22. Image 102 is 160x160, and at 125 it becomes 200.
TEST(SkinGeometry, RenderRules) {
  struct Case {
    const char* name;
    int percent;
    const char* attrs;
    Rect dst;
    int state;
    std::vector<std::string> finals;
    Rect reported;  // single rule only
  } cases[] = {
      {"state cell",
       100,
       "imgsrc='100' statecount='4'",
       {3, 4, 26, 22},
       2,
       V({"3,4,26,22<-0,0,26,22"}),
       {3, 4, 26, 22}},
      {"zero rect keeps natural size",
       100,
       "imgsrc='100' statecount='4'",
       {0, 0, 0, 0},
       0,
       V({"0,0,26,22<-0,0,26,22"}),
       {0, 0, 26, 22}},
      {"squeezed, never enlarged",
       100,
       "imgsrc='100' statecount='4'",
       {0, 0, 20, 30},
       0,
       V({"0,0,20,22<-0,0,26,22"}),
       {0, 0, 20, 22}},
      {"single 125", 125, "imgsrc='102'", {0, 0, 200, 200}, 0, V({"0,0,200,200<-0,0,160,160"}), {0, 0, 200, 200}},
      {"single 125 zero rect", 125, "imgsrc='102'", {0, 0, 0, 0}, 0, V({"0,0,200,200<-0,0,160,160"}), {0, 0, 200, 200}},
      {"negative width not drawn", 100, "imgsrc='100' statecount='4'", {0, 0, -5, 10}, 0, V({}), {0, 0, -5, 10}},
      {"tile",
       100,
       "imgsrc='100' statecount='4' rendertype='tile'",
       {0, 0, 50, 30},
       1,
       V({"0,0,50,30<-26,0,26,22"}),
       {}},
      {"3cell 100",
       100,
       "imgsrc='101' rendertype='3cell' 3CellHeadWidth='5' 3CellTailWidth='5'",
       {0, 0, 499, 8},
       0,
       V({"5,0,489,8<-0,0,489,8", "0,0,5,8<-0,0,5,8", "493,0,6,8<-15,0,5,8"}),
       {}},
      {"3cell 125",
       125,
       "imgsrc='101' rendertype='3cell' 3CellHeadWidth='5' 3CellTailWidth='5'",
       {0, 0, 499, 8},
       0,
       V({"6,0,486,10<-0,0,486,10", "0,0,6,10<-0,0,5,8", "492,0,7,10<-15,0,5,8"}),
       {}},
      {"3cell too narrow",
       100,
       "imgsrc='101' rendertype='3cell' 3CellHeadWidth='5' 3CellTailWidth='5'",
       {0, 0, 9, 8},
       0,
       V({}),
       {}},
      {"3cell 125 middle would be negative",
       125,
       "imgsrc='101' rendertype='3cell' 3CellHeadWidth='5' 3CellTailWidth='5'",
       {0, 0, 10, 8},
       0,
       V({"0,0,6,10<-0,0,5,8", "3,0,7,10<-15,0,5,8"}),
       {}},
      {"3cell vertical",
       100,
       "imgsrc='104' rendertype='3cell' horizonal='false' 3CellHeadWidth='5' 3CellTailWidth='5'",
       {0, 0, 8, 100},
       0,
       V({"0,5,8,90<-0,0,8,90", "0,0,8,5<-0,0,8,5", "0,94,8,6<-0,15,8,5"}),
       {}},
      {"3cell vertical 125",
       125,
       "imgsrc='104' rendertype='3cell' horizonal='false' 3CellHeadWidth='5' 3CellTailWidth='5'",
       {0, 0, 8, 100},
       0,
       V({"0,6,10,87<-0,0,10,87", "0,0,10,6<-0,0,8,5", "0,93,10,7<-0,15,8,5"}),
       {}},
      {"9cell 100",
       100,
       "imgsrc='103' rendertype='9cell' 9CellParams='10,10,10,10,10,10,10,10'",
       {0, 0, 531, 356},
       0,
       V({"10,0,511,10<-0,0,511,10", "0,0,10,10<-0,0,10,10", "521,0,10,10<-20,0,10,10", "10,346,511,10<-0,0,511,10",
          "0,346,10,10<-0,20,10,10", "521,346,10,10<-20,20,10,10", "0,10,10,336<-0,0,10,336",
          "521,10,10,336<-0,0,10,336", "10,10,511,336<-0,0,511,336"}),
       {}},
      {"9cell 125",
       125,
       "imgsrc='103' rendertype='9cell' 9CellParams='10,10,10,10,10,10,10,10'",
       {0, 0, 531, 356},
       0,
       V({"13,0,505,13<-0,0,505,13", "0,0,13,13<-0,0,10,10", "518,0,13,13<-20,0,10,10", "13,343,505,13<-0,0,505,13",
          "0,343,13,13<-0,20,10,10", "518,343,13,13<-20,20,10,10", "0,13,13,330<-0,0,13,330",
          "518,13,13,330<-0,0,13,330", "13,13,505,330<-0,0,505,330"}),
       {}},
      {"9cell smaller than its fixed parts",
       100,
       "imgsrc='103' rendertype='9cell' 9CellParams='10,10,10,10,10,10,10,10'",
       {0, 0, 15, 15},
       0,
       V({"0,0,10,10<-0,0,10,10", "5,0,10,10<-20,0,10,10", "0,5,10,10<-0,20,10,10", "5,5,10,10<-20,20,10,10"}),
       {}},
      {"9cell smaller 125",
       125,
       "imgsrc='103' rendertype='9cell' 9CellParams='10,10,10,10,10,10,10,10'",
       {0, 0, 20, 20},
       0,
       V({"0,0,13,13<-0,0,10,10", "7,0,13,13<-20,0,10,10", "0,7,13,13<-0,20,10,10", "7,7,13,13<-20,20,10,10"}),
       {}},
      {"9cell uneven edges",
       100,
       "imgsrc='103' rendertype='9cell' 9CellParams='10,10,10,10,10,10,4,8'",
       {0, 0, 100, 50},
       0,
       V({"10,0,80,10<-0,0,80,10", "0,0,10,10<-0,0,10,10", "90,0,10,10<-20,0,10,10", "10,40,80,10<-0,0,80,10",
          "0,40,10,10<-0,20,10,10", "90,40,10,10<-20,20,10,10", "0,10,4,30<-0,0,4,30", "92,10,8,30<-0,0,8,30",
          "4,10,88,30<-0,0,88,30"}),
       {}},
      {"statecount 0 is one cell",
       100,
       "imgsrc='100' statecount='0'",
       {0, 0, 0, 0},
       3,
       V({"0,0,104,22<-0,0,104,22"}),
       {0, 0, 104, 22}},
      {"statecount not a number",
       100,
       "imgsrc='100' statecount='x'",
       {0, 0, 0, 0},
       0,
       V({"0,0,104,22<-0,0,104,22"}),
       {0, 0, 104, 22}},
      {"negative statecount",
       100,
       "imgsrc='100' statecount='-4'",
       {0, 0, 0, 0},
       0,
       V({"0,0,104,22<-0,0,104,22"}),
       {0, 0, 104, 22}},
  };
  // The guard sets the row's factor for the whole case and restores 100 when the loop body ends.
  for (const Case& c : cases) {
    DpiGuard g(c.percent);
    auto skin = MakeSkin(c.attrs);
    ASSERT_NE(skin->Image(), nullptr) << c.name;
    CRecordSurface surface;
    Rect rect = c.dst;
    skin->Draw(surface, rect, c.state, 1.0f);
    EXPECT_EQ(surface.Finals(), c.finals) << c.name;
    // Only the single rule writes its drawn size back into rect, so only those rows compare it.
    if (skin->rendertype == CSWSkin::kSingle) {
      EXPECT_EQ(Str(rect), Str(c.reported)) << c.name;
    }
    // No recorded op may have an empty or negative size, which is how the negative-width row shows
    // that nothing at all is drawn.
    for (const DrawOp& op : surface.Ops()) {
      EXPECT_GT(op.dst.Width, 0) << c.name;
      EXPECT_GT(op.dst.Height, 0) << c.name;
    }
  }
}

// A state picks the cell at x = state*26, e.g. state 3 gives 78. A state at or beyond statecount,
// or a negative one, falls back to cell 0.
TEST(SkinGeometry, StateCellsAndFills) {
  auto skin = MakeSkin("imgsrc='100' statecount='4'");
  struct {
    int state;
    const char* cell;
  } cases[] = {{0, "0,0,26,22"}, {2, "52,0,26,22"}, {3, "78,0,26,22"},
               {4, "0,0,26,22"}, {7, "0,0,26,22"},  {-3, "0,0,26,22"}};
  for (const auto& c : cases) {
    CRecordSurface surface;
    Rect rect(0, 0, 26, 22);
    skin->Draw(surface, rect, c.state, 0.5f);
    ASSERT_EQ(surface.Ops().size(), 2u);
    // The cell is copied into a scratch surface with the opacity, then drawn flipped-wrap at full opacity.
    const DrawOp& fill = surface.Ops()[0];
    // The first op copies the cell into scratch surface 1 and carries the 0.5 opacity, so the
    // second op, onto the top surface, only places it.
    EXPECT_EQ(fill.target, 1);
    EXPECT_EQ(Str(fill.src), c.cell) << c.state;
    EXPECT_FLOAT_EQ(fill.opacity, 0.5f);
    EXPECT_EQ(surface.Ops()[1].wrap, SWWrap::FlipXY);
  }
  SIZE size = skin->GetStateSize();
  EXPECT_EQ(size.cx, 26);
  EXPECT_EQ(size.cy, 22);
  // A skin with no image reports size 0, returns false from GetStateRect without touching the
  // rect, and records no draw.
  CSWSkin empty;
  EXPECT_EQ(empty.GetStateSize().cx, 0);
  Rect untouched(1, 2, 3, 4);
  EXPECT_FALSE(empty.GetStateRect(0, &untouched));
  EXPECT_EQ(Str(untouched), "1,2,3,4");
  CRecordSurface surface;
  empty.Draw(surface, untouched, 0, 1.0f);
  EXPECT_TRUE(surface.Ops().empty());
}

// At 125, image 105 has a variant 13 pixels wide instead of 10, and its head and tail widths are
// scaled on load: 4*1.25 = 5. A single skin built from it reports 13x13, so its pixels are not
// scaled again.
TEST(SkinImage, DpiVariantIsUsedAndScalesCellParameters) {
  {
    DpiGuard g(125);
    auto skin = MakeSkin("imgsrc='105' rendertype='3cell' 3CellHeadWidth='4' 3CellTailWidth='4'");
    ASSERT_NE(skin->Image(), nullptr);
    EXPECT_TRUE(skin->DpiVariant);
    EXPECT_EQ(skin->Image()->GetWidth(), 13u);
    EXPECT_EQ(skin->HeadWidth3Cell, 5);
    EXPECT_EQ(skin->TailWidth3Cell, 5);
    // Device-sized pixels: drawn at their own size.
    auto single = MakeSkin("imgsrc='105'");
    CRecordSurface surface;
    Rect rect(0, 0, 0, 0);
    single->Draw(surface, rect, 0, 1.0f);
    EXPECT_EQ(Str(rect), "0,0,13,13");
  }
  {
    // At 150 the plain 10-pixel image is kept and the cell widths stay at 4, since scaling happens
    // only while drawing.
    DpiGuard g(150);  // no 150 variant: the plain image, scaled while drawing
    auto skin = MakeSkin("imgsrc='105' rendertype='3cell' 3CellHeadWidth='4' 3CellTailWidth='4'");
    EXPECT_FALSE(skin->DpiVariant);
    EXPECT_EQ(skin->Image()->GetWidth(), 10u);
    EXPECT_EQ(skin->HeadWidth3Cell, 4);
  }
}

// A skin decodes its image when it is first drawn: Load only finds the
// resource, and an image that is missing or does not decode draws nothing.
TEST(SkinImage, FailedDecodeOrMissingResourceIsNoImage) {
  const struct {
    const char* xml;
    bool loads;
  } cases[] = {
      {"<skin imgsrc='111'/>", true}, {"<skin imgsrc='4242'/>", false}, {"<skin imgsrc='111' type='GIF'/>", false}};
  for (const auto& c : cases) {
    boost::property_tree::ptree tree;
    ASSERT_TRUE(ParseXmlDocument(c.xml, &tree));
    CSWSkin skin;
    EXPECT_EQ(skin.Load(tree.get_child("skin.<xmlattr>")), c.loads) << c.xml;
    // Load only looks up the resource; the image is resolved during the first Draw.
    EXPECT_FALSE(skin.ImageResolved()) << c.xml;
    CRecordSurface surface;
    Rect rect(0, 0, 20, 20);
    skin.Draw(surface, rect, 0, 1.0f);
    EXPECT_TRUE(surface.Ops().empty()) << c.xml;
    EXPECT_TRUE(skin.ImageResolved()) << c.xml;
    EXPECT_EQ(skin.Image(), nullptr) << c.xml;
    EXPECT_EQ(skin.GetStateSize().cx, 0) << c.xml;
  }
  // The cache itself returns nothing for both ids.
  EXPECT_EQ(GetSkinImage(L"PNG", 111), nullptr);
  EXPECT_EQ(GetSkinImage(L"PNG", 4242), nullptr);
  boost::property_tree::ptree tree;
  // imgsrc 0 is accepted by Load.
  ASSERT_TRUE(ParseXmlDocument("<skin imgsrc='0'/>", &tree));
  CSWSkin none;
  EXPECT_TRUE(none.Load(tree.get_child("skin.<xmlattr>")));
  // The same id under two types is one cache entry.
  EXPECT_EQ(GetSkinImage(L"PNG", 100), GetSkinImage(L"GIF", 100));
}

namespace {

// The counter is atomic because the decode it counts runs on the helper thread.
std::atomic<int> g_decodes{0};
void CountDecode(uint32_t) { ++g_decodes; }
void FailDecodeWithBadAlloc(uint32_t) { throw std::bad_alloc(); }
void FailDecodeWithError(uint32_t) { throw std::runtime_error("decoder fault"); }
DWORD WINAPI RequestBrokenImage(LPVOID) {
  GetSkinImage(L"PNG", 111);
  return 0;
}

}  // namespace

// An exception while decoding is a failed decoding: nothing is cached, and a
// later request decodes again instead of waiting for ever.
TEST(SkinImage, ExceptionInDecodingLeavesNoImageMarkedAsDecoding) {
  // For each kind of exception, the failing hook makes the first request return nothing. A later
  // request on another thread must then finish within 10 seconds and decode exactly once, showing
  // that the failed attempt was neither cached nor left marked as in progress.
  for (auto fault : {&FailDecodeWithBadAlloc, &FailDecodeWithError}) {
    SetSkinImageDecodeHook(fault);
    EXPECT_EQ(GetSkinImage(L"PNG", 111), nullptr);
    SetSkinImageDecodeHook(&CountDecode);
    g_decodes = 0;
    // On a thread of its own, so that a request left waiting fails the test.
    HANDLE later = CreateThread(nullptr, 0, &RequestBrokenImage, nullptr, 0, nullptr);
    ASSERT_NE(later, nullptr);
    const DWORD waited = WaitForSingleObject(later, 10000);
    if (waited == WAIT_OBJECT_0) CloseHandle(later);  // else left waiting: the test fails
    // The hook is removed before the ASSERT, so a failure here does not leave the counting hook in
    // place for later tests.
    SetSkinImageDecodeHook(nullptr);
    ASSERT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_EQ(g_decodes, 1);
  }
}

namespace {

// Premultiplied pixels of an image, row by row; empty when they cannot be read.
std::vector<uint32_t> PargbOf(Gdiplus::Bitmap* bitmap) {
  Gdiplus::Rect all(0, 0, static_cast<INT>(bitmap->GetWidth()), static_cast<INT>(bitmap->GetHeight()));
  Gdiplus::BitmapData data = {};
  std::vector<uint32_t> out;
  // Reading as premultiplied ARGB makes every fully clear pixel 0, whatever colour bytes it
  // stored, so the two decodes compare only visible content.
  if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) != Gdiplus::Ok) return out;
  for (UINT y = 0; y < data.Height; ++y) {
    // Rows are stepped by Stride, not Width*4, because the locked buffer may pad each row.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) +
                                                        static_cast<ptrdiff_t>(y) * data.Stride);
    out.insert(out.end(), row, row + data.Width);
  }
  bitmap->UnlockBits(&data);
  return out;
}

}  // namespace

// Each of the three PNGs is compared, pixel for pixel, between the cached bitmap and a fresh GDI+
// decode of the same resource bytes.
TEST(SkinImage, StillPngsKeepTheirPixelsInEveryForm) {
  // Translucent RGBA, plain RGB and a palette with clear pixels, as the art
  // comes: what the cache keeps is what GDI+ itself decodes from them.
  for (uint32_t id : {106u, 108u, 109u}) {
    auto* kept = static_cast<Gdiplus::Bitmap*>(GetSkinImage(L"PNG", id));
    ASSERT_NE(kept, nullptr) << id;
    EXPECT_EQ(kept->GetType(), Gdiplus::ImageTypeBitmap) << id;
    std::string bytes;
    ASSERT_TRUE(LoadResourceData(id, L"PNG", &bytes)) << id;
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    ASSERT_NE(stream, nullptr);
    std::unique_ptr<Gdiplus::Bitmap> plain(Gdiplus::Bitmap::FromStream(stream));
    stream->Release();
    ASSERT_TRUE(plain && plain->GetLastStatus() == Gdiplus::Ok) << id;
    ASSERT_EQ(kept->GetWidth(), plain->GetWidth()) << id;
    ASSERT_EQ(kept->GetHeight(), plain->GetHeight()) << id;
    const std::vector<uint32_t> a = PargbOf(kept), b = PargbOf(plain.get());
    ASSERT_FALSE(a.empty()) << id;
    ASSERT_EQ(a.size(), b.size()) << id;
    size_t differ = 0;
    for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
    // On a mismatch, the first pixel of each decode is printed in hex.
    EXPECT_EQ(differ, 0u) << id << ": first pixels " << std::hex << a[0] << " " << b[0];
  }
}

// rc_anim has three frames. After the first NextFrame, frame 1 draws lime with a delay of 100;
// after the second, frame 2 draws blue with 200; the third wraps to frame 0, which draws red with
// 100.
TEST(SkinImage, GifFramesAndDelays) {
  ASSERT_TRUE(LoadSkins());
  CSWSkin* anim = FindSkin("rc_anim");
  ASSERT_NE(anim, nullptr);
  ASSERT_NE(anim->Image(), nullptr);
  ASSERT_EQ(anim->Frames(), 3u);
  ASSERT_EQ(anim->FrameDelays.size(), 3u);
  EXPECT_EQ(anim->FrameDelay, 100);
  PixelCanvas canvas(8, 8);
  const Gdiplus::ARGB colours[] = {kLime, kBlue, kRed};
  const int delays[] = {100, 200, 100};
  for (int i = 0; i < 3; ++i) {
    anim->NextFrame();
    EXPECT_EQ(anim->CurrentFrame, static_cast<uint32_t>((i + 1) % 3));
    EXPECT_EQ(anim->FrameDelay, delays[i]);
    Rect rect(0, 0, 8, 8);
    anim->Draw(canvas.surface, rect, 0, 1.0f);
    EXPECT_EQ(canvas.At(4, 4), colours[i]) << i;
  }
  anim->NextFrame();
  // ResetAnimation returns to frame 0 from frame 1.
  anim->ResetAnimation();
  EXPECT_EQ(anim->CurrentFrame, 0u);
}

TEST(SkinImage, FrameDelayRule) {
  std::vector<uint32_t> d = {5, 0, 20, 0xFFFFFFFFu};
  // 20 comes out as 200, but 5 and 0 both come out as 100, not 50 and 0. The largest value
  // saturates at INT32_MAX, and a missing entry or an empty list gives 100.
  EXPECT_EQ(FrameDelayMs(d, 0), 100);
  EXPECT_EQ(FrameDelayMs(d, 1), 100);
  EXPECT_EQ(FrameDelayMs(d, 2), 200);
  EXPECT_EQ(FrameDelayMs(d, 3), INT32_MAX);
  EXPECT_EQ(FrameDelayMs(d, 4), 100);  // no entry for the frame
  EXPECT_EQ(FrameDelayMs({}, 0), 100);
}

// The destination starts at 10,10, so 23,21 is the centre of the 26x22 cell, and state 2 is blue.
// At half opacity, alpha lands within 2 of 128.
TEST(SkinPixels, CellsLandWhereTheRulesSay) {
  PixelCanvas canvas(120, 80);
  auto cells = MakeSkin("imgsrc='100' statecount='4'");
  Rect r(10, 10, 26, 22);
  cells->Draw(canvas.surface, r, 2, 1.0f);
  EXPECT_EQ(canvas.At(23, 21), kBlue);
  EXPECT_EQ(canvas.At(40, 21), 0u);  // outside: untouched
  Rect half(50, 10, 26, 22);
  cells->Draw(canvas.surface, half, 0, 0.5f);
  EXPECT_NEAR(static_cast<int>(canvas.At(63, 21) >> 24), 128, 2);

  // The bar's head is red, its middle lime and its tail blue.
  PixelCanvas bar(100, 8);
  auto three = MakeSkin("imgsrc='101' rendertype='3cell' 3CellHeadWidth='5' 3CellTailWidth='5'");
  Rect br(0, 0, 100, 8);
  three->Draw(bar.surface, br, 0, 1.0f);
  EXPECT_EQ(bar.At(2, 4), kRed);
  EXPECT_EQ(bar.At(50, 4), kLime);
  EXPECT_EQ(bar.At(97, 4), kBlue);

  // In the 60x60 frame, the corners are red, the edges lime and the centre blue.
  PixelCanvas frame(60, 60);
  auto nine = MakeSkin("imgsrc='103' rendertype='9cell' 9CellParams='10,10,10,10,10,10,10,10'");
  Rect fr(0, 0, 60, 60);
  nine->Draw(frame.surface, fr, 0, 1.0f);
  EXPECT_EQ(frame.At(4, 4), kRed);
  EXPECT_EQ(frame.At(30, 4), kLime);
  EXPECT_EQ(frame.At(4, 30), kLime);
  EXPECT_EQ(frame.At(30, 30), kBlue);
  EXPECT_EQ(frame.At(55, 30), kLime);
  EXPECT_EQ(frame.At(55, 55), kRed);
  EXPECT_EQ(frame.surface.LastStatus(), Gdiplus::Ok);
  // A clear centre leaves what lies below it as it was.
  PixelCanvas over(60, 60);
  over.surface.FillRect(Rect(0, 0, 60, 60), 0xFF808080);
  auto hollow = MakeSkin("imgsrc='107' rendertype='9cell' 9CellParams='10,10,10,10,10,10,10,10'");
  Rect hr(0, 0, 60, 60);
  hollow->Draw(over.surface, hr, 0, 1.0f);
  EXPECT_EQ(over.At(30, 30), 0xFF808080u);
  EXPECT_EQ(over.At(30, 4), kLime);
  EXPECT_EQ(over.At(55, 55), kRed);
  // A repaint clip cuts the tiled pieces to the dirty area with the same pixels.
  PixelCanvas dirty(60, 60);
  // The clip spans x 22 to 52 and y 2 to 32: points inside it match the unclipped frame, and 4,4
  // lies outside it, so it stays 0.
  dirty.graphics.SetClip(Gdiplus::Rect(22, 2, 30, 30));
  Rect dr(0, 0, 60, 60);
  nine->Draw(dirty.surface, dr, 0, 1.0f);
  for (int xy : {25, 30, 45}) EXPECT_EQ(dirty.At(xy, 28), frame.At(xy, 28)) << xy;
  EXPECT_EQ(dirty.At(30, 4), kLime);
  EXPECT_EQ(dirty.At(4, 4), 0u);
}

// A bar drawn at any width is whole: no column between head, middle and tail
// is left thin, whether the middle is stretched a little or a lot.
TEST(SkinPixels, ThreeCellLeavesNoSeam) {
  auto three = MakeSkin("imgsrc='101' rendertype='3cell' 3CellHeadWidth='5' 3CellTailWidth='5'");
  // Widths run from 10, where head and tail meet with no middle, up to 499.
  for (int width : {10, 11, 12, 16, 29, 100, 499}) {
    PixelCanvas bar(width + 4, 8);
    Rect br(2, 0, width, 8);
    three->Draw(bar.surface, br, 0, 1.0f);
    // The outermost column may be soft: the tail is drawn a pixel wider than its source.
    for (int x = 2; x < width + 1; ++x) EXPECT_EQ(bar.At(x, 4) >> 24, 0xFFu) << "width " << width << ", column " << x;
    // Column 6 lies inside the 5-wide head starting at 2, and 2+width-5 lies inside the tail; the
    // columns just outside the rect must stay clear.
    EXPECT_EQ(bar.At(2 + 4, 4), kRed) << width;
    EXPECT_EQ(bar.At(2 + width - 5, 4), kBlue) << width;
    EXPECT_EQ(bar.At(1, 4), 0u) << width;
    EXPECT_EQ(bar.At(width + 2, 4), 0u) << width;
  }
}

TEST(StyleText, StatesColoursAndFormat) {
  ASSERT_TRUE(LoadStylesXml(
      "<styles><style id='t_txt' FontSize='14' FontStyle='1' HoverFontStyle='4' HAlign='middle' VAlign='middle'"
      " NormalTextColor='0xFE000001' HoverTextColor='0xFE000002' PushTextColor='0xFE000003'"
      " DisableTextColor='0xFE000004'/></styles>"));
  CSWStyle* style = FindStyle("t_txt");
  ASSERT_NE(style, nullptr);
  struct {
    int state;
    uint32_t color;
    int fontStyle;
  } cases[] = {{0, 0xFE000001, 1}, {1, 0xFE000002, 5}, {2, 0xFE000003, 5}, {3, 0xFE000001, 5}, {4, 0xFE000004, 1}};
  for (const auto& c : cases) {
    CRecordSurface surface;
    // The text holds an embedded NUL at index 2, and only the part before it, "ab", is drawn.
    style->DrawText(surface, Rect(1, 2, 300, 20), std::wstring(L"ab\0cd", 5), c.state);
    ASSERT_EQ(surface.Ops().size(), 1u);
    const DrawOp& op = surface.Ops()[0];
    EXPECT_EQ(op.text, L"ab");
    EXPECT_EQ(op.format.color, c.color) << c.state;
    EXPECT_EQ(op.format.fontStyle, c.fontStyle) << c.state;
    // HAlign and VAlign "middle" both give 1.
    EXPECT_EQ(op.format.hAlign, 1);
    EXPECT_EQ(op.format.vAlign, 1);
    EXPECT_FLOAT_EQ(op.format.size, 14.0f);
    EXPECT_EQ(Str(op.dst), "1,2,300,20");
  }
  DpiGuard g(125);
  // 14*1.25 = 17.5, which rounds up to 18.
  EXPECT_FLOAT_EQ(style->FormatFor(0).size, 18.0f);  // 17.5 rounds up
  // Real text drawing runs without a GDI+ error (pixels of glyphs are not checked).
  PixelCanvas canvas(200, 30);
  // The string is far wider than the 40-pixel box, and only the GDI+ status is checked.
  style->DrawText(canvas.surface, Rect(0, 0, 40, 30), L"a text far too long for the box", 0);
  EXPECT_EQ(canvas.surface.LastStatus(), Gdiplus::Ok);
}
