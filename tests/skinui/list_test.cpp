/*
 * Tests the skinned scrollbar on its own and the list control that owns one: thumb geometry,
 * scrolling, painting, hit testing and repaint notifications. CFakeItems implements the item
 * source. It fills each item's rectangle with one color and records every draw and mouse call, so
 * tests compare the list's calls with expected strings. ListHost opens a window layout holding one
 * list in CTestHost and hands it a source. It then clears notifications and dirty rectangles, so
 * each test sees only what it causes itself. Scrollbar tests build a bare CSWScrollbar and set its
 * rectangle, track, content, page and position before reading results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "skinui/dpiscale.h"
#include "skinui/recordsurface.h"
#include "skinui/resdoc.h"
#include "skinui/skinfixture.h"
#include "skinui/swlist.h"
#include "skinui/swskin.h"
#include "skinui/testhost.h"

namespace {

// The default skins of the bar: a track cell of 8 x 20 and a thumb cell of
// 5 x 8, both tiled so that one draw shows the whole rectangle.
void RegisterBarSkins() {
  // ASSERT_TRUE in a void helper returns only from this helper; the caller keeps running even if
  // the skins failed to load.
  ASSERT_TRUE(
      LoadSkinsXml("<skins><skin id='scrollbg' imgsrc='104' rendertype='tile'/>"
                   "<skin id='scrollthumb' imgsrc='101' statecount='4' rendertype='tile'/></skins>"));
}

// Formats a RECT as its edges, left,top,right,bottom, to match the expected strings.
std::string R(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// One fill color for every item, so the pixel test can tell item rows from untouched ones.
const Gdiplus::ARGB kItemColor = 0xFF2050A0;

// Items of given heights; each is drawn as one fill of its rectangle and
// every call is written down.
class CFakeItems : public ISWItemSource {
 public:
  explicit CFakeItems(std::vector<int> h) : heights(std::move(h)) {}
  static std::shared_ptr<CFakeItems> Even(int count, int height) {
    return std::make_shared<CFakeItems>(std::vector<int>(count, height));
  }
  int GetItemCount() override { return static_cast<int>(heights.size()); }
  // Records the index with "h" when hot and "p" when pressed, e.g. "4h"; the list passes edges,
  // and the fill turns them into a width and height.
  void DrawItem(ISWSurface& surface, CSWStyle*, int index, int left, int top, int right, int bottom, bool hot,
                bool pressed) override {
    surface.FillRect(Gdiplus::Rect(left, top, right - left, bottom - top), kItemColor);
    drawn.push_back(std::to_string(index) + (hot ? "h" : "") + (pressed ? "p" : ""));
  }
  // Logs the message with item-relative coordinates and returns repaintAnswer; the hot/pressed
  // test sets it to 1 so the item asks for its own repaint.
  int OnItemMouse(UINT msg, int index, int x, int y) override {
    mouse.push_back(Call{msg, index, x, y});
    return repaintAnswer;
  }
  // Counts calls so a test can check that the list never makes them.
  int Reserved() override {
    ++reserved;
    return 0;
  }
  // Sum of all heights; Even(40, 25) gives 1000, four pages of the 250-pixel list.
  int GetTotalHeight() override {
    int t = 0;
    for (int h : heights) t += h;
    return t;
  }
  // Indexes heights directly, so the index must be below GetItemCount().
  int GetItemHeight(int index) override { return heights[index]; }

  struct Call {
    UINT msg;
    int index, x, y;
  };
  std::vector<int> heights;
  std::vector<std::string> drawn;
  std::vector<Call> mouse;
  int repaintAnswer = 0;
  int reserved = 0;
};

// A list at (100, 50)-(300, 300): a 250-pixel page; with the default skins
// its bar is the rightmost 8 pixels (292 .. 300).
const int kListId = 40;
// The same area as the layout's pos, which gives left, top, width and height: 100 + 200 = 300 and
// 50 + 250 = 300.
const RECT kListRect = {100, 50, 300, 300};
const char kListLayout[] =
    "<window width='600' height='400'><view pos='0,0,600,400'>"
    "<list id='40' pos='100,50,200,250'/>"
    "</view></window>";

// Registers skins before opening the layout, so the list's creation can find the bar's defaults.
// EXPECT rather than ASSERT keeps the constructor running, so a failed lookup leaves list null and
// the source is not set.
struct ListHost {
  explicit ListHost(std::shared_ptr<CFakeItems> items) : items(items) {
    RegisterBarSkins();
    EXPECT_TRUE(host.Open(kListLayout));
    list = std::dynamic_pointer_cast<CSWList>(host.Find(kListId));
    EXPECT_TRUE(list);
    // Handed over after creation: measured again on the spot.
    if (list && items) list->SetItemSource(items);
    // Drops what opening and SetItemSource reported, so Repaints() and DirtyRects() see only the
    // test's own actions.
    host.notifies.clear();
    host.view.DirtyRects().clear();
  }
  CSWScrollbar& Bar() { return list->Scrollbar(); }
  // The signed delta goes in the high word of wParam, and the WORD cast keeps -120 as its
  // two's-complement bits. The default point (150, 100) is inside the list, left of the bar. Each
  // wheel message must return 1, even when nothing can scroll.
  void Wheel(int delta, int x = 150, int y = 100) {
    EXPECT_EQ(host.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(x, y)), 1);
  }
  // Repaint notifications of a rectangle sent by the list, since the last call.
  std::vector<std::string> Repaints() {
    // Keeps only repaint notifications from the list, each as an edges string, and empties the
    // queue so the next call starts fresh.
    std::vector<std::string> out;
    for (const SWNotify& n : host.notifies)
      if (n.code == NotifyRepaint && n.idFrom == static_cast<uint32_t>(kListId))
        out.push_back(R(RECT{n.left, n.top, n.right, n.bottom}));
    host.notifies.clear();
    return out;
  }
  // True when any repaint since the last call covered the whole list rectangle; like Repaints(),
  // it consumes the notifications.
  bool RepaintedWhole() {
    std::vector<std::string> r = Repaints();
    return std::find(r.begin(), r.end(), R(kListRect)) != r.end();
  }

  CTestHost host;
  std::shared_ptr<CFakeItems> items;
  std::shared_ptr<CSWList> list;
};

// Overrides the DPI scale for one scope and restores 100 percent on exit, so later tests are not
// scaled.
struct DpiGuard {
  explicit DpiGuard(int percent) { OverrideDpiPercent(percent); }
  ~DpiGuard() { OverrideDpiPercent(100); }
};

}  // namespace

// The bar sits at 100,50-110,300 over a 250-pixel track. With content 1000 and page 250 the thumb
// is 250 * 250 / 1000 = 62.5, cut to 62. At the maximum position 750 it starts 750 * 0.25 = 187
// pixels down, at 237, and ends at 299.
TEST(Scrollbar, ThumbLayout) {
  RegisterBarSkins();
  // 160 x 160, and a skin whose image is missing.
  ASSERT_TRUE(LoadSkinsXml("<skins><skin id='t_tall' imgsrc='102' rendertype='tile'/><skin id='t_noimg'/></skins>"));
  struct {
    const char *bg, *thumb;
    int trackW, content, page, position;
    bool visible;
    const char* thumbRect;
    int positionAfter;
  } cases[] = {
      // Ratio 0.25: a 62-pixel thumb, 187 down at the end.
      {"", "", 10, 1000, 250, 750, true, "102,237,107,299", 750},
      {"scrollbg", "scrollthumb", 10, 1000, 250, 0, true, "102,50,107,112", 0},
      // The track cell's height is the shortest thumb.
      {"scrollbg", "scrollthumb", 10, 10000, 250, 0, true, "102,50,107,70", 0},
      {"", "", 10, 10000, 250, 0, true, "102,50,107,56", 0},
      {"t_noimg", "t_noimg", 10, 10000, 250, 0, true, "102,50,107,56", 0},
      {"t_tall", "", 10, 1000, 250, 0, true, "102,50,107,210", 0},
      // A thumb wider than the bar sticks out evenly on both sides.
      {"", "t_tall", 10, 1000, 250, 0, true, "25,50,185,112", 0},
      {"", "", 10, 1000, 250, 2000, true, "102,237,107,299", 750},
      {"", "", 10, 1000, 250, -10, true, "102,50,107,112", 0},
      // Content that fits, or a track without a width: hidden, position kept.
      {"", "", 10, 250, 250, 30, false, "0,0,0,0", 30},
      {"", "", 10, 0, 250, 30, false, "0,0,0,0", 30},
      {"", "", 0, 1000, 250, 30, false, "0,0,0,0", 30},
  };
  // A fresh bar per case, so no state carries over; an empty name leaves that skin attribute
  // unset.
  for (const auto& c : cases) {
    CSWScrollbar bar;
    if (*c.bg) bar.SetAttribute("scrollbg", c.bg);
    if (*c.thumb) bar.SetAttribute("scrollthumb", c.thumb);
    bar.SetRect(100, 50, 110, 300);
    // At content 10000 the thumb is 250 * 250 / 10000 = 6.25, cut to 6. A skin with an image
    // raises that minimum: 20 for the track cell, 160 for t_tall.
    bar.SetTrackRect(RECT{0, 0, c.trackW, 250});
    bar.SetContentSize(c.content);
    bar.SetPageSize(c.page);
    // The position is set after the sizes, so 2000 clamps to 1000 - 250 = 750 and -10 to 0; a
    // hidden bar keeps 30 as given.
    bar.SetPosition(c.position);
    EXPECT_EQ(bar.IsVisible(), c.visible) << c.content << "/" << c.position;
    EXPECT_EQ(R(bar.GetThumbRect()), c.thumbRect) << c.bg << c.thumb << c.content << "/" << c.position;
    EXPECT_EQ(bar.GetPosition(), c.positionAfter) << c.content << "/" << c.position;
  }
}

// Thumb pixels scale by content over track, 1000 / 250 = 4: a 10-pixel move scrolls 40 and 62
// scrolls 248. Content pixels move one for one. Both clamp to 0 .. 750, so 700 + 248 stops at 750.
TEST(Scrollbar, ScrollingByThumbAndContentPixels) {
  struct {
    bool thumb;  // else content pixels
    int from, d, to;
  } cases[] = {
      {true, 0, 10, 40},     {true, 40, -10, 0},  {true, 0, 62, 248},    {true, 700, 62, 750},
      {true, 0, -5, 0},      {true, 750, 5, 750}, {false, 0, 25, 25},    {false, 25, -25, 0},
      {false, 740, 25, 750}, {false, 0, -25, 0},  {false, 750, 25, 750},
  };
  for (const auto& c : cases) {
    CSWScrollbar bar;
    bar.SetRect(290, 50, 300, 300);
    bar.SetTrackRect(RECT{100, 50, 300, 300});
    bar.SetContentSize(1000);
    bar.SetPageSize(250);
    bar.SetPosition(c.from);
    if (c.thumb)
      bar.ScrollByThumb(c.d);
    else
      bar.ScrollByContent(c.d);
    EXPECT_EQ(bar.GetPosition(), c.to) << c.thumb << " " << c.from << "+" << c.d;
    // The thumb top follows the position at ratio 0.25: 248 gives 50 + 62 = 112.
    EXPECT_EQ(bar.GetThumbRect().top, 50 + static_cast<int>(c.to * 0.25f)) << c.from << "+" << c.d;
  }
}

TEST(Scrollbar, SkinsCursorAndAccessibility) {
  RegisterBarSkins();
  CSWScrollbar own;
  own.SetAttribute("scrollbg", "t_missing_skin");
  own.SetAttribute("scrollthumb", "scrollbg");
  LRESULT r = 0;
  own.ProcessMessage(nullptr, WM_CREATE, 0, 0, r);
  // An unknown id leaves none, which creation fills with the default.
  EXPECT_EQ(own.GetBackgroundSkin(), FindSkin("scrollbg"));
  EXPECT_EQ(own.GetThumbSkin(), FindSkin("scrollbg"));
  // A bare bar asks for no hand cursor, unlike the list in the creation test.
  EXPECT_FALSE(own.WantsHandCursor());
  // A VT_I4 child id of 0 names the bar itself; both calls must succeed, and out is expected to
  // stay VT_EMPTY.
  VARIANT self, out;
  self.vt = VT_I4;
  self.lVal = 0;
  VariantInit(&out);
  EXPECT_EQ(own.get_accRole(self, &out), S_OK);
  EXPECT_EQ(own.get_accState(self, &out), S_OK);
  EXPECT_EQ(out.vt, VT_EMPTY);
}

// Each final draw is the destination x,y,width,height, then the source cell. The whole track is
// tiled from the 8 x 20 cell. The thumb at position 250 starts at 50 + 62 = 112 and is drawn from
// the 5 x 8 cell. Content that fits the page, or either skin missing, leaves nothing drawn, not
// even the track.
TEST(Scrollbar, DrawsTrackThenThumbOnlyWhenShownWithBothSkins) {
  RegisterBarSkins();
  struct {
    bool bg, thumb;
    int content;
    std::vector<std::string> draws;
  } cases[] = {
      {true, true, 1000, {"100,50,10,250<-0,0,8,20", "102,112,5,62<-0,0,5,8"}},
      {true, true, 200, {}},
      {false, true, 1000, {}},
      {true, false, 1000, {}},
  };
  for (const auto& c : cases) {
    CSWScrollbar bar;
    if (c.bg) bar.SetAttribute("scrollbg", "scrollbg");
    if (c.thumb) bar.SetAttribute("scrollthumb", "scrollthumb");
    bar.SetRect(100, 50, 110, 300);
    bar.SetTrackRect(RECT{0, 0, 10, 250});
    bar.SetContentSize(c.content);
    bar.SetPageSize(250);
    bar.SetPosition(250);
    CRecordSurface s;
    bar.Paint(s, nullptr, false);
    EXPECT_EQ(s.Finals(), c.draws) << c.bg << c.thumb << c.content;
  }
}

// Forty 25-pixel items give 1000 pixels: maximum 1000 - 250 = 750, and wheel step 1000 / 40 = 25.
// The 8-pixel track cell sets the bar width, 292 .. 300. The 5-pixel thumb is inset (8 - 5) / 2 =
// 1, giving 293 .. 298.
TEST(List, CreationLaysTheBarAlongTheRightEdge) {
  ListHost h(CFakeItems::Even(40, 25));
  CSWScrollbar& bar = h.Bar();
  EXPECT_TRUE(bar.IsVisible());
  EXPECT_EQ(R(bar.GetRect()), "292,50,300,300");
  EXPECT_EQ(R(bar.GetThumbRect()), "293,50,298,112");
  EXPECT_EQ(bar.GetMaximum(), 750);
  EXPECT_EQ(bar.GetWheelStep(), 25);
  EXPECT_EQ(bar.GetOwner(), h.host.Hwnd());
  EXPECT_EQ(bar.GetBackgroundSkin(), FindSkin("scrollbg"));
  EXPECT_EQ(bar.GetParent(), h.list.get());
  EXPECT_TRUE(h.list->WantsHandCursor());
  EXPECT_EQ(h.items->reserved, 0);  // the list never calls the fourth operation
}

TEST(List, DragsTheThumbUnderCapture) {
  ListHost h(CFakeItems::Even(40, 25));
  // Moves are measured from this press at y 60, so y 70 is 10 thumb pixels, 40 content pixels.
  h.host.Mouse(WM_LBUTTONDOWN, 295, 60);  // on the thumb (50 .. 112)
  EXPECT_TRUE(h.Bar().IsDragging());
  EXPECT_EQ(h.host.view.GetCaptureControl(), h.list);
  struct {
    int x, y, position, thumbTop;
  } steps[] = {
      {295, 70, 40, 60},  // 10 thumb pixels at ratio 0.25 scroll 40
      {20, 80, 80, 70},   // away from the list the mouse still drags
      {295, 40, 0, 50},   // clamped at the top
      {295, 500, 750, 237},
  };
  // Each move repaints the whole list. y 40 is 20 thumb pixels above the press, -80 content
  // pixels, clamped to 0. y 500 lands on the maximum 750, with the thumb at 237.
  for (const auto& s : steps) {
    h.host.Mouse(WM_MOUSEMOVE, s.x, s.y);
    EXPECT_EQ(h.Bar().GetPosition(), s.position) << s.y;
    EXPECT_EQ(h.Bar().GetThumbRect().top, s.thumbTop) << s.y;
    EXPECT_TRUE(h.RepaintedWhole()) << s.y;
  }
  // Hover and wheel wait while the bar holds the mouse.
  h.host.Mouse(WM_MOUSEHOVER, 150, 100);
  EXPECT_EQ(h.host.view.GetHoverControl(), nullptr);
  // A notch up would give 725, so a position still at 750 shows the wheel was ignored.
  h.Wheel(120);
  EXPECT_EQ(h.Bar().GetPosition(), 750);
  // Releasing away from the list still ends the drag and frees both the view's capture and the
  // window's Win32 capture.
  h.host.Mouse(WM_LBUTTONUP, 20, 500);
  EXPECT_FALSE(h.Bar().IsDragging());
  EXPECT_EQ(h.host.view.GetCaptureControl(), nullptr);
  EXPECT_NE(GetCapture(), h.host.Hwnd());
  // Nothing of the drag reached the items under the mouse.
  EXPECT_TRUE(h.items->mouse.empty());
  EXPECT_EQ(h.list->GetPressedItem(), -1);
}

// A track click outside the thumb pages toward the click by the thumb length times the ratio, 62 *
// 4 = 248. From 0: 248, 496, 744, then 992 clamps to 750. With the thumb at 237 .. 299, y 60 lies
// above it: 502, 254, 6. At 6 the thumb top is 50 + 1.5, cut to 51, so y 50 is still above it and
// 6 - 248 clamps to 0.
TEST(List, TrackClickPagesByOneThumbLength) {
  ListHost h(CFakeItems::Even(40, 25));
  struct {
    int y, position;
  } clicks[] = {{200, 248}, {200, 496}, {280, 744}, {299, 750}, {60, 502}, {51, 254}, {50, 6}, {50, 0}};
  for (const auto& c : clicks) {
    h.host.Click(296, c.y);
    EXPECT_EQ(h.Bar().GetPosition(), c.position) << c.y;
    EXPECT_FALSE(h.Bar().IsDragging());
  }
  EXPECT_TRUE(h.RepaintedWhole());
  // The press on the bar is not a press on the item beneath it.
  EXPECT_TRUE(h.items->mouse.empty());
  EXPECT_EQ(h.list->GetPressedItem(), -1);
}

TEST(List, WheelScrollsByTheAverageItemHeight) {
  // 20 items of 20 and 20 of 31: 1020 pixels, 25 on average (25.5 truncated).
  std::vector<int> heights;
  // Even indexes get 20 and odd ones 31, so the maximum is 1020 - 250 = 770.
  for (int i = 0; i < 40; ++i) heights.push_back(i % 2 ? 31 : 20);
  ListHost h(std::make_shared<CFakeItems>(heights));
  EXPECT_EQ(h.Bar().GetWheelStep(), 25);
  struct {
    int delta, position;
  } notches[] = {{-120, 25}, {-120, 50}, {-360, 75}, {120, 50}, {1, 25}, {120, 0}, {120, 0}, {-1, 25}};
  // Only the delta's sign counts: any negative delta scrolls one step down and any positive one a
  // step up, so -360 moves 25 and so does -1.
  for (const auto& n : notches) {
    h.Wheel(n.delta);
    EXPECT_EQ(h.Bar().GetPosition(), n.position) << n.delta;
  }
  // From 760 one step would reach 785, which clamps to 770.
  h.Bar().SetPosition(760);
  h.Wheel(-120);
  EXPECT_EQ(h.Bar().GetPosition(), 770);  // the maximum
  EXPECT_TRUE(h.RepaintedWhole());
  EXPECT_FALSE(h.host.view.DirtyRects().empty());
}

// Content y is position plus list y. The index is content y / 25 and the item y is content y % 25,
// but a row whose remainder is 0 reaches no item. At position 40, list y 0 is content 40: item 1
// at 15. List y 10 is content 50, a boundary.
TEST(List, ItemHitTestLeavesTheBoundaryRowToNeither) {
  ListHost h(CFakeItems::Even(40, 25));
  struct {
    int position, y;  // y in the list
    int index, itemY;
  } cases[] = {
      {0, 0, -1, 0},   {0, 1, 0, 1},   {0, 24, 0, 24},  {0, 25, -1, 0}, {0, 26, 1, 1},
      {0, 249, 9, 24}, {40, 0, 1, 15}, {40, 10, -1, 0}, {40, 11, 2, 1},
  };
  for (const auto& c : cases) {
    h.Bar().SetPosition(c.position);
    h.items->mouse.clear();
    h.host.Mouse(WM_MOUSEMOVE, 130, 50 + c.y);
    if (c.index < 0) {
      EXPECT_TRUE(h.items->mouse.empty()) << c.position << "/" << c.y;
      continue;
    }
    ASSERT_EQ(h.items->mouse.size(), 1u) << c.position << "/" << c.y;
    EXPECT_EQ(h.items->mouse[0].msg, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(h.items->mouse[0].index, c.index) << c.position << "/" << c.y;
    // x 130 is 30 pixels past the list's left edge, which is also each item's left edge.
    EXPECT_EQ(h.items->mouse[0].x, 30);
    EXPECT_EQ(h.items->mouse[0].y, c.itemY) << c.position << "/" << c.y;
  }
}

// At position 40 item 0 (screen 10 .. 35) is skipped, and item 1 (35 .. 60) is clipped to the
// list's rows 50 .. 60. Items 2 to 10 start at 10 + 25 * i. Item 11 at 285 is clipped to the 15
// rows left before 300. Items fill the full 200-pixel width; the track, then the thumb at 50 + 40
// * 0.25 = 60, are drawn over them.
TEST(List, DrawsItemsClippedAtTheEdgesThenTheBar) {
  ListHost h(CFakeItems::Even(40, 25));
  h.Bar().SetPosition(40);
  CRecordSurface s;
  h.list->Paint(s, nullptr, false);
  std::vector<std::string> ops;
  for (const DrawOp& op : s.Ops()) {
    if (op.source == -3)
      ops.push_back("item " + Str(op.dst));
    else if (op.source == -5)
      ops.push_back("clip " + Str(op.dst));
    else if (op.source == -6)
      ops.push_back("unclip");
    else if (op.source == -1)
      ops.push_back("bar " + Str(op.dst));
  }
  std::vector<std::string> want = {"clip 100,50,200,10", "item 100,35,200,25", "unclip"};
  for (int i = 2; i <= 10; ++i) want.push_back("item 100," + std::to_string(10 + 25 * i) + ",200,25");
  for (const char* tail :
       {"clip 100,285,200,15", "item 100,285,200,25", "unclip", "bar 292,50,8,250", "bar 293,60,5,62"})
    want.push_back(tail);
  EXPECT_EQ(ops, want);
}

// Item i covers screen rows 50 + 25 * i to 75 + 25 * i, so list y 60 is item 2, repainted as
// 100,100,300,125 across the full width. A hot change reports the old item, then the new one. When
// OnItemMouse returns 1, the new item is reported once, before the old one.
TEST(List, HotAndPressedItemsRepaintTheOldAndTheNew) {
  ListHost h(CFakeItems::Even(40, 25));
  struct {
    UINT msg;
    int y;  // in the list
    int answer;
    int hot, pressed;
    std::vector<std::string> repaints;
  } steps[] = {
      {WM_MOUSEMOVE, 60, 0, 2, -1, {"100,100,300,125"}},
      {WM_MOUSEMOVE, 70, 0, 2, -1, {}},
      {WM_MOUSEMOVE, 80, 0, 3, -1, {"100,100,300,125", "100,125,300,150"}},
      // The item asks for itself: one repaint, not two.
      {WM_MOUSEMOVE, 110, 1, 4, -1, {"100,150,300,175", "100,125,300,150"}},
      {WM_MOUSEMOVE, 111, 1, 4, -1, {"100,150,300,175"}},
      {WM_LBUTTONDOWN, 111, 0, 4, 4, {"100,150,300,175"}},
      {WM_LBUTTONUP, 111, 0, 4, 4, {}},
      // The boundary row changes nothing.
      {WM_MOUSEMOVE, 125, 0, 4, 4, {}},
      {WM_LBUTTONDOWN, 130, 0, 4, 5, {"100,150,300,175", "100,175,300,200"}},
  };
  // Button down presses the hit item and repaints the old and the new pressed item. Button up
  // leaves the pressed index set, and neither button message moves the hot item away from 4.
  for (const auto& s : steps) {
    h.items->repaintAnswer = s.answer;
    h.host.Mouse(s.msg, 130, 50 + s.y);
    EXPECT_EQ(h.list->GetHotItem(), s.hot) << s.msg << "/" << s.y;
    EXPECT_EQ(h.list->GetPressedItem(), s.pressed) << s.msg << "/" << s.y;
    EXPECT_EQ(h.Repaints(), s.repaints) << s.msg << "/" << s.y;
  }
  CRecordSurface s;
  h.list->Paint(s, nullptr, false);
  // At position 0 items 0 .. 9 are drawn in order, so drawn[3 .. 6] are items 3 .. 6 with their
  // flags.
  EXPECT_EQ(std::vector<std::string>(h.items->drawn.begin() + 3, h.items->drawn.begin() + 7),
            (std::vector<std::string>{"3", "4h", "5p", "6"}));
  // Scrolled so that the hot item crosses the top: its repaint stays inside the list.
  h.Bar().SetPosition(110);
  // Discards the repaints from SetPosition. At position 110, item 4 spans screen 40 .. 65, so its
  // repaint is cut at the list top to 50 .. 65.
  h.Repaints();
  h.host.Send(WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(h.list->GetHotItem(), -1);
  EXPECT_EQ(h.Repaints(), (std::vector<std::string>{"100,50,300,65"}));
}

TEST(List, ContentThatFitsHidesTheBarAndIgnoresThePosition) {
  ListHost h(CFakeItems::Even(40, 25));
  h.Bar().SetPosition(100);
  // Fewer items from the owner: measured again, bar hidden, position kept.
  auto few = CFakeItems::Even(5, 25);
  // 5 * 25 = 125 is under the 250-pixel page, which is why the bar hides; the whole list is then
  // repainted.
  h.list->SetItemSource(few);
  EXPECT_FALSE(h.Bar().IsVisible());
  EXPECT_EQ(h.Bar().GetPosition(), 100);
  EXPECT_TRUE(h.RepaintedWhole());
  CRecordSurface s;
  // Painting ignores the kept position: items start at the list top, 50, 75 ..., with no clips and
  // no bar.
  h.list->Paint(s, nullptr, false);
  std::vector<std::string> ops;
  for (const DrawOp& op : s.Ops()) ops.push_back(std::to_string(op.source) + ":" + Str(op.dst));
  EXPECT_EQ(ops, (std::vector<std::string>{"-3:100,50,200,25", "-3:100,75,200,25", "-3:100,100,200,25",
                                           "-3:100,125,200,25", "-3:100,150,200,25"}));
  // The wheel message still returns 1 but cannot move a hidden bar.
  h.Wheel(-120);
  EXPECT_EQ(h.Bar().GetPosition(), 100);
  h.host.Mouse(WM_MOUSEMOVE, 130, 60);
  ASSERT_EQ(few->mouse.size(), 1u);
  EXPECT_EQ(few->mouse[0].index, 0);
  // Below the last item nothing is hit.
  h.host.Mouse(WM_MOUSEMOVE, 130, 250);
  // List y 200 lies past the 125 pixels of content.
  EXPECT_EQ(few->mouse.size(), 1u);
}

TEST(List, WithoutItemsTheWheelStepIsOneTextLine) {
  ListHost h(nullptr);
  // With no source the step is one text line, 20 pixels at 100 percent; the wheel, a move and a
  // click must pass without any item calls.
  EXPECT_EQ(h.Bar().GetWheelStep(), 20);
  EXPECT_FALSE(h.Bar().IsVisible());
  h.Wheel(-120);
  h.host.Mouse(WM_MOUSEMOVE, 130, 60);
  h.host.Click(130, 60);
  CRecordSurface s;
  h.list->Paint(s, nullptr, false);
  EXPECT_TRUE(s.Ops().empty());  // no source: not even the bar
  // An empty source, then one with items, then empty again.
  struct {
    int count, step;
    bool visible;
  } sources[] = {{0, 20, false}, {40, 25, true}, {0, 20, false}};
  // Each swap of the source measures again and repaints the whole list; an empty source brings
  // back the 20-pixel step.
  for (const auto& c : sources) {
    h.list->SetItemSource(CFakeItems::Even(c.count, 25));
    EXPECT_EQ(h.Bar().GetWheelStep(), c.step) << c.count;
    EXPECT_EQ(h.Bar().IsVisible(), c.visible) << c.count;
    EXPECT_TRUE(h.RepaintedWhole()) << c.count;
  }
  // Zero-height items have no average either.
  h.list->SetItemSource(CFakeItems::Even(3, 0));
  // Three items of height 0 total 0, so the average would be 0 and the step falls back to 20.
  EXPECT_EQ(h.Bar().GetWheelStep(), 20);
  // A source set before creation is measured at creation; the line scales.
  DpiGuard dpi(200);
  // DpiGuard holds 200 percent until the test ends, so the text line is 40; early gets only
  // WM_CREATE, with no layout or host.
  CSWList early;
  early.SetItemSource(CFakeItems::Even(0, 25));
  LRESULT r = 0;
  early.ProcessMessage(nullptr, WM_CREATE, 0, 0, r);
  EXPECT_EQ(early.Scrollbar().GetWheelStep(), 40);
}

// The list covers 10,10-50,50: eight 15-pixel items, 120 pixels in a 40-pixel page. At position 5,
// item 0 spans screen 5 .. 20 and is clipped to the list top; item 2 spans 35 .. 50 unclipped. The
// paint region stops at y 40, so rows 40 and 45 stay 0 only if the region still holds after the
// item clip is removed. Column 20 lies left of the bar.
TEST(List, ItemClipKeepsTheRepaintRegionOnARealSurface) {
  RegisterBarSkins();
  CSWList list;
  list.SetRect(10, 10, 50, 50);
  list.SetItemSource(CFakeItems::Even(8, 15));
  LRESULT r = 0;
  list.ProcessMessage(nullptr, WM_CREATE, 0, 0, r);
  list.Scrollbar().SetPosition(5);
  skintest::PixelCanvas canvas(60, 60);
  HRGN region = CreateRectRgn(0, 0, 60, 40);
  list.Paint(canvas.surface, region, false);
  DeleteObject(region);
  struct {
    int y;
    Gdiplus::ARGB color;
  } rows[] = {{7, 0}, {9, 0}, {10, kItemColor}, {35, kItemColor}, {39, kItemColor}, {40, 0}, {45, 0}, {52, 0}};
  for (const auto& row : rows) EXPECT_EQ(canvas.At(20, row.y), row.color) << row.y;
}
