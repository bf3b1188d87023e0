/*
 * Tests a skinned modal host window by scripting it through CProbe, which records the first
 * arrival of each message kind and runs test hooks at WM_INITDIALOG and at a WM_APP it posts to
 * itself. Each test sets onInit or onLoop, calls DoModal, then checks the return code, the event
 * order, placement and pixels read back with PixelAt. COwner supplies a visible owner. RecordTip
 * subclasses the tooltip to log what the host sends it. CLiveWindow checks that no message reaches
 * a derived object after its destructor has run. The last tests cover the injected animation wait
 * and the GDI+ startup helper.
 */
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "skinui/gdiplusstart.h"
#include "skinui/swanimate.h"
#include "skinui/swwindowimpl.h"

namespace {

// Layouts compiled into the test program (fixtures/hostwindow.xml, nowindow.xml).
const int kLayout = 600;
const int kNoWindowLayout = 601;
// Pixel value the tests expect wherever no control is drawn, compared directly against PixelAt
// results.
const uint32_t kBackground = 0xFF202020;
// Client rectangle the tests treat as control 10's area; (30,30) lies inside it and (210,30) does
// not.
const RECT kDiv10 = {20, 20, 80, 60};

// A host window whose steps the tests script: onInit runs inside
// WM_INITDIALOG, onLoop on the first message of the modal loop.
class CProbe : public CSWindowImlp<CProbe> {
 public:
  explicit CProbe(int layout = kLayout) : CSWindowImlp(layout) {}

  // Returns true only for the three messages it consumes, so the base class skips them; every
  // other message still gets its normal handling after being noted.
  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
      case WM_CREATE:
        Note("create");
        // True only if the layout is already loaded and sized to 300 wide when WM_CREATE arrives,
        // so the view exists before the window does.
        layoutBeforeCreate = FindControlById(View(), 10) != nullptr && Width() == 300;
        break;
      case RepaintRequest:
        Note("paint");
        break;
      case WM_WINDOWPOSCHANGED:
        if (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW) Note("show");
        break;
      case WM_INITDIALOG:
        Note("init");
        if (onInit) onInit(*this);
        // Posted rather than called so onLoop runs from the modal loop, after the window has been
        // shown; this gives the "init" before "show" before "loop" order that the first test
        // expects.
        PostMessageW(hwnd, WM_APP, 0, 0);
        return true;
      case WM_APP:
        Note("loop");
        if (onLoop)
          onLoop(*this);
        else
          EndModal(1);
        // A script that stopped early (a failed assertion) ends with -1.
        PostMessageW(hwnd, WM_APP + 1, static_cast<WPARAM>(-1), 0);
        return true;
      case WM_APP + 1:
        // wParam carries the result: -1 from the fallback above, or a value a test posts itself,
        // such as 6 in WaysTheLoopEnds.
        EndModal(static_cast<INT_PTR>(wParam));
        return true;
    }
    return false;
  }

  std::function<void(CProbe&)> onInit, onLoop;
  std::vector<std::string> events;  // each kind once, in first-seen order
  bool layoutBeforeCreate = false;

 private:
  // A linear scan keeps only the first occurrence, so repeated paints or shows never change the
  // recorded order.
  void Note(const std::string& e) {
    for (const std::string& seen : events)
      if (seen == e) return;
    events.push_back(e);
  }
};

// A visible plain window to own the host.
class COwner : public CSWWindowBase {
 public:
  COwner() {
    RECT rc = {50, 60, 650, 460};
    Create(nullptr, WS_POPUP | WS_VISIBLE, 0, rc);
  }
  ~COwner() override { Destroy(); }

 protected:
  // Handles nothing, so every message gets the base class's default treatment.
  bool HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) override { return false; }
};

RECT WindowRect(HWND hwnd) {
  RECT rc = {};
  GetWindowRect(hwnd, &rc);
  return rc;
}

// Row-major copy, so pixel (x,y) is at index y*Width()+x; the repaint test relies on this layout.
std::vector<uint32_t> Snapshot(CProbe& w) {
  std::vector<uint32_t> px;
  for (int y = 0; y < w.Height(); ++y)
    for (int x = 0; x < w.Width(); ++x) px.push_back(w.PixelAt(x, y));
  return px;
}

}  // namespace

