#include <gtest/gtest.h>

#include <algorithm>

#include "skinui/swscrollbar.h"
#include "skinui/testhost.h"

namespace {

const char kLayout[] =
    "<window width='600' height='400'><view pos='0,0,600,400'>"
    "<img id='1' pos='0,0,600,60'/>"
    "<div id='10' pos='100,100,300,100'>"
    "<link id='1106' keytabstop='true' pos='0,0,100,20'/><button id='1107' pos='80,0,20,20'/>"
    "<button id='12' keytabstop='true' pos='0,40,50,20'/></div>"
    "<button id='20' keytabstop='true' pos='400,300,50,20'/>"
    "<button id='21' keytabstop='true' visible='false' pos='460,300,50,20'/>"
    "<scrollbar id='30' pos='580,100,10,200'/>"
    "<edit id='1112' caption='C:\\Tarrow' pos='0,350,200,20'/>"
    "<progressbar id='1204' pos='0,380,200,10'/>"
    "</view></window>";

void SetShift(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_SHIFT] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

}  // namespace

TEST(View, HoverLeaveAndRepaint) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kLayout));
  host.Pump();
  host.Mouse(WM_MOUSEMOVE, 410, 305);
  auto b = host.Find(20);
  EXPECT_EQ(host.view.GetHotControl(), b);
  EXPECT_EQ(b->GetState(), 1);
  EXPECT_EQ(host.view.DirtyRects().size(), 1u);
  EXPECT_GE(host.Pump(), 1);
  host.view.DirtyRects().clear();
  // Same control again: nothing to repaint.
  host.Mouse(WM_MOUSEMOVE, 411, 305);
  EXPECT_EQ(host.Pump(), 0);
  // To the background: the button leaves and is repainted.
  host.Mouse(WM_MOUSEMOVE, 300, 250);
  EXPECT_EQ(b->GetState(), 0);
  EXPECT_EQ(host.view.GetHotControl(), nullptr);
  ASSERT_EQ(host.view.DirtyRects().size(), 1u);
  EXPECT_EQ(host.view.DirtyRects()[0].left, 400);
  EXPECT_GE(host.Pump(), 1);
  // Hover then leave.
  host.Mouse(WM_MOUSEMOVE, 410, 305);
  host.Mouse(WM_MOUSEHOVER, 410, 305);
  EXPECT_EQ(host.view.GetHoverControl(), b);
  host.Send(WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(host.view.GetHoverControl(), nullptr);
  EXPECT_EQ(host.view.GetHotControl(), nullptr);
  EXPECT_FALSE(host.view.IsTracking());
}

TEST(View, BuddyLightsUpWithTheLink) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kLayout));
  host.view.SetBuddy(1107, 1106);
  host.Mouse(WM_MOUSEMOVE, 110, 105);
  EXPECT_EQ(host.Find(1106)->GetState(), 1);
  EXPECT_EQ(host.Find(1107)->GetState(), 1);
  ASSERT_EQ(host.view.DirtyRects().size(), 2u);
  EXPECT_EQ(host.view.DirtyRects()[1].left, 180);
  // The arrow is drawn over the link, but the link (earlier) takes the click.
  host.Click(185, 105);
  ASSERT_EQ(host.commands.size(), 1u);
  EXPECT_EQ(host.commands[0], 1106);
}

TEST(View, PressingOffButtonsDragsTheWindow) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kLayout));
  struct {
    int x, y, drags;
  } cases[] = {{10, 10, 1}, {300, 250, 1}, {410, 305, 0}, {110, 105, 0}, {50, 385, 1}, {585, 150, 0}};
  for (const auto& c : cases) {
    host.drags = 0;
    host.Mouse(WM_LBUTTONDOWN, c.x, c.y);
    EXPECT_EQ(host.drags, c.drags) << c.x << "," << c.y;
    host.Mouse(WM_LBUTTONUP, c.x, c.y);
  }
  // A disabled or hidden view ignores the mouse.
  host.drags = 0;
  host.view.SetEnabled(false);
  host.Mouse(WM_LBUTTONDOWN, 10, 10);
  EXPECT_EQ(host.drags, 0);
}

TEST(View, ClickFocusAndTabOrder) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kLayout));
  // Clicking a tab stop takes the focus; clicking another control does not.
  host.Click(410, 305);
  EXPECT_EQ(host.view.GetFocusControl()->GetId(), 20);
  host.Click(185, 105);
  EXPECT_EQ(host.view.GetFocusControl()->GetId(), 1106);  // the link under the arrow
  SetShift(false);
  std::vector<int> order;
  for (int i = 0; i < 4; ++i) {
    host.Send(WM_KEYDOWN, VK_TAB, 0);
    order.push_back(host.view.GetFocusControl()->GetId());
  }
  // Leaving the div's last tab stop finds nothing further out, so Tab wraps.
  EXPECT_EQ(order, (std::vector<int>{12, 1106, 12, 1106}));
  EXPECT_TRUE(host.Find(1106)->HasFocus());
  EXPECT_FALSE(host.Find(12)->HasFocus());
  SetShift(true);
  order.clear();
  for (int i = 0; i < 3; ++i) {
    host.Send(WM_KEYDOWN, VK_TAB, 0);
    order.push_back(host.view.GetFocusControl()->GetId());
  }
  SetShift(false);
  // Backwards from the div's first stop wraps to the last one (hidden 21 skipped).
  EXPECT_EQ(order, (std::vector<int>{20, 12, 1106}));
  host.view.SetControlVisible(21, true);
  host.Send(WM_KEYDOWN, VK_TAB, 0);
  SetShift(true);
  host.Send(WM_KEYDOWN, VK_TAB, 0);
  host.Send(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(host.view.GetFocusControl()->GetId(), 21);
  SetShift(false);
  // Space on the focused control clicks it.
  host.commands.clear();
  host.Send(WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(host.commands, std::vector<int>{21});
}

// A page hidden under the focus mark: Space presses nothing there, and Tab
// goes on from the first control shown.
TEST(View, AFocusMarkOnAHiddenDivTakesNoKeys) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kLayout));
  host.Click(110, 145);
  ASSERT_EQ(host.view.GetFocusControl()->GetId(), 12);
  host.view.SetControlVisible(10, false);
  host.commands.clear();
  host.Send(WM_KEYUP, VK_SPACE, 0);
  EXPECT_TRUE(host.commands.empty());
  SetShift(false);
  std::vector<int> order;
  for (int i = 0; i < 2; ++i) {
    host.Send(WM_KEYDOWN, VK_TAB, 0);
    order.push_back(host.view.GetFocusControl()->GetId());
  }
  EXPECT_EQ(order, (std::vector<int>{20, 20}));
  host.view.SetControlVisible(10, true);
  host.Send(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(host.view.GetFocusControl()->GetId(), 1106);
}

