// The message box over the installer's own documents (strings, skins,
// styles, layout 501), driven through its window's messages.
#include <windows.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "skinui/gdiplusstart.h"
#include "skinui/msgbox.h"
#include "skinui/resdoc.h"
#include "skinui/swskin.h"

namespace {

// Prepares OLE, GDI+ and the string table, skins and styles once for every message box test.
class CMsgBoxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    OleInitialize(nullptr);
    gdiplus_ = std::make_unique<CSWGdiplusStart>();
    ASSERT_TRUE(LoadStringTable());
    ASSERT_TRUE(LoadSkins());
    ASSERT_TRUE(LoadStyles());
  }
  // GDI+ is released before OLE is uninitialised, the reverse of SetUp.
  void TearDown() override {
    gdiplus_.reset();
    OleUninitialize();
  }

 private:
  std::unique_ptr<CSWGdiplusStart> gdiplus_;
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CMsgBoxEnvironment);

// Runs `script` once the box is on screen, from inside its modal loop.
CMsgBox* g_box = nullptr;
// `g_box` and `g_script` pass the running box and its script from RunBox to OnTick; only one box
// runs at a time.
std::function<void(CMsgBox&)> g_script;

// Runs inside DoModal's message loop. It waits until the box window exists and is visible, then
// kills the timer and moves the script out before calling it, so the script runs only once even if
// it pumps messages and another tick arrives.
void CALLBACK OnTick(HWND, UINT, UINT_PTR timer, DWORD) {
  if (!g_box || !g_box->Hwnd() || !IsWindowVisible(g_box->Hwnd())) return;
  KillTimer(nullptr, timer);
  auto script = std::move(g_script);
  g_script = nullptr;
  if (script) script(*g_box);
}

// A thread timer (null window) ticks every 10 ms into OnTick while DoModal blocks; killing it
// afterwards covers a box that closed before the script ran.
INT_PTR RunBox(CMsgBox& box, std::function<void(CMsgBox&)> script) {
  g_box = &box;
  g_script = std::move(script);
  UINT_PTR timer = SetTimer(nullptr, 0, 10, OnTick);
  INT_PTR r = box.DoModal(nullptr);
  KillTimer(nullptr, timer);
  g_box = nullptr;
  return r;
}

