/*
 * Tests the skinned edit and rich edit controls. Each is a pop-up window holding a real system
 * edit, placed over the control's frame in the host window. CEditHost loads styles, skins and a
 * layout, can create its window later, and forwards WM_MOVE to the view so the pop-ups follow the
 * window. Tests check captions set before and after the window exists, key and focus
 * notifications, placement, visibility and lifetime, answers to colour requests and the brushes
 * behind them, creation styles, fonts scaled by DPI, repaint on change, hover tracking and the
 * accessible role. The last tests run an edit inside a modal CSWindowImlp window.
 */
#include <gtest/gtest.h>

#include <richedit.h>

#include <cstdlib>
#include <functional>

#include "skinui/dpiscale.h"
#include "skinui/recordsurface.h"
#include "skinui/resdoc.h"
#include "skinui/skinfixture.h"
#include "skinui/swedit.h"
#include "skinui/swwindowimpl.h"
#include "skinui/testhost.h"

namespace {

// 1112 has a frame skin, the e_white style and a background colour. 2 is read-only with no style,
// 3 is a read-only rich edit, and 4 is hidden with the e_black style.
const char kLayout[] =
    "<window width='600' height='400'><view pos='0,0,600,400'>"
    "<edit id='1112' skin='e_frame' style='e_white' bgcolor='0x00F16A21' caption='C:\\Tarrow' pos='80,192,363,30'/>"
    "<edit id='2' readonly='true' pos='80,240,200,30'/>"
    "<richedit id='3' readonly='true' bgcolor='0x00FF0000' caption='rich' pos='300,240,200,60'/>"
    "<edit id='4' style='e_black' visible='false' pos='80,320,200,30'/>"
    "</view></window>";

// The tree can be loaded before the window exists, and the window forwards
// its moves to the view, as the skinned host does.
class CEditHost : public CTestHost {
 public:
  bool Load(const std::string& layout) {
    // static, so the style and skin documents are loaded once per process, by the first host that
    // loads.
    static const bool docs = LoadStylesXml(
                                 "<styles><style id='e_white' FontSize='13' NormalTextColor='0xFFFFFF'/>"
                                 "<style id='e_black' NormalTextColor='0'/></styles>") &&
                             LoadSkinsXml("<skins><skin id='e_frame' imgsrc='100' statecount='4'/></skins>");
    EXPECT_TRUE(docs);
    return LoadLayoutXml(layout, view, nullptr);
  }
  bool Start() {
    RECT rc = {100, 100, 700, 500};
    // A WS_POPUP window at 100,100 has its client origin there on screen, which the placement
    // tests' expected rectangles build on.
    if (!Create(nullptr, WS_POPUP, 0, rc)) return false;
    // The owner is set before WM_CREATE reaches the view, because an edit without an owner makes
    // no window.
    view.SetOwner(Hwnd());
    Send(WM_CREATE, 0, 0);
    return true;
  }
  bool Open(const std::string& layout) { return Load(layout) && Start(); }
  std::shared_ptr<CSWEditBase> Edit(int id) { return std::dynamic_pointer_cast<CSWEditBase>(Find(id)); }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> out;
    for (const SWNotify& n : notifies) out.push_back(n.code);
    return out;
  }

 protected:
  // WM_MOVE is passed on to the view, whose answer becomes the window's, so the pop-ups are moved
  // with the window.
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    if (msg == WM_MOVE) {
      result = Send(msg, wParam, lParam);
      return true;
    }
    return CTestHost::HandleMessage(msg, wParam, lParam, result);
  }
};

RECT ScreenRectOf(HWND hwnd) {
  RECT r = {};
  GetWindowRect(hwnd, &r);
  return r;
}

std::wstring TextOf(HWND hwnd) {
  wchar_t buf[256] = {};
  GetWindowTextW(hwnd, buf, 256);
  return buf;
}

