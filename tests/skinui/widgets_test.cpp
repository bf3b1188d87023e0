/*
 * Checks how each widget paints, reacts to keys, clicks and timers, and shows itself to
 * accessibility tools. Paint tests build one control from an attribute string with Make, force its
 * State through Exposed, paint it into a CRecordSurface and compare the Trace of the records; the
 * rest host a layout in CTestHost so commands, notifications and posted repaints reach a real
 * window. CRecordGif logs when a GIF's frame timer is set and killed, CWinEvents collects the
 * WinEvents raised on this thread, and Marks picks the focus outlines out of a whole-view paint.
 */
#include <gtest/gtest.h>

#include <oleacc.h>

#include <memory>
#include <string>
#include <vector>

#include "skinui/dpiscale.h"
#include "skinui/recordsurface.h"
#include "skinui/resdoc.h"
#include "skinui/skinfixture.h"
#include "skinui/swskin.h"
#include "skinui/swwidgets.h"
#include "skinui/testhost.h"
#include "support/accutil.h"

namespace {

// Cells of 26x22 (fixture 100), a single-frame image (105), a 160-pixel
// square for tiled bars (102) and the three-frame GIF (110: 5, 0 and 20
// hundredths).
void LoadDocs() {
  // Every w_ id below comes from these two documents. A test under a DPI guard must call this
  // after the guard, since a skin takes its natural size from the factor at load time.
  ASSERT_TRUE(
      LoadSkinsXml("<skins><skin id='w_cells' imgsrc='100' statecount='4'/>"
                   "<skin id='w_tile' imgsrc='102' rendertype='tile'/>"
                   "<skin id='w_single' imgsrc='105'/>"
                   "<skin id='w_anim' imgsrc='110' type='GIF'/></skins>"));
  // The four text colours differ only in their low byte, which Trace prints, so #1 to #4 show
  // whether normal, hover, pushed or disabled text was used; a hover font style of 4 shows as /4.
  ASSERT_TRUE(
      LoadStylesXml("<styles><style id='w_st' NormalTextColor='0xFF000001' HoverTextColor='0xFF000002'"
                    " PushTextColor='0xFF000003' DisableTextColor='0xFF000004' HoverFontStyle='4'/></styles>"));
}

using DpiGuard = skintest::CDpiScope;

// A widget whose State a test sets directly.
template <class T>
class Exposed : public T {
 public:
  // Writes the inherited State directly, so a paint can be checked for any value, including 3,
  // without driving the control with messages.
  void Set(int32_t state) { this->State = state; }
};

template <class T>
std::shared_ptr<T> Make(const std::string& attrs) {
  // The control is loaded from the attributes of one element named c, as the layout loader would
  // for a tag, and it has no owner window.
  boost::property_tree::ptree tree;
  EXPECT_TRUE(ParseXmlDocument("<c " + attrs + "/>", &tree));
  auto c = std::make_shared<T>();
  c->Load(tree.get_child("c.<xmlattr>"));
  return c;
}

template <class T>
std::shared_ptr<CSWControl> Stated(const std::string& attrs, int32_t state) {
  auto c = Make<Exposed<T>>(attrs);
  c->Set(state);
  return c;
}

std::shared_ptr<CSWControl> MakeWithState(const std::string& tag, const std::string& attrs, int32_t state) {
  if (tag == "img") return Stated<CSWImage>(attrs, state);
  if (tag == "text") return Stated<CSWText>(attrs, state);
  if (tag == "link") return Stated<CSWLink>(attrs, state);
  if (tag == "button") return Stated<CSWButton>(attrs, state);
  if (tag == "checkbox") return Stated<CSWCheckBox>(attrs, state);
  return Stated<CSWProgressBar>(attrs, state);
}

// Each wide character becomes one char, which is enough for the ASCII captions compared here.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// What a paint drew: "cell:" the image cell a single-rule skin took,
// "draw:" an image destination, "text:" destination, text, colour's low
// byte and font style.
std::vector<std::string> Trace(const CRecordSurface& s) {
  std::vector<std::string> out;
  for (const DrawOp& op : s.Ops()) {
    // A record on another target with source -1 is read as a cell copied out of a skin image. On
    // target 0, source -1 or above is an image destination and -2 is text. Every other record is
    // left out, so a trace holds only cells, images and text.
    if (op.target != 0 && op.source == -1) out.push_back("cell:" + Str(op.src));
    if (op.target == 0 && op.source >= -1) out.push_back("draw:" + Str(op.dst));
    if (op.target == 0 && op.source == -2)
      out.push_back("text:" + Str(op.dst) + " " + Narrow(op.text) + " #" + std::to_string(op.format.color & 0xFF) +
                    "/" + std::to_string(op.format.fontStyle));
  }
  return out;
}

std::vector<std::string> PaintTrace(CSWControl& c) {
  CRecordSurface s;
  c.Paint(s, nullptr, false);
  return Trace(s);
}

typedef std::vector<std::string> Ops;

}  // namespace