TEST(HostWindow, DoModalDrawsCentresInitialisesThenShows) {
  CProbe w;
  bool hiddenAtInit = false, drawnAtInit = false, visibleInLoop = false;
  RECT atInit = {};
  HWND ownerAtInit = nullptr;
  w.onInit = [&](CProbe& p) {
    hiddenAtInit = !IsWindowVisible(p.Hwnd());
    drawnAtInit = p.PixelAt(5, 5) == kBackground && p.PixelAt(30, 30) == 0xFF0000FF;
    atInit = WindowRect(p.Hwnd());
    ownerAtInit = GetWindow(p.Hwnd(), GW_OWNER);
  };
  w.onLoop = [&](CProbe& p) {
    visibleInLoop = IsWindowVisible(p.Hwnd()) != FALSE;
    p.EndModal(7);
  };
  // The result comes from onLoop's EndModal(7), not from the default 1.
  EXPECT_EQ(w.DoModal(nullptr), 7);
  EXPECT_TRUE(w.layoutBeforeCreate);
  EXPECT_EQ(w.events, (std::vector<std::string>{"create", "paint", "init", "show", "loop"}));
  EXPECT_TRUE(hiddenAtInit);
  EXPECT_TRUE(drawnAtInit);
  EXPECT_TRUE(visibleInLoop);
  EXPECT_EQ(atInit.right - atInit.left, 300);
  EXPECT_EQ(atInit.bottom - atInit.top, 200);
  // The screen-centring check applies only when the system gave the window no owner, because
  // DoModal(nullptr) may still end up with one.
  if (!ownerAtInit) {
    // No owner: the middle of the work area.
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // A 300x200 window centred on the work area sits half its width (150) and half its height
    // (100) from the middle.
    EXPECT_EQ(atInit.left, (work.left + work.right) / 2 - 150);
    EXPECT_EQ(atInit.top, (work.top + work.bottom) / 2 - 100);
  }
  EXPECT_EQ(w.Hwnd(), nullptr);
}

TEST(HostWindow, OwnerIsDisabledCentredOnAndGivenBack) {
  COwner owner;
  ASSERT_TRUE(IsWindowVisible(owner.Hwnd()));
  CProbe w;
  bool ownerDisabled = false;
  RECT atInit = {};
  w.onInit = [&](CProbe& p) {
    ownerDisabled = !IsWindowEnabled(owner.Hwnd());
    atInit = WindowRect(p.Hwnd());
  };
  // The owner spans {50,60,650,460}, so its centre is (350,260); minus 150 and 100, the host
  // should sit at (200,160). With no onLoop, the WM_APP handler ends the loop with 1.
  EXPECT_EQ(w.DoModal(owner.Hwnd()), 1);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_EQ(atInit.left, 350 - 150);
  EXPECT_EQ(atInit.top, 260 - 100);
  EXPECT_TRUE(IsWindowEnabled(owner.Hwnd()));

  // A layout without a window element: 0, no window, the owner enabled again.
  CProbe broken(kNoWindowLayout);
  EXPECT_EQ(broken.DoModal(owner.Hwnd()), 0);
  EXPECT_TRUE(broken.events.empty());
  EXPECT_TRUE(IsWindowEnabled(owner.Hwnd()));
  // No layout is compiled in under 4242; like the layout without a window element, this returns 0
  // and records no events.
  CProbe missing(4242);
  EXPECT_EQ(missing.DoModal(owner.Hwnd()), 0);
  EXPECT_TRUE(missing.events.empty());
}