// Delivers the thread's messages until the condition holds (or 5 s pass).
bool PumpUntil(const std::function<bool()>& done) {
  DWORD start = GetTickCount();
  while (!done()) {
    // Unsigned subtraction keeps the elapsed time right even if GetTickCount wraps.
    if (GetTickCount() - start > 5000) return false;
    // Waits up to 50 ms for input, then drains and dispatches everything queued.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  return true;
}

struct ColorAnswer {
  HBRUSH brush;
  COLORREF brushColor, textColor;
  int bkMode;
};

// A colour request as the real edit sends it to its parent.
ColorAnswer AskColor(const CSWEditBase& e, UINT msg) {
  // The request goes out with a memory DC, and the text colour and background mode the answer set
  // on it are read back before the DC is deleted.
  HDC dc = CreateCompatibleDC(nullptr);
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(e.PopupHwnd(), msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(e.RealHwnd())));
  LOGBRUSH lb = {};
  GetObjectW(brush, sizeof(lb), &lb);
  ColorAnswer a = {brush, lb.lbColor, GetTextColor(dc), GetBkMode(dc)};
  DeleteDC(dc);
  return a;
}

using DpiGuard = skintest::CDpiScope;

}  // namespace

TEST(Edit, TypedTextIsWhatGetCaptionReturns) {
  CEditHost host;
  ASSERT_TRUE(host.Open(kLayout));
  auto e = host.Edit(1112);
  ASSERT_TRUE(e && e->RealHwnd());
  EXPECT_EQ(e->GetCaption(), L"C:\\Tarrow");
  // Selecting everything makes the typed characters replace the whole caption.
  SendMessageW(e->RealHwnd(), EM_SETSEL, 0, -1);
  for (wchar_t ch : std::wstring(L"D:\\App")) SendMessageW(e->RealHwnd(), WM_CHAR, ch, 1);
  EXPECT_EQ(e->GetCaption(), L"D:\\App");
  EXPECT_EQ(host.view.GetControlText(), L"D:\\App");
  host.view.SetControlText(1112, L"E:\\Other");
  EXPECT_EQ(TextOf(e->RealHwnd()), L"E:\\Other");
}

TEST(Edit, CaptionBeforeTheWindowIsOnlyStored) {
  CEditHost host;
  ASSERT_TRUE(host.Load(kLayout));
  auto e = host.Edit(1112);
  e->SetCaption(L"F:\\Early");
  // Before Start there is no window, so GetCaption returns empty; the text is kept and applied
  // when the window is made.
  EXPECT_EQ(e->GetCaption(), L"");
  EXPECT_EQ(e->PopupHwnd(), nullptr);
  ASSERT_TRUE(host.Start());
  EXPECT_EQ(TextOf(e->RealHwnd()), L"F:\\Early");
  EXPECT_EQ(e->GetCaption(), L"F:\\Early");
}

TEST(Edit, WithoutAnOwnerNoWindowIsMade) {
  CSWControlPtr e = CreateControl("edit");
  LRESULT r = 0;
  // WM_CREATE without an owner is handled with result -1, the value that makes a window's creation
  // fail.
  EXPECT_TRUE(e->ProcessMessage(nullptr, WM_CREATE, 0, 0, r));
  EXPECT_EQ(r, -1);
  EXPECT_FALSE(e->IsCreated());
  EXPECT_EQ(static_cast<CSWEditBase&>(*e).PopupHwnd(), nullptr);
  EXPECT_EQ(e->GetCaption(), L"");
}