TEST(Widgets, CellsAndCaptionsByState) {
  LoadDocs();
  const std::string btn = "skin='w_cells' style='w_st' caption='OK' pos='10,20,100,30'";
  const std::string box = "skin='w_cells' style='w_st' caption='Agree' pos='10,20,200,40'";
  // Cells sit 26 pixels apart, so a button's state picks the cell's x: states 0, 1, 2 and 4 take
  // cells 0 to 3, and 3, which has no cell, falls back to 0. The text colour follows the same
  // state. A checkbox uses its check to choose between two pairs of cells, normal and disabled
  // sharing one and hot and pressed the other. An img always takes cell 0 whatever its state.
  struct {
    const char* tag;
    std::string attrs;
    int32_t state;
    // For the 200x40 box at 10,20, the box top is 20 + (40 - 22) / 2 = 29 and the caption starts
    // at 10 + 26 + 7 = 43, with width 200 - 26 - 7 = 167. In a control 10 pixels tall the same sum
    // gives -6. The button's caption is drawn one pixel lower and one shorter than the control:
    // 10,21 and height 29.
    Ops want;
  } cases[] = {
      {"button", btn, 0, {"cell:0,0,26,22", "draw:10,20,26,22", "text:10,21,100,29 OK #1/0"}},
      {"button", btn, 1, {"cell:26,0,26,22", "draw:10,20,26,22", "text:10,21,100,29 OK #2/4"}},
      {"button", btn, 2, {"cell:52,0,26,22", "draw:10,20,26,22", "text:10,21,100,29 OK #3/4"}},
      {"button", btn, 4, {"cell:78,0,26,22", "draw:10,20,26,22", "text:10,21,100,29 OK #4/0"}},
      {"button", btn, 3, {"cell:0,0,26,22", "draw:10,20,26,22", "text:10,21,100,29 OK #1/4"}},  // no such state: cell 0
      // Box centred by its cell height; caption after the drawn box and 7 pixels.
      {"checkbox", box, 0, {"cell:0,0,26,22", "draw:10,29,26,22", "text:43,20,167,40 Agree #1/0"}},
      {"checkbox", box, 1, {"cell:26,0,26,22", "draw:10,29,26,22", "text:43,20,167,40 Agree #2/4"}},
      {"checkbox", box, 2, {"cell:26,0,26,22", "draw:10,29,26,22", "text:43,20,167,40 Agree #3/4"}},
      {"checkbox", box, 4, {"cell:0,0,26,22", "draw:10,29,26,22", "text:43,20,167,40 Agree #4/0"}},
      {"checkbox", box + " check='true'", 0, {"cell:52,0,26,22", "draw:10,29,26,22", "text:43,20,167,40 Agree #1/0"}},
      {"checkbox", box + " check='true'", 1, {"cell:78,0,26,22", "draw:10,29,26,22", "text:43,20,167,40 Agree #2/4"}},
      {"checkbox", box + " check='true'", 2, {"cell:78,0,26,22", "draw:10,29,26,22", "text:43,20,167,40 Agree #3/4"}},
      {"checkbox", box + " check='true'", 4, {"cell:52,0,26,22", "draw:10,29,26,22", "text:43,20,167,40 Agree #4/0"}},
      {"checkbox",
       "skin='w_cells' pos='0,0,50,10'",
       0,
       {"cell:0,0,26,22", "draw:0,-6,26,22"}},  // taller than the control
      {"img", "skin='w_cells' pos='5,5,80,80'", 1, {"cell:0,0,26,22", "draw:5,5,26,22"}},
      {"img", "skin='w_cells' pos='5,5,80,80'", 4, {"cell:0,0,26,22", "draw:5,5,26,22"}},
      {"img", "skin='w_tile' pos='5,5,300,20'", 0, {"draw:5,5,300,20"}},
      // Texts and links: the caption with the state's colour; the link's
      // style underlines it (font style 4) on hover.
      {"text", "style='w_st' caption='Hi' pos='1,2,30,40'", 0, {"text:1,2,30,40 Hi #1/0"}},
      {"link", "style='w_st' caption='Hi' pos='1,2,30,40'", 1, {"text:1,2,30,40 Hi #2/4"}},
  };
  for (const auto& c : cases) {
    auto w = MakeWithState(c.tag, c.attrs, c.state);
    EXPECT_EQ(PaintTrace(*w), c.want) << c.tag << " " << c.attrs << " state " << c.state;
  }
}