TEST(HostWindow, WaysTheLoopEnds) {
  struct Case {
    const char* name;
    std::function<void(CProbe&)> init;
    INT_PTR expected;
  } cases[] = {
      {"WM_CLOSE the window does not handle", [](CProbe& p) { PostMessageW(p.Hwnd(), WM_CLOSE, 0, 0); }, 8},
      // Still in WM_INITDIALOG: ignored, the loop runs until the later end.
      {"EndModal before the loop",
       [](CProbe& p) {
         // WM_APP+1 carrying 6 is posted here, before CProbe posts WM_APP once onInit returns, so
         // it ends the loop with 6 before onLoop would run.
         p.EndModal(5);
         PostMessageW(p.Hwnd(), WM_APP + 1, 6, 0);
       },
       6},
      {"WM_QUIT", [](CProbe&) { PostQuitMessage(3); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CProbe w;
    w.onInit = c.init;
    // An empty onLoop replaces the default EndModal(1), so only the case's own action, or the -1
    // fallback, ends the loop.
    w.onLoop = [](CProbe&) {};
    EXPECT_EQ(w.DoModal(nullptr), c.expected);
  }
  // The quit is left for the loop that owns it.
  MSG m;
  // DoModal must re-post the quit it consumed; the thread's queue should still hold WM_QUIT with
  // exit code 3.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
}

TEST(HostWindow, MiddleButtonTogglesTheOutline) {
  CProbe w;
  std::vector<uint32_t> corner;  // button 20's top-left pixel after each toggle
  w.onLoop = [&](CProbe& p) {
    corner.push_back(p.PixelAt(20, 120));
    for (int i = 0; i < 2; ++i) {
      // The first WM_MBUTTONUP turns the outline on and the second turns it off; the expected
      // corner sequence is background, then red, then background again.
      SendMessageW(p.Hwnd(), WM_MBUTTONUP, 0, MAKELPARAM(150, 100));
      EXPECT_EQ(p.DebugOutline(), i == 0);
      corner.push_back(p.PixelAt(20, 120));
    }
    p.EndModal(1);
  };
  w.DoModal(nullptr);
  EXPECT_EQ(corner, (std::vector<uint32_t>{kBackground, 0xFFFF0000, kBackground}));
}

namespace {

// Records what the host tells its tooltip.
WNDPROC g_tipProc = nullptr;
std::vector<std::wstring> g_tipLog;

// Logs activations and text updates as strings, then forwards each message to the saved original
// procedure so the tooltip keeps working.
LRESULT CALLBACK RecordTip(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == TTM_ACTIVATE) g_tipLog.push_back(wParam ? L"on" : L"off");
  if (msg == TTM_UPDATETIPTEXTW)
    g_tipLog.push_back(L"text:" + std::wstring(reinterpret_cast<TOOLINFOW*>(lParam)->lpszText));
  return CallWindowProcW(g_tipProc, hwnd, msg, wParam, lParam);
}

}  // namespace

TEST(HostWindow, TooltipFollowsTheHotControl) {
  CProbe w;
  w.onLoop = [](CProbe& p) {
    ASSERT_NE(p.ToolTip(), nullptr);
    g_tipLog.clear();
    // The tooltip is subclassed only for the moves below, and its own procedure is restored before
    // the loop ends.
    g_tipProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(p.ToolTip(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordTip)));
    // (30,130) makes control 20 hot (text, on); (31,131) is the same control (nothing); (150,80)
    // is background (off); (30,130) again (text, on); (130,130) is a control without a tip (empty
    // text, on).
    for (POINT pt : {POINT{30, 130}, POINT{31, 131}, POINT{150, 80}, POINT{30, 130}, POINT{130, 130}})
      SendMessageW(p.Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    SetWindowLongPtrW(p.ToolTip(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_tipProc));
    p.EndModal(1);
  };
  w.DoModal(nullptr);
  // Same control twice: nothing new; the background deactivates; a control
  // without a tip gets its empty text.
  EXPECT_EQ(g_tipLog,
            (std::vector<std::wstring>{L"text:Tip twenty", L"on", L"off", L"text:Tip twenty", L"on", L"text:", L"on"}));
}

TEST(HostWindow, RepaintChangesOnlyTheDirtyRectangles) {
  CProbe w;
  w.onLoop = [](CProbe& p) {
    const std::vector<uint32_t> before = Snapshot(p);
    FindControlById(p.View(), 10)->SetAttribute("bgColor", "FFFF00FF");
    FindControlById(p.View(), 11)->SetAttribute("bgColor", "FFFFFF00");
    // The second rectangle extends past the 300x200 window, so only its part from (290,190) to the
    // bottom-right corner can be painted.
    p.View().DirtyRects().assign({kDiv10, RECT{290, 190, 400, 400}});
    SendMessageW(p.Hwnd(), RepaintRequest, 0, 0);
    // Handling the request consumes the dirty list.
    EXPECT_TRUE(p.View().DirtyRects().empty());
    const std::vector<uint32_t> after = Snapshot(p);
    int changedOutside = 0, wrongInside = 0;
    for (int y = 0; y < p.Height(); ++y) {
      for (int x = 0; x < p.Width(); ++x) {
        const size_t i = static_cast<size_t>(y) * p.Width() + x;
        POINT pt = {x, y};
        if (PtInRect(&kDiv10, pt))
          wrongInside += after[i] != 0xFFFF00FF;
        else if (x < 290 || y < 190)
          changedOutside += after[i] != before[i];
      }
    }
    EXPECT_EQ(wrongInside, 0);
    EXPECT_EQ(changedOutside, 0);
    EXPECT_EQ(p.PixelAt(299, 199), kBackground);
    // Control 11's colour was changed, but none of its area was listed, so it keeps the old green
    // until the next full repaint.
    EXPECT_EQ(p.PixelAt(210, 30), 0xFF00FF00u);  // changed, but not asked for
    // Nothing listed: the whole window.
    SendMessageW(p.Hwnd(), RepaintRequest, 0, 0);
    EXPECT_EQ(p.PixelAt(210, 30), 0xFFFFFF00u);
    EXPECT_EQ(p.PixelAt(30, 30), 0xFFFF00FFu);
    p.EndModal(1);
  };
  w.DoModal(nullptr);
}

// The view posts one request at a time; one that finds its rectangles
// painted by a request sent meanwhile paints nothing, least of all the
// whole window.
TEST(HostWindow, PostedRequestFindingItsRectanglesPaintedPaintsNothing) {
  CProbe w;
  w.onLoop = [](CProbe& p) {
    FindControlById(p.View(), 11)->SetAttribute("bgColor", "FFFFFF00");  // changed, never listed
    p.View().DirtyRects().push_back(kDiv10);
    // Two PostRepaint calls queue only one message. The sent request then paints kDiv10 and
    // empties the list, so the posted request finds nothing to paint and must not fall back to a
    // full repaint, which would turn (210,30) yellow.
    p.View().PostRepaint();
    p.View().PostRepaint();
    SendMessageW(p.Hwnd(), RepaintRequest, 0, 0);
    int posted = 0;
    MSG m;
    while (PeekMessageW(&m, p.Hwnd(), RepaintRequest, RepaintRequest, PM_REMOVE)) {
      ++posted;
      DispatchMessageW(&m);
    }
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(p.PixelAt(210, 30), 0xFF00FF00u);
    p.EndModal(1);
  };
  w.DoModal(nullptr);
}

TEST(HostWindow, WindowObjectAnswersWithTheViewsServer) {
  CProbe w;
  w.onLoop = [](CProbe& p) {
    IAccessible* a = nullptr;
    IAccessible* b = nullptr;
    // Two separate requests for the client object should both succeed and answer for the same
    // view: a window role with four children.
    ASSERT_EQ(AccessibleObjectFromWindow(p.Hwnd(), OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&a)), S_OK);
    ASSERT_EQ(AccessibleObjectFromWindow(p.Hwnd(), OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&b)), S_OK);
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role;
    VariantInit(&role);
    EXPECT_EQ(a->get_accRole(self, &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_WINDOW);
    long count = 0;
    EXPECT_EQ(b->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 4);
    // The other object ids get the system's answer, and with it its objects.
    for (LONG id : {OBJID_WINDOW, OBJID_CARET, OBJID_VSCROLL, OBJID_SYSMENU, OBJID_NATIVEOM})
      EXPECT_EQ(SendMessageW(p.Hwnd(), WM_GETOBJECT, 0, id), DefWindowProcW(p.Hwnd(), WM_GETOBJECT, 0, id)) << id;
    IAccessible* frame = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(p.Hwnd(), OBJID_WINDOW, IID_IAccessible, reinterpret_cast<void**>(&frame)),
              S_OK);
    IUnknown *ours = nullptr, *system = nullptr;
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ours));
    frame->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&system));
    // The client object is the view's own, distinct from the frame object the system provides.
    EXPECT_NE(ours, system);
    ours->Release();
    system->Release();
    frame->Release();
    a->Release();
    b->Release();
    p.EndModal(1);
  };
  w.DoModal(nullptr);
}