// Midpoint of the control's rectangle; e.g. (10,20)-(110,60) gives (60,40). A missing id records a
// failure and returns (0,0).
POINT Center(CMsgBox& box, int id) {
  CSWControlPtr c = FindControlById(box.View(), id);
  EXPECT_TRUE(c) << id;
  if (!c) return {0, 0};
  RECT r = c->GetRect();
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Sends move, press and release synchronously at the control's centre, the move first so the
// control is under the pointer before the press.
void Click(CMsgBox& box, int id) {
  POINT p = Center(box, id);
  LPARAM at = MAKELPARAM(p.x, p.y);
  SendMessageW(box.Hwnd(), WM_MOUSEMOVE, 0, at);
  SendMessageW(box.Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(box.Hwnd(), WM_LBUTTONUP, 0, at);
}

bool Visible(CMsgBox& box, int id) {
  CSWControlPtr c = FindControlById(box.View(), id);
  return c && c->IsVisible();
}

std::wstring Caption(CMsgBox& box, int id) {
  CSWControlPtr c = FindControlById(box.View(), id);
  return c ? c->GetCaption() : L"<none>";
}

struct AnswerCase {
  const char* name;
  int type;
  int press;  // control clicked; 0: WM_CLOSE
  INT_PTR answer;
};

// The close button (5003) answers No for both types, while WM_CLOSE answers Closed; the window
// must be gone once DoModal returns.
TEST(MsgBox, AnswersByButton) {
  const AnswerCase cases[] = {
      {"yes", MsgBoxTypeYesNo, 5006, MsgBoxYes},
      {"no", MsgBoxTypeYesNo, 5007, MsgBoxNo},
      {"close button", MsgBoxTypeYesNo, 5003, MsgBoxNo},
      {"confirm", MsgBoxTypeConfirm, 5008, MsgBoxConfirm},
      {"close button, confirm box", MsgBoxTypeConfirm, 5003, MsgBoxNo},
      {"alt+f4", MsgBoxTypeConfirm, 0, MsgBoxClosed},
      {"alt+f4, yes/no box", MsgBoxTypeYesNo, 0, MsgBoxClosed},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMsgBox box;
    box.m_nType = c.type;
    INT_PTR r = RunBox(box, [&](CMsgBox& b) {
      if (c.press)
        Click(b, c.press);
      else
        PostMessageW(b.Hwnd(), WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(r, c.answer);
    EXPECT_FALSE(box.Hwnd());
  }
}

// No layout exists for 9999, so DoModal returns NotShown without ever creating a window.
TEST(MsgBox, NotShownWithoutLayout) {
  CMsgBox box(9999);
  EXPECT_EQ(box.DoModal(nullptr), MsgBoxNotShown);
  EXPECT_FALSE(box.Hwnd());
}

struct InitCase {
  const char* name;
  int type;
  bool yes, no, confirm;
};

// Type 7 is neither yes/no nor confirm, so the buttons stay as the layout has them, with only
// confirm shown. Each box also gets its title from the string table, a minimise box, a big icon
// and the layered style.
TEST(MsgBox, ButtonsTextsAndWindowByType) {
  const InitCase cases[] = {
      {"yes/no", MsgBoxTypeYesNo, true, true, false},
      {"confirm", MsgBoxTypeConfirm, false, false, true},
      {"other type keeps the layout", 7, false, false, true},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMsgBox box;
    box.m_nType = c.type;
    RunBox(box, [&](CMsgBox& b) {
      EXPECT_EQ(Visible(b, 5006), c.yes);
      EXPECT_EQ(Visible(b, 5007), c.no);
      EXPECT_EQ(Visible(b, 5008), c.confirm);
      // The layout's texts stay when none is given.
      EXPECT_EQ(Caption(b, 5001), GetString(L"msgboxtitle"));
      EXPECT_EQ(Caption(b, 5005), GetString(L"alreadyrunnotify"));
      wchar_t title[64] = {};
      GetWindowTextW(b.Hwnd(), title, 64);
      EXPECT_EQ(title, GetString(L"apptitle"));
      EXPECT_TRUE(GetWindowLongPtrW(b.Hwnd(), GWL_STYLE) & WS_MINIMIZEBOX);
      EXPECT_TRUE(SendMessageW(b.Hwnd(), WM_GETICON, ICON_BIG, 0));
      EXPECT_TRUE(GetWindowLongPtrW(b.Hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
      b.EndModal(1);
    });
  }
  // Guards against the caption checks passing only because both sides are empty.
  EXPECT_FALSE(GetString(L"msgboxtitle").empty());
}

TEST(MsgBox, TitleAndTextReplaced) {
  CMsgBox box;
  box.m_strTitle = L"Title";
  box.m_strText = L"A message";
  RunBox(box, [](CMsgBox& b) {
    EXPECT_EQ(Caption(b, 5001), L"Title");
    EXPECT_EQ(Caption(b, 5005), L"A message");
    b.EndModal(1);
  });
}

// Presses Tab at most eight times until the yes button (5006) has the focus, then presses Space on
// it. If the box is still open afterwards, WM_CLOSE ends it, so the answer check fails instead of
// the test hanging.
TEST(MsgBox, TabThenSpaceAnswersWithTheFocusedButton) {
  CMsgBox box;
  box.m_nType = MsgBoxTypeYesNo;
  INT_PTR r = RunBox(box, [](CMsgBox& b) {
    // Tab until the yes button holds the focus, then release Space on it.
    for (int i = 0; i < 8; ++i) {
      CSWControlPtr f = b.View().GetFocusControl();
      if (f && f->GetId() == 5006) break;
      SendMessageW(b.Hwnd(), WM_KEYDOWN, VK_TAB, 0);
      SendMessageW(b.Hwnd(), WM_KEYUP, VK_TAB, 0);
    }
    CSWControlPtr f = b.View().GetFocusControl();
    EXPECT_TRUE(f && f->GetId() == 5006);
    SendMessageW(b.Hwnd(), WM_KEYDOWN, VK_SPACE, 0);
    SendMessageW(b.Hwnd(), WM_KEYUP, VK_SPACE, 0);
    if (b.Hwnd()) PostMessageW(b.Hwnd(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(r, MsgBoxYes);
}

TEST(MsgBox, DrawsItsFrameAndButtons) {
  CMsgBox box;
  box.m_nType = MsgBoxTypeConfirm;
  RunBox(box, [](CMsgBox& b) {
    // The confirm button and the page are opaque; outside the frame's
    // shadow the window is clear.
    POINT p = Center(b, 5008);
    // The top byte of a pixel is its alpha: 0xFF is opaque and 0 is fully clear.
    EXPECT_EQ(b.PixelAt(p.x, p.y) >> 24, 0xFFu);
    POINT t = Center(b, 5005);
    EXPECT_EQ(b.PixelAt(t.x, t.y) >> 24, 0xFFu);
    EXPECT_EQ(b.PixelAt(b.Width() - 1, b.Height() - 1), 0u);
    b.EndModal(1);
  });
}

// Records the first visible window of this thread and closes it.
struct ShownWindow {
  std::wstring className;
  bool layered = false;
};
ShownWindow g_shown;

// Skips hidden windows; for the first visible one it records the class and layered style, posts
// WM_CLOSE and returns FALSE to stop the enumeration.
BOOL CALLBACK CloseShown(HWND hwnd, LPARAM) {
  if (!IsWindowVisible(hwnd)) return TRUE;
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  g_shown.className = name;
  g_shown.layered = (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  return FALSE;
}

// Keeps retrying every 10 ms until EnumThreadWindows returns FALSE, as it does once CloseShown has
// stopped it.
void CALLBACK OnNoticeTick(HWND, UINT, UINT_PTR timer, DWORD) {
  if (!EnumThreadWindows(GetCurrentThreadId(), CloseShown, 0)) KillTimer(nullptr, timer);
}

// ShowNotice blocks until its window closes, so the thread timer is what finds and closes the
// window; a layered window of another class means the skinned box was used.
TEST(MsgBox, NoticeIsTheSkinnedBoxOnceTheSkinsAreLoaded) {
  g_shown = ShownWindow();
  UINT_PTR timer = SetTimer(nullptr, 0, 10, OnNoticeTick);
  ShowNotice(L"A notice");
  KillTimer(nullptr, timer);
  EXPECT_NE(g_shown.className, L"#32770");  // the system's dialog class
  EXPECT_TRUE(g_shown.layered);
}

}  // namespace