TEST(Widgets, CheckBoxCaptionFollowsTheDrawnBoxWhenScaled) {
  DpiGuard dpi(125);
  LoadDocs();  // the skin's natural size comes from the factor it was loaded at
  // pos 13,25 250x50; box 33x28 (26x22 scaled), centred by the unscaled
  // cell height; gap 9 (7 scaled).
  auto box = Make<CSWCheckBox>("skin='w_cells' style='w_st' caption='Agree' pos='10,20,200,40'");
  // Box top 25 + (50 - 22) / 2 = 39; caption left 13 + 33 + 9 = 55 and width 250 - 33 - 9 = 208.
  // The cell read from the image stays 26x22.
  EXPECT_EQ(PaintTrace(*box), (Ops{"cell:0,0,26,22", "draw:13,39,33,28", "text:55,25,208,50 Agree #1/0"}));
}

TEST(Widgets, MissingSkinOrStyleOrCaption) {
  LoadDocs();
  // A text or link needs both a caption and a style it can find, and an img, button or checkbox
  // needs its skin. A button or checkbox with a skin but no style or caption draws only its cell,
  // and a button's image is cut to the control's height, 10 here. A progress bar draws only when
  // both of its skins are found. Its percentage needs a found style and ShowPercent set to true or
  // TRUE; yes is refused.
  struct {
    const char* tag;
    const char* attrs;
    Ops want;
  } cases[] = {
      {"text", "caption='Hi' pos='0,0,30,10'", {}},
      {"text", "style='w_st' pos='0,0,30,10'", {}},
      {"link", "caption='Hi' style='nope' pos='0,0,30,10'", {}},
      {"img", "pos='0,0,30,10'", {}},
      {"button", "style='w_st' caption='OK' pos='0,0,30,10'", {}},
      {"button", "skin='w_cells' caption='OK' pos='0,0,30,10'", {"cell:0,0,26,22", "draw:0,0,26,10"}},
      {"button", "skin='w_cells' style='w_st' pos='0,0,30,10'", {"cell:0,0,26,22", "draw:0,0,26,10"}},
      {"checkbox", "style='w_st' caption='Agree' pos='0,0,100,22'", {}},
      {"checkbox", "skin='w_cells' style='w_st' pos='0,0,100,22'", {"cell:0,0,26,22", "draw:0,0,26,22"}},
      {"checkbox", "skin='w_cells' caption='Agree' pos='0,0,100,22'", {"cell:0,0,26,22", "draw:0,0,26,22"}},
      {"progressbar", "skinbg='w_tile' progresspos='50' pos='0,0,100,8'", {}},
      {"progressbar", "skinbar='w_tile' progresspos='50' pos='0,0,100,8'", {}},
      {"progressbar", "skinbg='w_tile' skinbar='nope' progresspos='50' pos='0,0,100,8'", {}},
      // A style id the document lacks: the bars without the percentage.
      {"progressbar",
       "skinbg='w_tile' skinbar='w_tile' style='center' ShowPercent='true' progresspos='50' pos='0,0,100,8'",
       {"draw:0,0,100,8", "draw:0,0,50,8"}},
      {"progressbar",
       "skinbg='w_tile' skinbar='w_tile' style='w_st' ShowPercent='TRUE' progresspos='45' pos='0,0,100,8'",
       {"draw:0,0,100,8", "draw:0,0,45,8", "text:0,0,100,8 45% #1/0"}},
      {"progressbar",
       "skinbg='w_tile' skinbar='w_tile' style='w_st' ShowPercent='yes' progresspos='45' pos='0,0,100,8'",
       {"draw:0,0,100,8", "draw:0,0,45,8"}},
  };
  for (const auto& c : cases) {
    auto w = MakeWithState(c.tag, c.attrs, 0);
    EXPECT_EQ(PaintTrace(*w), c.want) << c.tag << " " << c.attrs;
  }
}