TEST(HostWindow, TheViewsAnswerIsTheWindows) {
  CProbe w;
  w.onLoop = [](CProbe& p) {
    const HWND h = p.Hwnd();
    // Handled by the view with answers of its own.
    SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(30, 130));
    EXPECT_EQ(SendMessageW(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
    POINT onButton = {30, 130};
    // WM_MOUSEWHEEL carries screen coordinates, so the client point is converted before sending.
    ClientToScreen(h, &onButton);
    EXPECT_EQ(SendMessageW(h, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(onButton.x, onButton.y)), 1);
    // Left by the view: the system's answer.
    const LPARAM caption = MAKELPARAM(HTCAPTION, WM_MOUSEMOVE - 1);
    EXPECT_EQ(SendMessageW(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), caption),
              DefWindowProcW(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), caption));
    p.EndModal(1);
  };
  w.DoModal(nullptr);
}

namespace {

// A plain window that would answer its messages through a derived class
// already gone when the base destroys the window.
int g_callsAfterDeath = 0;

class CLiveWindow : public CSWWindowBase {
 public:
  CLiveWindow() {
    RECT rc = {0, 0, 50, 50};
    Create(nullptr, WS_POPUP | WS_VISIBLE, 0, rc);
  }
  // Set before the base destructor destroys the window, so any message dispatched to this override
  // after that point is counted.
  ~CLiveWindow() override { dead_ = true; }