TEST(Edit, KeysAreReportedAndStillReachTheEdit) {
  CEditHost host;
  ASSERT_TRUE(host.Open(kLayout));
  auto e = host.Edit(1112);
  e->SetCaption(L"abc");
  SendMessageW(e->RealHwnd(), EM_SETSEL, 0, 0);
  struct {
    WPARAM key;
    LPARAM flags;
    const wchar_t* text;
  } cases[] = {{VK_RETURN, 0x001C0001, L"abc"}, {VK_DELETE, 0x01530001, L"bc"}};
  for (const auto& c : cases) {
    host.notifies.clear();
    SendMessageW(e->RealHwnd(), WM_KEYDOWN, c.key, c.flags);
    ASSERT_EQ(host.notifies.size(), 1u) << c.key;
    const SWNotify& n = host.notifies[0];
    EXPECT_EQ(n.code, NotifyEditKey);
    EXPECT_EQ(n.idFrom, 1112u);
    EXPECT_EQ(n.wParam, c.key);
    EXPECT_EQ(n.lParam, static_cast<uint32_t>(c.flags));
    // Key reports carry no rectangle: all four sides are 0.
    EXPECT_EQ(n.left | n.top | n.right | n.bottom, 0);
    EXPECT_EQ(e->GetCaption(), c.text);
  }
}