TEST(Widgets, ProgressWidthsStayInsideTheControl) {
  LoadDocs();
  // The control is 499 wide, so the bar is 499 × position / 100 rounded down: 50 gives 249, and
  // 99.9, stored as 99, gives 494. Positions above 100 fill the control, INT32_MAX included,
  // without overflowing, and negative ones draw no bar; the text still shows the stored value. A
  // single-image bar at 1 is 4 wide and keeps its image's 10-pixel height.
  struct {
    const char* pos;
    const char* bar;
    int32_t stored;
    Ops want;
  } cases[] = {
      {"0", "w_tile", 0, {"draw:0,0,499,12"}},
      {"50", "w_tile", 50, {"draw:0,0,499,12", "draw:0,0,249,12"}},
      {"100", "w_tile", 100, {"draw:0,0,499,12", "draw:0,0,499,12"}},
      {"99.9", "w_tile", 99, {"draw:0,0,499,12", "draw:0,0,494,12"}},
      // Out of range: the position is kept, the bar stays within the control.
      {"150", "w_tile", 150, {"draw:0,0,499,12", "draw:0,0,499,12", "text:0,0,499,12 150% #1/0"}},
      {"-10", "w_tile", -10, {"draw:0,0,499,12", "text:0,0,499,12 -10% #1/0"}},
      {"2147483647", "w_tile", 2147483647, {"draw:0,0,499,12", "draw:0,0,499,12"}},
      // A single-image bar reads width 0 as its natural size: at 0 it is left out.
      {"0", "w_single", 0, {"draw:0,0,499,12"}},
      {"1", "w_single", 1, {"draw:0,0,499,12", "cell:0,0,10,10", "draw:0,0,4,10"}},
  };
  for (const auto& c : cases) {
    // Only the two out-of-range rows show the percentage, so only they expect a text record.
    const bool percent = c.stored == 150 || c.stored == -10;
    auto bar = Make<CSWProgressBar>(std::string("skinbg='w_tile' skinbar='") + c.bar + "' pos='0,0,499,12'" +
                                    (percent ? " style='w_st' ShowPercent='true'" : ""));
    ASSERT_TRUE(bar->SetAttribute("progresspos", c.pos));
    EXPECT_EQ(bar->GetPos(), c.stored) << c.pos;
    EXPECT_EQ(PaintTrace(*bar), c.want) << c.pos << " " << c.bar;
  }
  EXPECT_FALSE(Make<CSWProgressBar>("pos='0,0,1,1'")->SetAttribute("ProgressPos", "5"));  // names are case-sensitive
}

TEST(Widgets, ProgressPositionByTheView) {
  LoadDocs();
  CTestHost host;
  ASSERT_TRUE(
      host.Open("<window width='600' height='400'><view pos='0,0,600,400'>"
                "<progressbar id='1204' skinbg='w_tile' skinbar='w_tile' pos='0,380,200,10'/></view></window>"));
  host.Pump();
  host.view.DirtyRects().clear();
  // The call carries no id and here reaches bar 1204, the layout's only control, which is
  // repainted by its own rectangle through one posted request.
  host.view.SetControlAttribute("progresspos", "45");
  auto bar = std::static_pointer_cast<CSWProgressBar>(host.Find(1204));
  EXPECT_EQ(bar->GetPos(), 45);
  EXPECT_EQ(bar->BarWidth(), 90);
  ASSERT_EQ(host.view.DirtyRects().size(), 1u);
  EXPECT_EQ(host.view.DirtyRects()[0].top, 380);
  EXPECT_EQ(host.Pump(), 1);
}

// While an animation runs, a bar's step waits for its next frame: one
// request then repaints both; without one the step asks at once.
TEST(Widgets, ProgressStepGoesOutWithTheAnimationFrame) {
  LoadDocs();
  CTestHost host;
  ASSERT_TRUE(
      host.Open("<window width='600' height='400'><view pos='0,0,600,400'>"
                "<gif id='2' skin='w_anim' pos='0,0,8,8'/>"
                "<progressbar id='1204' skinbg='w_tile' skinbar='w_tile' pos='0,380,200,10'/></view></window>"));
  host.Pump();
  host.view.DirtyRects().clear();
  EXPECT_TRUE(host.view.Animating());
  host.view.SetControlAttribute("progresspos", "10");
  host.view.SetControlAttribute("progresspos", "20");
  EXPECT_EQ(host.Pump(), 0);
  // 12347 is the gif's frame timer, 12345 plus its id 2. The tick advances the frame and posts the
  // single request that also carries the waiting steps.
  host.Send(WM_TIMER, 12347, 0);
  EXPECT_EQ(host.Pump(), 1);
  std::vector<LONG> tops;
  for (const RECT& r : host.view.DirtyRects()) tops.push_back(r.top);
  // Each step added the bar's rectangle, and the frame added the gif's, at top 0.
  EXPECT_EQ(tops, (std::vector<LONG>{380, 380, 0}));

  // The last frame gone, what waits goes out at once, and so do later steps.
  host.view.DirtyRects().clear();
  host.view.SetControlAttribute("progresspos", "30");
  EXPECT_EQ(host.Pump(), 0);
  // Hiding the only gif ends the animation, which sends out the waiting step.
  host.view.SetControlVisible(2, false);
  EXPECT_FALSE(host.view.Animating());
  EXPECT_EQ(host.Pump(), 1);
  host.view.SetControlAttribute("progresspos", "40");
  EXPECT_EQ(host.Pump(), 1);
}

namespace {

// Watches the timer calls; the real window timer still runs.
class CRecordGif : public CSWGifImage {
 public:
  std::vector<std::string> calls;