TEST(View, CaptureTakesEveryMouseMoveUntilButtonUp) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kLayout));
  auto bar = std::static_pointer_cast<CSWScrollbar>(host.Find(30));
  // 800 pixels in a 200-pixel page: the thumb is 100 .. 150.
  bar->SetTrackRect(bar->GetRect());
  bar->SetContentSize(800);
  bar->SetPageSize(200);
  bar->UpdateThumb();
  host.Mouse(WM_LBUTTONDOWN, 585, 120);  // on the thumb: the bar asks for the mouse
  EXPECT_EQ(host.view.GetCaptureControl(), bar);
  host.view.DirtyRects().clear();
  host.Mouse(WM_MOUSEMOVE, 410, 305);  // over a button, still the bar's
  EXPECT_EQ(bar->GetPosition(), 600);
  EXPECT_EQ(host.Find(20)->GetState(), 0);
  const RECT barRect = bar->GetRect();
  const auto& dirty = host.view.DirtyRects();
  EXPECT_TRUE(std::any_of(dirty.begin(), dirty.end(), [&](const RECT& r) { return EqualRect(&r, &barRect) != 0; }));
  host.Mouse(WM_MOUSEHOVER, 410, 305);
  EXPECT_EQ(host.view.GetHoverControl(), nullptr);
  host.Mouse(WM_LBUTTONUP, 410, 305);
  EXPECT_EQ(host.view.GetCaptureControl(), nullptr);
  EXPECT_FALSE(bar->IsDragging());     // the bar got the button-up
  EXPECT_TRUE(host.commands.empty());  // not the button under the mouse
}

TEST(View, CursorFollowsTheHotControl) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kLayout));
  struct {
    int x, y;
    LPCWSTR cursor;
  } cases[] = {{410, 305, IDC_HAND}, {110, 105, IDC_HAND}, {10, 10, IDC_ARROW}, {300, 250, IDC_ARROW}};
  for (const auto& c : cases) {
    host.Mouse(WM_MOUSEMOVE, c.x, c.y);
    EXPECT_EQ(host.Send(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor)) << c.x;
  }
  LRESULT r = 0;
  EXPECT_FALSE(host.view.ProcessMessage(host.Hwnd(), WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, 0), r));
}

TEST(View, OperationsById) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kLayout));
  host.Pump();
  EXPECT_EQ(host.view.GetControlText(), L"C:\\Tarrow");
  host.view.SetControlText(20, L"Go");
  EXPECT_EQ(host.Find(20)->GetCaption(), L"Go");
  host.view.SetControlVisible(20, false);
  EXPECT_FALSE(host.Find(20)->IsVisible());
  host.view.SetControlAttribute("visible", "false");
  EXPECT_FALSE(host.Find(1204)->IsVisible());
  EXPECT_EQ(host.view.DirtyRects().size(), 3u);
  EXPECT_GE(host.Pump(), 1);
  host.view.SetControlText(999, L"x");  // no such control
  EXPECT_EQ(host.view.DirtyRects().size(), 3u);
  // A foreign WM_NOTIFY record (a system control's) is not read as ours.
  NMHDR foreign = {host.Hwnd(), 5, static_cast<UINT>(NotifyRepaint)};
  host.Send(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&foreign));
  EXPECT_EQ(host.view.DirtyRects().size(), 3u);
}

TEST(View, DestroyDropsReferencesAndKeepsTheSenderAlive) {
  CTestHost host;
  ASSERT_TRUE(host.Open(kLayout));
  std::weak_ptr<CSWControl> button = host.Find(12);
  bool aliveDuringCommand = false;
  host.Click(410, 305);  // focus somewhere first
  host.onCommand = [&](int) {
    host.Send(WM_DESTROY, 0, 0);  // the command tears the tree down
    aliveDuringCommand = !button.expired();
  };
  host.Mouse(WM_MOUSEMOVE, 110, 145);
  host.Mouse(WM_MOUSEHOVER, 110, 145);
  host.Mouse(WM_LBUTTONDOWN, 110, 145);
  host.Mouse(WM_LBUTTONUP, 110, 145);
  EXPECT_TRUE(aliveDuringCommand);
  EXPECT_EQ(host.view.GetHotControl(), nullptr);
  EXPECT_EQ(host.view.GetHoverControl(), nullptr);
  EXPECT_EQ(host.view.GetFocusControl(), nullptr);
  EXPECT_TRUE(host.view.Children().empty());
  EXPECT_TRUE(button.expired());
}