 protected:
  bool HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) override {
    if (dead_) ++g_callsAfterDeath;
    return false;
  }

 private:
  bool dead_ = false;
};

}  // namespace

TEST(HostWindow, DestroyedSafelyInEveryState) {
  { CProbe never; }
  {
    CProbe failed(kNoWindowLayout);
    EXPECT_EQ(failed.DoModal(nullptr), 0);
  }
  {
    CProbe done;
    EXPECT_EQ(done.DoModal(nullptr), 1);
    // Once only: a second run makes no window.
    EXPECT_EQ(done.DoModal(nullptr), 0);
  }
  HWND hwnd = nullptr;
  {
    CLiveWindow live;
    hwnd = live.Hwnd();
    ASSERT_TRUE(IsWindow(hwnd));
  }
  // The window was destroyed when the object went out of scope, and no message reached the derived
  // handler afterwards.
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(g_callsAfterDeath, 0);
}

TEST(HostWindow, AnimationsThroughTheInjectedWait) {
  struct Step {
    int mode;
    size_t frames;
    bool visibleAfter;
  } steps[] = {
      {1, 20, false},  // close: 20 frames, 300 - 50 i wide, alpha 245 - 10 i
      {0, 5, true},    // open: 50 .. 250 wide, the full frame without a wait
      {2, 20, false},  // fade: in place
  };
  std::vector<SWAnimFrame> frames;
  // The injected wait receives each frame instead of sleeping; the previous wait is restored once
  // the test finishes.
  SWAnimWait previous = SetAnimationWait([&](const SWAnimFrame& f) { frames.push_back(f); });
  CProbe w;
  w.onLoop = [&](CProbe& p) {
    const RECT at = WindowRect(p.Hwnd());
    for (const Step& s : steps) {
      SCOPED_TRACE(s.mode);
      frames.clear();
      p.Animate(s.mode);
      EXPECT_EQ(IsWindowVisible(p.Hwnd()) != FALSE, s.visibleAfter);
      ASSERT_EQ(frames.size(), s.frames);
      for (size_t i = 0; i < frames.size(); ++i) {
        const RECT& rc = frames[i].rc;
        // Close shrinks by 50 per frame (300, 250, ... 0 at i=6, negative after that); open grows
        // from 50 to 250; fade keeps the full 300.
        const int width = s.mode == 1   ? 300 - 50 * static_cast<int>(i)
                          : s.mode == 0 ? 50 * static_cast<int>(i + 1)
                                        : 300;
        EXPECT_EQ(rc.right - rc.left, width);
        EXPECT_EQ(frames[i].alpha, s.mode == 0 ? 255 : 245 - 10 * static_cast<int>(i));
        // Only frames with a positive width are pushed to the window; the rest just advance alpha.
        EXPECT_EQ(frames[i].pushed, width > 0);
        if (width > 0) {
          // Height follows the 300:200 ratio with integer division, so width 250 gives 166.
          EXPECT_EQ(rc.bottom - rc.top, width * 2 / 3);
          // Sums of opposite edges are compared so that centring can be off by one when sizes are
          // odd.
          EXPECT_LE(std::abs((rc.left + rc.right) - (at.left + at.right)), 1);
          EXPECT_LE(std::abs((rc.top + rc.bottom) - (at.top + at.bottom)), 1);
        }
      }
    }
    p.EndModal(1);
  };
  w.DoModal(nullptr);
  SetAnimationWait(previous);
}

TEST(GdiplusStart, AnOwnerGoingLeavesGdiplusToTheOthers) {
  {
    CSWGdiplusStart inner;
    EXPECT_TRUE(inner.Ok());
  }
  // Creating a bitmap succeeds only if GDI+ is still started after inner is destroyed, so inner's
  // destructor must not shut down a startup that another owner still holds.
  Gdiplus::Bitmap bitmap(4, 4, PixelFormat32bppARGB);
  EXPECT_EQ(bitmap.GetLastStatus(), Gdiplus::Ok);
}