 protected:
  // Each override logs the call and then runs the base, so a real window timer is still set or
  // killed.
  UINT_PTR SetFrameTimer(UINT_PTR id, UINT ms) override {
    calls.push_back("set " + std::to_string(id) + " " + std::to_string(ms));
    return CSWGifImage::SetFrameTimer(id, ms);
  }
  void KillFrameTimer(UINT_PTR id) override {
    calls.push_back("kill " + std::to_string(id));
    CSWGifImage::KillFrameTimer(id);
  }
};

const char kEmptyLayout[] = "<window width='600' height='400'><view pos='0,0,600,400'/></window>";

std::shared_ptr<CRecordGif> MakeGif(HWND owner, const std::string& attrs) {
  auto gif = Make<CRecordGif>(attrs);
  gif->SetOwner(owner);
  LRESULT r = 0;
  // WM_CREATE is sent by hand because the gif sits in no view. It must be handled and mark the
  // control created, which the timer start depends on.
  EXPECT_TRUE(gif->ProcessMessage(nullptr, WM_CREATE, 0, 0, r));
  EXPECT_TRUE(gif->IsCreated());
  return gif;
}

bool Tick(CSWGifImage& gif, UINT_PTR id) {
  // r starts at 1, so a tick counts only when the gif handled it and also set the result to 0.
  LRESULT r = 1;
  return gif.ProcessMessage(nullptr, WM_TIMER, id, 0, r) && r == 0;
}

}  // namespace

TEST(GifImage, TimerStartsStepsStopsAndRestartsAtFrameZero) {
  LoadDocs();
  CTestHost host;
  ASSERT_TRUE(host.Open(kEmptyLayout));
  auto gif = MakeGif(host.Hwnd(), "id='7' skin='w_anim' pos='0,0,8,8'");
  CSWSkin* skin = FindSkin("w_anim");
  // The timer id is 12345 plus the control id, so 7 gives 12352.
  EXPECT_EQ(gif->GetTimerId(), 12352u);
  EXPECT_EQ(gif->calls, (Ops{"set 12352 100"}));  // frame 0: 5 hundredths run at 100 ms
  gif->calls.clear();

  EXPECT_TRUE(Tick(*gif, 99));  // another timer: handled, no step
  EXPECT_EQ(skin->CurrentFrame, 0u);
  EXPECT_TRUE(gif->calls.empty());

  host.notifies.clear();
  // Delays of 5 and 0 hundredths both come out as 100 ms, while 20 hundredths gives 200 ms.
  EXPECT_TRUE(Tick(*gif, 12352));
  EXPECT_EQ(skin->CurrentFrame, 1u);
  EXPECT_TRUE(Tick(*gif, 12352));
  EXPECT_EQ(skin->CurrentFrame, 2u);
  EXPECT_EQ(gif->calls, (Ops{"kill 12352", "set 12352 100", "kill 12352", "set 12352 200"}));  // 0 and 20 hundredths
  ASSERT_EQ(host.notifies.size(), 2u);
  EXPECT_EQ(host.notifies[0].code, NotifyRepaint);
  EXPECT_EQ(host.notifies[0].idFrom, 7u);
  // Each frame step notifies the owner with a repaint from id 7, and right matches the gif's edge
  // at 0 + 8.
  EXPECT_EQ(host.notifies[0].right, 8);

  gif->calls.clear();
  gif->SetVisible(false);
  EXPECT_EQ(skin->CurrentFrame, 0u);
  EXPECT_EQ(gif->calls, (Ops{"kill 12352"}));
  // A tick that was queued before the hide neither steps nor re-arms.
  EXPECT_TRUE(Tick(*gif, 12352));
  EXPECT_EQ(skin->CurrentFrame, 0u);
  EXPECT_EQ(gif->calls.size(), 1u);

  gif->SetVisible(true);
  EXPECT_EQ(skin->CurrentFrame, 0u);
  ASSERT_EQ(gif->calls.size(), 2u);
  // Showing again sets the timer afresh from frame 0; only the id prefix is compared.
  EXPECT_EQ(gif->calls[1].rfind("set 12352 ", 0), 0u);
  gif->SetVisible(false);
}

TEST(GifImage, WhenNoTimerStarts) {
  LoadDocs();
  CTestHost host;
  ASSERT_TRUE(host.Open(kEmptyLayout));
  // One frame: never animated.
  auto still = MakeGif(host.Hwnd(), "id='3' skin='w_single' pos='0,0,8,8'");
  still->SetVisible(true);
  EXPECT_TRUE(still->calls.empty());
  // 12348 is this gif's own timer id, 12345 + 3; the tick is handled but arms nothing.
  EXPECT_TRUE(Tick(*still, 12348));
  EXPECT_TRUE(still->calls.empty());
  // Hidden at creation: starts when shown. Without an id the timer is 12345.
  auto hidden = MakeGif(host.Hwnd(), "skin='w_anim' visible='false' pos='0,0,8,8'");
  EXPECT_EQ(hidden->GetTimerId(), 12345u);
  EXPECT_TRUE(hidden->calls.empty());
  hidden->SetVisible(true);
  EXPECT_EQ(hidden->calls, (Ops{"set 12345 100"}));
  hidden->SetVisible(false);
  // No window, or not created yet: nothing.
  auto orphan = MakeGif(nullptr, "id='4' skin='w_anim' pos='0,0,8,8'");
  orphan->SetVisible(true);
  EXPECT_TRUE(orphan->calls.empty());
  // No WM_CREATE is sent, so the control is not created and showing it starts nothing.
  auto early = Make<CRecordGif>("id='5' skin='w_anim' pos='0,0,8,8'");
  early->SetOwner(host.Hwnd());
  early->SetVisible(true);
  EXPECT_TRUE(early->calls.empty());
}