// The margins' room, plus the client origin (100, 100): the single-line edit
// is one line high in its middle, where the frame's centre is; the rich edit
// fills the room.
TEST(Edit, PopupSitsOverTheFrameAndFollowsTheWindow) {
  CEditHost host;
  ASSERT_TRUE(host.Open(kLayout));
  struct {
    int id;
    RECT room;
    bool oneLine;
  } cases[] = {{1112, {185, 293, 538, 321}, true}, {3, {405, 344, 595, 396}, false}};
  for (const auto& c : cases) {
    auto e = host.Edit(c.id);
    RECT r = ScreenRectOf(e->PopupHwnd());
    EXPECT_EQ(r.left, c.room.left) << c.id;
    EXPECT_EQ(r.right, c.room.right) << c.id;
    if (c.oneLine) {
      HDC dc = GetDC(e->RealHwnd());
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(e->RealHwnd(), WM_GETFONT, 0, 0)));
      TEXTMETRICW tm = {};
      GetTextMetricsW(dc, &tm);
      SelectObject(dc, old);
      ReleaseDC(e->RealHwnd(), dc);
      EXPECT_EQ(r.bottom - r.top, tm.tmHeight) << c.id;
      // The centres are compared through doubled sums, so odd heights leave at most one pixel of
      // rounding.
      EXPECT_LE(std::abs((r.top + r.bottom) - (c.room.top + c.room.bottom)), 1)
          << c.id << ": " << r.top << "," << r.bottom;
    } else {
      EXPECT_EQ(r.top, c.room.top) << c.id;
      EXPECT_EQ(r.bottom, c.room.bottom) << c.id;
    }
    RECT client;
    GetClientRect(e->RealHwnd(), &client);
    EXPECT_EQ(client.right, r.right - r.left) << c.id;
    EXPECT_EQ(client.bottom, r.bottom - r.top) << c.id;
  }
  RECT before[2];
  for (int i = 0; i < 2; ++i) before[i] = ScreenRectOf(host.Edit(cases[i].id)->PopupHwnd());
  // The window moves from 100,100 to 250,180, so both pop-ups must shift by 150 and 80.
  SetWindowPos(host.Hwnd(), nullptr, 250, 180, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (int i = 0; i < 2; ++i) {
    RECT r = ScreenRectOf(host.Edit(cases[i].id)->PopupHwnd());
    EXPECT_EQ(r.left, before[i].left + 150) << cases[i].id;
    EXPECT_EQ(r.top, before[i].top + 80) << cases[i].id;
  }
  // A frame lower than a line: the window takes the whole room.
  auto e = host.Edit(1112);
  // A frame 10 high is under one line. With the window at 250,180 and margins of 5 and 1, the room
  // is 255..345 by 181..189.
  e->SetRect(0, 0, 100, 10);
  RECT r = ScreenRectOf(e->PopupHwnd());
  RECT want = {255, 181, 345, 189};
  EXPECT_TRUE(EqualRect(&r, &want)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

TEST(Edit, PopupFollowsVisibility) {
  CEditHost host;
  ASSERT_TRUE(host.Open(kLayout));
  // Hidden in the layout, so its pop-up is hidden from the start.
  EXPECT_FALSE(IsWindowVisible(host.Edit(4)->PopupHwnd()));
  HWND popup = host.Edit(1112)->PopupHwnd();
  EXPECT_TRUE(IsWindowVisible(popup));
  host.view.SetControlVisible(1112, false);
  EXPECT_FALSE(IsWindowVisible(popup));
  // Shown again without taking the activation from the window.
  ShowWindow(host.Hwnd(), SW_SHOW);
  ASSERT_EQ(GetActiveWindow(), host.Hwnd());
  host.view.SetControlVisible(1112, true);
  EXPECT_TRUE(IsWindowVisible(popup));
  EXPECT_EQ(GetActiveWindow(), host.Hwnd());
  // Closing the window takes the pop-up with it.
  host.Destroy();
  EXPECT_FALSE(IsWindow(popup));
}

TEST(Edit, ColourRequestsAreAnswered) {
  CEditHost host;
  ASSERT_TRUE(host.Open(kLayout));
  struct {
    int id;
    UINT msg;
    // 1112 gets its bgcolor and its style's text colour. A read-only edit with no style and a
    // style without a text colour both fall back to a white brush and 0x666666 text. Read-only
    // edits ask with WM_CTLCOLORSTATIC, as the system edit does.
    COLORREF brush, text;
  } cases[] = {
      {1112, WM_CTLCOLOREDIT, 0x00F16A21, 0xFFFFFF},  // the installer's folder field
      {2, WM_CTLCOLORSTATIC, 0xFFFFFF, 0x666666},     // read-only, no style
      {4, WM_CTLCOLOREDIT, 0xFFFFFF, 0x666666},       // style without a text colour
  };
  for (const auto& c : cases) {
    ColorAnswer a = AskColor(*host.Edit(c.id), c.msg);
    ASSERT_NE(a.brush, nullptr) << c.id;
    EXPECT_EQ(a.brushColor, c.brush) << c.id;
    EXPECT_EQ(a.textColor, c.text) << c.id;
    EXPECT_EQ(a.bkMode, TRANSPARENT) << c.id;
  }
}

TEST(Edit, ReadOnlyIsACreationStyle) {
  CEditHost host;
  ASSERT_TRUE(host.Open(kLayout));
  struct {
    int id;
    LONG style;
  } cases[] = {{1112, ES_AUTOHSCROLL}, {2, ES_AUTOHSCROLL | ES_READONLY}, {3, ES_MULTILINE | ES_READONLY}};
  for (const auto& c : cases) {
    HWND real = host.Edit(c.id)->RealHwnd();
    // Masked to the three edit styles, so other style bits cannot affect the comparison.
    LONG style = GetWindowLongW(real, GWL_STYLE) & (ES_AUTOHSCROLL | ES_READONLY | ES_MULTILINE);
    EXPECT_EQ(style, c.style) << c.id;
  }
  auto ro = host.Edit(2);
  // A typed character leaves a read-only edit empty.
  SendMessageW(ro->RealHwnd(), WM_CHAR, L'x', 1);
  EXPECT_EQ(ro->GetCaption(), L"");
  // A later attribute leaves the existing window as it is.
  ro->SetAttribute("readonly", "false");
  EXPECT_TRUE(GetWindowLongW(ro->RealHwnd(), GWL_STYLE) & ES_READONLY);
}

TEST(Edit, FontComesFromTheStyleScaledForTheScreen) {
  struct {
    int percent, id;
    LONG height;
  } cases[] = {{100, 1112, -13}, {100, 2, -12}, {150, 1112, -20}, {150, 2, -18}};
  for (const auto& c : cases) {
    DpiGuard dpi(c.percent);
    CEditHost host;
    ASSERT_TRUE(host.Open(kLayout));
    auto font = reinterpret_cast<HFONT>(SendMessageW(host.Edit(c.id)->RealHwnd(), WM_GETFONT, 0, 0));
    LOGFONTW lf = {};
    ASSERT_TRUE(GetObjectW(font, sizeof(lf), &lf)) << c.percent << " " << c.id;
    EXPECT_EQ(lf.lfHeight, c.height) << c.percent << " " << c.id;
    EXPECT_EQ(lf.lfCharSet, GB2312_CHARSET);
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    EXPECT_STREQ(lf.lfFaceName, L"\u5FAE\u8F6F\u96C5\u9ED1");
  }
}

TEST(Edit, FocusIsReportedToTheView) {
  CEditHost host;
  ASSERT_TRUE(host.Open(kLayout));
  auto e = host.Edit(1112);
  host.notifies.clear();
  SendMessageW(e->RealHwnd(), WM_SETFOCUS, 0, 0);
  ASSERT_FALSE(host.notifies.empty());
  EXPECT_EQ(host.notifies[0].code, NotifyFocusWanted);
  // The last report is a repaint whose left edge is the edit's x of 80.
  EXPECT_EQ(host.notifies.back().code, NotifyRepaint);
  EXPECT_EQ(host.notifies.back().left, 80);
  EXPECT_EQ(host.view.GetFocusControl(), e);
  EXPECT_TRUE(e->HasFocus());
  host.notifies.clear();
  SendMessageW(e->RealHwnd(), WM_KILLFOCUS, 0, 0);
  ASSERT_FALSE(host.notifies.empty());
  EXPECT_EQ(host.notifies[0].code, NotifyFocusLost);
  EXPECT_FALSE(e->HasFocus());
}

TEST(Edit, EveryTextChangeRepaintsTheWholeEdit) {
  CEditHost host;
  ASSERT_TRUE(host.Open(kLayout));
  auto e = host.Edit(1112);
  HWND real = e->RealHwnd();
  // Validated first, so any later update area can only come from the change notification.
  ValidateRect(real, nullptr);
  // The change notification as the system edit sends it to its parent.
  SendMessageW(e->PopupHwnd(), WM_COMMAND, MAKEWPARAM(0, EN_CHANGE), reinterpret_cast<LPARAM>(real));
  RECT dirty = {}, client = {};
  GetUpdateRect(real, &dirty, FALSE);
  GetClientRect(real, &client);
  EXPECT_TRUE(EqualRect(&dirty, &client));
}

// Mends: the colour brush is one per control, replaced when the colour
// changes and released with the control.
TEST(Edit, ColourBrushIsKeptReplacedAndReleased) {
  // Kept outside the scope so it can be checked after the host, and its control, are gone.
  HBRUSH last = nullptr;
  {
    CEditHost host;
    ASSERT_TRUE(host.Open(kLayout));
    auto e = host.Edit(1112);
    HBRUSH first = AskColor(*e, WM_CTLCOLOREDIT).brush;
    EXPECT_EQ(AskColor(*e, WM_CTLCOLOREDIT).brush, first);
    LRESULT r = 0;
    // Destroy and recreate the control's windows with a new bgcolor; the next request must answer
    // with a new brush and free the first.
    e->ProcessMessage(nullptr, WM_DESTROY, 0, 0, r);
    e->SetAttribute("bgcolor", "0x0000FF00");
    e->ProcessMessage(nullptr, WM_CREATE, 0, 0, r);
    ColorAnswer a = AskColor(*e, WM_CTLCOLOREDIT);
    EXPECT_EQ(a.brushColor, 0x0000FF00u);
    // GetObjectType returns 0 for a handle that is no longer a valid GDI object.
    EXPECT_EQ(GetObjectType(first), 0u) << "the old brush is released";
    last = a.brush;
    EXPECT_EQ(GetObjectType(last), static_cast<DWORD>(OBJ_BRUSH));
  }
  EXPECT_EQ(GetObjectType(last), 0u) << "released with the control";
}

// Mend: the real edit asks for leave reports, so its hover mark clears.
TEST(Edit, HoverMarkClearsWhenTheMouseLeaves) {
  CEditHost host;
  ASSERT_TRUE(host.Open(kLayout));
  auto e = std::dynamic_pointer_cast<CSWEdit>(host.Find(1112));
  RECT r = ScreenRectOf(e->RealHwnd());
  // The cursor is put over the edit so the hover holds; the mouse move marks it and starts leave
  // tracking.
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessageW(e->RealHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  EXPECT_TRUE(e->IsHoverMarked());
  // TME_QUERY reports the tracking currently active, which must name the real edit and include
  // TME_LEAVE.
  TRACKMOUSEEVENT query = {sizeof(query), TME_QUERY};
  TrackMouseEvent(&query);
  EXPECT_EQ(query.hwndTrack, e->RealHwnd());
  EXPECT_TRUE(query.dwFlags & TME_LEAVE);
  CRecordSurface hot;
  e->OnDraw(hot, nullptr, false);
  ASSERT_EQ(hot.Finals().size(), 1u);
  EXPECT_EQ(hot.Ops()[0].src.X, 26) << "frame cell 1 while the mouse is over the edit";
  SetCursorPos(0, 0);  // far from the edit
  // With the cursor away, the leave message reaches the edit through PumpUntil's dispatching and
  // clears the mark.
  EXPECT_TRUE(PumpUntil([&] { return !e->IsHoverMarked(); }));
  CRecordSurface cold;
  e->OnDraw(cold, nullptr, false);
  ASSERT_EQ(cold.Finals().size(), 1u);
  // Back to source X 0 once the mouse has left.
  EXPECT_EQ(cold.Ops()[0].src.X, 0);
}

// Mend: the rich edit's library is loaded before the first rich edit.
TEST(RichEdit, IsCreatedWithItsLibraryLoaded) {
  CEditHost host;
  ASSERT_TRUE(host.Open(kLayout));
  auto e = host.Edit(3);
  ASSERT_NE(e->RealHwnd(), nullptr);
  EXPECT_NE(GetModuleHandleW(L"riched20.dll"), nullptr);
  EXPECT_EQ(e->GetCaption(), L"rich");
  e->SetCaption(L"line one");
  EXPECT_EQ(e->GetCaption(), L"line one");
  // The previous background colour comes back: the one the layout gave.
  EXPECT_EQ(SendMessageW(e->RealHwnd(), EM_SETBKGNDCOLOR, 0, 0x123456), 0x00FF0000);
  // The pop-up carries the tool window extended style.
  EXPECT_TRUE(GetWindowLongW(e->PopupHwnd(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
}

TEST(Edit, AccessibleRoleIsText) {
  CSWControlPtr e = CreateControl("edit");
  VARIANT role;
  VariantInit(&role);
  VARIANT self;
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  ASSERT_EQ(e->get_accRole(self, &role), S_OK);
  EXPECT_EQ(role.vt, VT_I4);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
  // A null out-pointer is rejected.
  EXPECT_EQ(e->get_accRole(self, nullptr), E_INVALIDARG);
}

// White text on the blue field, as the system edit paints it.
TEST(Edit, PaintsTheInstallersColours) {
  CEditHost host;
  ASSERT_TRUE(host.Open(kLayout));
  HWND real = host.Edit(1112)->RealHwnd();
  RECT rc;
  GetClientRect(real, &rc);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  // WM_PRINTCLIENT makes the system edit paint its client area, background included because of
  // PRF_ERASEBKGND, into the bitmap.
  SendMessageW(real, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  int background = 0, white = 0;
  for (int y = 0; y < rc.bottom; ++y)
    for (int x = 0; x < rc.right; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      if (c == 0x00F16A21)
        ++background;
      else if (c == 0x00FFFFFF)
        ++white;
    }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  // More than half the pixels must be the field's background colour, and some must be white.
  EXPECT_GT(background, rc.right * rc.bottom / 2);
  EXPECT_GT(white, 0) << "the caption's strokes";
}

namespace {

// A skinned window with one edit (fixtures/edithost.xml); `script` runs
// inside its modal loop.
class CEditWindow : public CSWindowImlp<CEditWindow> {
 public:
  CEditWindow() : CSWindowImlp(602) {}
  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
      case WM_INITDIALOG:
        if (onInit) onInit(*this);
        // Posting WM_APP delays the script until the modal loop is running.
        PostMessageW(hwnd, WM_APP, 0, 0);
        return true;
      case WM_APP:
        if (script) script(*this);
        // Every run ends the loop with 1, which the tests check as DoModal's result.
        EndModal(1);
        return true;
      case WM_NOTIFY:
        if (const SWNotify* n = AsSWNotify(lParam))
          if (n->code == NotifyEditKey) keys.push_back(n->wParam);
        return false;  // the view still gets it
    }
    return false;
  }
  std::function<void(CEditWindow&)> onInit, script;
  std::vector<uint32_t> keys;
};

}  // namespace

TEST(Edit, FollowsItsSkinnedWindowAndReportsKeysToIt) {
  CEditWindow w;
  w.script = [](CEditWindow& w) {
    auto e = std::dynamic_pointer_cast<CSWEditBase>(FindControlById(w.View(), 1112));
    ASSERT_TRUE(e && e->PopupHwnd());
    EXPECT_TRUE(IsWindowVisible(e->PopupHwnd()));
    RECT win = ScreenRectOf(w.Hwnd()), before = ScreenRectOf(e->PopupHwnd());
    EXPECT_EQ(before.left, win.left + 25);
    EXPECT_LE(std::abs((before.top + before.bottom) - 2 * (win.top + 95)), 1) << "centred on the frame";
    // The window moves by 40,30, and the pop-up must move by the same amount.
    SetWindowPos(w.Hwnd(), nullptr, win.left + 40, win.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT after = ScreenRectOf(e->PopupHwnd());
    EXPECT_EQ(after.left, before.left + 40);
    EXPECT_EQ(after.top, before.top + 30);
    // Return is reported through the window's WM_NOTIFY handler, which records it in keys.
    SendMessageW(e->RealHwnd(), WM_KEYDOWN, VK_RETURN, 0x001C0001);
  };
  EXPECT_EQ(w.DoModal(nullptr), 1);
  EXPECT_EQ(w.keys, std::vector<uint32_t>{VK_RETURN});
}

TEST(Edit, TextsSetAsTheSkinnedWindowInitialisesReachItsWindows) {
  // Made once the window is shown, the edit's windows still carry what the
  // dialog's own start set.
  CEditWindow w;
  bool checked = false;
  w.onInit = [&checked](CEditWindow& w) {
    ASSERT_TRUE(std::dynamic_pointer_cast<CSWEditBase>(FindControlById(w.View(), 1112)));
    // Set during WM_INITDIALOG, before the posted WM_APP runs the script that reads it back from
    // the real edit.
    w.View().SetControlText(1112, L"D:\\App");
    checked = true;
  };
  bool reached = false;
  w.script = [&reached](CEditWindow& w) {
    auto e = std::dynamic_pointer_cast<CSWEditBase>(FindControlById(w.View(), 1112));
    ASSERT_TRUE(e && e->PopupHwnd() && e->RealHwnd());
    EXPECT_EQ(TextOf(e->RealHwnd()), L"D:\\App");
    reached = true;
  };
  EXPECT_EQ(w.DoModal(nullptr), 1);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(reached);
}