TEST(GifImage, RealTimerReachesTheView) {
  LoadDocs();
  CTestHost host;
  ASSERT_TRUE(
      host.Open("<window width='600' height='400'><view pos='0,0,600,400'><gif id='2' skin='w_anim' "
                "pos='0,0,8,8'/></view></window>"));
  CSWSkin* skin = FindSkin("w_anim");
  // Wait for the window's first frame tick and hand it to the tree.
  MSG m = {};
  const DWORD start = GetTickCount();
  bool ticked = false;
  // Waits up to 10 seconds, waking at least every 200 ms. Only WM_TIMER messages are removed; one
  // with another id is dropped and the wait goes on.
  while (!ticked && GetTickCount() - start < 10000) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_TIMER);
    ticked = PeekMessageW(&m, host.Hwnd(), WM_TIMER, WM_TIMER, PM_REMOVE) && m.wParam == 12347;
  }
  ASSERT_TRUE(ticked);
  // The tick goes through the view to the gif, which steps to frame 1.
  host.Send(WM_TIMER, m.wParam, 0);
  EXPECT_EQ(skin->CurrentFrame, 1u);
  host.view.SetControlVisible(2, false);
  // Hiding the gif killed the real timer, so KillTimer finds none.
  EXPECT_FALSE(KillTimer(host.Hwnd(), 12347));  // already gone
}

namespace {

using testutil::I4;

// Control ids are asked for as negative child ids, -id, as the events below also report them. The
// caller releases the returned object, and the result is null when the root object can't be had.
IAccessible* ChildOf(HWND hwnd, LONG id) {
  IAccessible* root = nullptr;
  if (AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&root)) != S_OK)
    return nullptr;
  IAccessible* acc = testutil::AccChild(root, -id);
  root->Release();
  return acc;
}

std::wstring DefaultAction(IAccessible* acc) {
  BSTR b = nullptr;
  if (acc->get_accDefaultAction(I4(CHILDID_SELF), &b) != S_OK || !b) return L"<none>";
  return testutil::TakeBstr(b);
}

// The accessibility events raised on this thread, as "event:child".
class CWinEvents {
 public:
  // The hook covers only this process and thread, and only events from focus to value change.
  // Out-of-context events arrive through this thread's messages, so they are seen only while Wait
  // pumps. The static self_ lets the callback, which gets no user pointer, reach the one live
  // instance.
  CWinEvents() {
    self_ = this;
    hook_ = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr, Proc, GetCurrentProcessId(),
                            GetCurrentThreadId(), WINEVENT_OUTOFCONTEXT);
  }
  ~CWinEvents() {
    if (hook_) UnhookWinEvent(hook_);
    self_ = nullptr;
  }
  // Delivers pending events until `count` arrived (or a few seconds passed).
  Ops Wait(size_t count) {
    const DWORD start = GetTickCount();
    MSG m;
    // Pumps until count events have arrived or 5 seconds have passed, then drains once more so
    // unexpected extra events also show; Wait(0) just drains and clears what was pending.
    while (seen.size() < count && GetTickCount() - start < 5000) {
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      if (seen.size() < count) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    Ops out = seen;
    seen.clear();
    return out;
  }
  bool Hooked() const { return hook_ != nullptr; }

 private:
  static void CALLBACK Proc(HWINEVENTHOOK, DWORD event, HWND, LONG object, LONG child, DWORD, DWORD) {
    if (self_ && object == OBJID_CLIENT) self_->seen.push_back(Name(event) + ":" + std::to_string(child));
  }
  static std::string Name(DWORD e) {
    return e == EVENT_OBJECT_STATECHANGE   ? "state"
           : e == EVENT_OBJECT_VALUECHANGE ? "value"
           : e == EVENT_OBJECT_NAMECHANGE  ? "name"
           : e == EVENT_OBJECT_FOCUS       ? "focus"
                                           : std::to_string(e);
  }
  static CWinEvents* self_;
  HWINEVENTHOOK hook_ = nullptr;
  Ops seen;
};
CWinEvents* CWinEvents::self_ = nullptr;

const char kBoxLayout[] =
    "<window width='600' height='400'><view pos='0,0,600,400'>"
    "<checkbox id='5' caption='Agree' keytabstop='true' check='true' pos='0,0,100,20'/>"
    "<checkbox id='6' caption='Plain' pos='0,40,100,20'/>"
    "</view></window>";

}  // namespace

TEST(CheckBox, SpaceTogglesAndNotifiesAnyOtherKeyIsSwallowed) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kBoxLayout));
  host.Send(WM_KEYDOWN, VK_TAB, 0);  // the focus goes to the only tab stop
  auto box = host.Find(5);
  ASSERT_EQ(host.view.GetFocusControl(), box);
  CWinEvents events;
  ASSERT_TRUE(events.Hooked());
  // Setup's repaints and events are drained and cleared, so later waits see only what the key
  // caused.
  host.Pump();
  events.Wait(0);
  host.notifies.clear();

  host.Send(WM_KEYUP, VK_SPACE, 0);
  EXPECT_FALSE(box->GetCheck());
  EXPECT_EQ(host.commands, (std::vector<int>{5}));
  ASSERT_EQ(host.notifies.size(), 1u);
  EXPECT_EQ(host.notifies[0].code, NotifyRepaint);
  EXPECT_GE(host.Pump(), 1);
  EXPECT_EQ(events.Wait(5), (Ops{"state:-5", "state:-5", "value:-5", "name:-5", "focus:-5"}));

  // 'A' goes once through the view and once straight to the box; it is handled, yet changes
  // nothing, sends no command and raises no event.
  host.Send(WM_KEYUP, 'A', 0);
  LRESULT r = 1;
  EXPECT_TRUE(box->ProcessMessage(nullptr, WM_KEYUP, 'A', 0, r));
  EXPECT_FALSE(box->GetCheck());
  EXPECT_EQ(host.commands.size(), 1u);
  EXPECT_TRUE(events.Wait(0).empty());

  host.Send(WM_KEYUP, VK_SPACE, 0);
  EXPECT_TRUE(box->GetCheck());
  EXPECT_EQ(host.commands, (std::vector<int>{5, 5}));
}

TEST(CheckBox, ClickTogglesAndRaisesTheEventsOnce) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kBoxLayout));
  auto plain = host.Find(6);
  CWinEvents events;
  ASSERT_TRUE(events.Hooked());
  int checkedAtCommand = -1;
  // Reads the check while the command is delivered, to show that it changes before the command
  // goes out.
  host.onCommand = [&](int) { checkedAtCommand = plain->GetCheck(); };
  host.Click(10, 50);
  EXPECT_TRUE(plain->GetCheck());
  EXPECT_EQ(checkedAtCommand, 1);  // the owner reads the new state
  // State 1, hot, because the mouse is still over the box after the button-up.
  EXPECT_EQ(plain->GetState(), 1);
  EXPECT_EQ(host.commands, (std::vector<int>{6}));
  // A click raises one state event where Space raised two; the rest match.
  EXPECT_EQ(events.Wait(4), (Ops{"state:-6", "value:-6", "name:-6", "focus:-6"}));
  host.Click(10, 50);
  EXPECT_FALSE(plain->GetCheck());
}

TEST(CheckBox, AccessibleRoleStateAndDefaultAction) {
  CTestHost host;
  ASSERT_TRUE(
      host.Open("<window width='600' height='400'><view pos='0,0,600,400'>"
                "<checkbox id='5' caption='Agree' keytabstop='true' check='true' pos='0,0,100,20'/>"
                "<text id='7' pos='0,30,10,10'/><link id='8' pos='0,50,10,10'/><button id='9' pos='0,70,10,10'/>"
                "<img id='10' pos='0,90,10,10'/><gif id='11' pos='0,110,10,10'/>"
                "<progressbar id='12' pos='0,130,10,10'/></view></window>"));
  struct {
    LONG id;
    HRESULT hr;
    LONG role;
  } roles[] = {{5, S_OK, ROLE_SYSTEM_CHECKBUTTON}, {7, S_OK, ROLE_SYSTEM_STATICTEXT}, {8, S_OK, ROLE_SYSTEM_LINK},
               {9, S_OK, ROLE_SYSTEM_PUSHBUTTON},  {10, S_OK, ROLE_SYSTEM_GRAPHIC},   {11, S_OK, ROLE_SYSTEM_ANIMATION},
               {12, S_OK, ROLE_SYSTEM_PROGRESSBAR}};
  // Every listed control answers get_accRole with a VT_I4 role matching its tag.
  for (const auto& r : roles) {
    IAccessible* acc = ChildOf(host.Hwnd(), r.id);
    ASSERT_NE(acc, nullptr) << r.id;
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(acc->get_accRole(I4(CHILDID_SELF), &v), r.hr) << r.id;
    if (r.hr == S_OK) {
      EXPECT_EQ(v.vt, VT_I4);
      EXPECT_EQ(v.lVal, r.role) << r.id;
    }
    acc->Release();
  }

  IAccessible* box = ChildOf(host.Hwnd(), 5);
  ASSERT_NE(box, nullptr);
  VARIANT state;
  VariantInit(&state);
  EXPECT_EQ(DefaultAction(box), L"选定");
  ASSERT_EQ(box->get_accState(I4(CHILDID_SELF), &state), S_OK);
  // Before the click the box is focusable and checked but not focused. The click unchecks it and
  // takes the focus, so the checked bit goes and the focused bit appears, and the default action
  // text changes with the check.
  EXPECT_EQ(state.lVal, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED);
  host.Click(5, 5);
  EXPECT_EQ(DefaultAction(box), L"取消选定");
  ASSERT_EQ(box->get_accState(I4(CHILDID_SELF), &state), S_OK);
  EXPECT_EQ(state.lVal, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED);
  box->Release();
}

namespace {

// Button 1, checkbox 2 and link 3 are tab stops; button 4 has no keytabstop, so Tab never reaches
// it.
const char kMarkLayout[] =
    "<window width='600' height='400'><view pos='0,0,600,400'>"
    "<button id='1' keytabstop='true' pos='10,10,80,30'/>"
    "<checkbox id='2' keytabstop='true' caption='Agree' pos='10,50,100,20'/>"
    "<link id='3' keytabstop='true' pos='10,80,60,16'/>"
    "<button id='4' pos='10,100,80,30'/>"
    "</view></window>";

// The outlines a paint of the whole view drew.
std::vector<std::string> Marks(CSWView& view) {
  CRecordSurface s;
  view.Paint(s, nullptr, false);
  std::vector<std::string> out;
  for (const DrawOp& op : s.Ops())
    if (op.source == -4) out.push_back(Str(op.dst));
  return out;
}

void Tab(CTestHost& host) {
  BYTE keys[256];
  GetKeyboardState(keys);
  // Shift is cleared first, so Tab moves forward whatever keyboard state an earlier test left.
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  host.Send(WM_KEYDOWN, VK_TAB, 0);
}

// Some dirty rectangle covers r.
bool Dirty(CSWView& view, const RECT& r) {
  for (const RECT& d : view.DirtyRects()) {
    RECT u;
    UnionRect(&u, &d, &r);
    if (EqualRect(&u, &d)) return true;
  }
  return false;
}

}  // namespace

TEST(FocusMark, HiddenUntilTabThenFollowsTheFocus) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kMarkLayout));
  EXPECT_TRUE(Marks(host.view).empty());
  // A click focuses the button, but a mouse user sees no mark.
  host.Click(20, 20);
  ASSERT_EQ(host.view.GetFocusControl()->GetId(), 1);
  EXPECT_TRUE(Marks(host.view).empty());
  // Each Tab moves the one mark; the button's sits inside its face, the
  // others' just outside, and the repaint covers all of it.
  struct {
    // The button's mark is inset 3 pixels, so 10,10 80x30 gives 13,13 73x23, while its repaint is
    // the whole button. Checkbox and link marks start 2 pixels outside; the checkbox's is at 8,48
    // and repaints 8,48 to 110,72.
    int id;
    std::vector<std::string> want;
    RECT mark;
  } steps[] = {{2, {"8,48,101,23"}, {8, 48, 110, 72}},
               {3, {"8,78,63,19"}, {8, 78, 72, 98}},
               {1, {"13,13,73,23"}, {10, 10, 90, 40}},
               {2, {"8,48,101,23"}, {8, 48, 110, 72}}};
  // The click put the focus on button 1 without a mark, so the first Tab must repaint its
  // rectangle.
  RECT before = {10, 10, 90, 40};
  for (const auto& s : steps) {
    host.view.DirtyRects().clear();
    Tab(host);
    ASSERT_EQ(host.view.GetFocusControl()->GetId(), s.id);
    EXPECT_EQ(Marks(host.view), s.want) << s.id;
    // Both the control that lost its mark and the one that got it are repainted.
    EXPECT_TRUE(Dirty(host.view, before)) << s.id;
    EXPECT_TRUE(Dirty(host.view, s.mark)) << s.id;
    before = s.mark;
  }
  // Once the keyboard was used, focus given by a click shows too.
  host.Click(20, 20);
  EXPECT_EQ(Marks(host.view), (std::vector<std::string>{"13,13,73,23"}));
}

TEST(FocusMark, ThickerAndFurtherInWhenScaled) {
  DpiGuard dpi(200);
  CTestHost host;
  ASSERT_TRUE(host.Open(kMarkLayout));
  Tab(host);  // the first tab stop
  ASSERT_EQ(host.view.GetFocusControl()->GetId(), 1);
  // Button 20,20 160x60: inset 6, two 1-pixel rings.
  EXPECT_EQ(Marks(host.view), (std::vector<std::string>{"26,26,147,47", "27,27,145,45"}));
}
