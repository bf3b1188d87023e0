// The main window itself: opened modally with a fake engine, driven from
// inside its own loop by mouse messages, read by an accessibility client.
#include <windows.h>
#include <oleacc.h>

#include <deque>
#include <functional>
#include <thread>

#include "installer/dlgfixture.h"
#include "installer/installmaindlg.h"
#include "skinui/swanimate.h"
#include "skinui/swcontainer.h"
#include "skinui/swedit.h"
#include "support/accutil.h"

using namespace InstallDlgIds;

namespace {

// An engine whose worker reports from a thread of its own, as the real one.
class CThreadedInstall : public CFakeInstall {
 public:
  // Joins the worker before the engine's members are destroyed, so the thread's captured this and
  // callback are never used after the object is gone.
  ~CThreadedInstall() override {
    if (worker.joinable()) worker.join();
  }
  // Keeps the callback for the worker and reports a package size at once; the return value 1 is
  // taken as success.
  int Init(IInstallCallBack* cb) override {
    callback = cb;
    cb->OnPackageSize(1000);
    return 1;
  }
  // Calls the base class first, then starts a thread that reports three writing steps (1, 2, 3 of
  // 3), then configuring, then done. The dialog thus receives progress from off its own thread.
  int StartInstall(int wait) override {
    CFakeInstall::StartInstall(wait);
    worker = std::thread([this] {
      for (int i = 1; i <= 3; ++i) callback->OnInstallProgress(StageWriting, 3, i);
      callback->OnInstallProgress(StageConfiguring, 0, 0);
      callback->OnInstallProgress(StageDone, 0, 0);
    });
    return 1;
  }
  IInstallCallBack* callback = nullptr;
  std::thread worker;
};

// Answers queued for ScriptedBox, taken front first; g_texts records the text of each box asked,
// in order.
std::deque<int> g_answers;
std::vector<std::wstring> g_texts;
// Replaces the dialog's message box. It records the text and returns the next queued answer, or
// MsgBoxConfirm once the queue is empty, so a test that queues nothing confirms every box.
int ScriptedBox(HWND, int, const std::wstring&, const std::wstring& text) {
  g_texts.push_back(text);
  if (g_answers.empty()) return MsgBoxConfirm;
  int a = g_answers.front();
  g_answers.pop_front();
  return a;
}

// Steps run on the window's thread from inside its modal loop, one per
// 10 ms tick until each returns true; the dialog is ended if they stall.
std::deque<std::function<bool()>> g_steps;
// The dialog being run, set by RunModal so that Tick can end it on a stall.
CInstallMainDlg* g_dlg = nullptr;
// Counts the 10 ms ticks since RunModal; the stall limit of 3000 ticks is about 30 s.
int g_ticks = 0;

// Runs on the dialog's thread. The while loop pops every leading step that returns true in this
// tick and stops at the first false, which is retried next tick. The timer is killed once the
// queue is empty. On a stall it records a failure, clears the queue and calls EndModal(-1), so
// DoModal returns -1.
void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
  if (++g_ticks > 3000) {
    ADD_FAILURE() << "the script stalled with " << g_steps.size() << " steps left";
    g_steps.clear();
    g_dlg->EndModal(-1);
  }
  while (!g_steps.empty() && g_steps.front()()) g_steps.pop_front();
  if (g_steps.empty()) KillTimer(nullptr, id);
}

// Resets the shared state and sets a windowless thread timer before DoModal, so the first tick
// arrives from inside the modal loop. Steps must therefore be queued before this call.
INT_PTR RunModal(CInstallMainDlg& dlg) {
  g_dlg = &dlg;
  g_ticks = 0;
  SetTimer(nullptr, 0, 10, &Tick);
  return dlg.DoModal(nullptr);
}

// Sends move, press and release at the centre of the control's rect straight to the dialog window.
// For example, a rect of (10,20)-(110,60) gives the point (60,40). ASSERT_TRUE returns only from
// Click, so the calling step goes on after a missing control.
void Click(CInstallMainDlg& dlg, int id) {
  CSWControlPtr c = FindControlById(dlg.View(), id);
  ASSERT_TRUE(c) << id;
  const RECT r = c->GetRect();
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessageW(dlg.Hwnd(), WM_MOUSEMOVE, 0, at);
  SendMessageW(dlg.Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(dlg.Hwnd(), WM_LBUTTONUP, 0, at);
}

using testutil::I4;

// What Describe reads of one child; a field stays empty or 0 when its query fails.
struct AccInfo {
  std::wstring name;
  LONG role = 0;
  LONG state = 0;
};

// Finds the child by the negated control id and reads its name, role and state through
// CHILDID_SELF. With keep, the caller receives the reference and must Release it; without keep, it
// is released here. A missing child gives a default AccInfo whose state 0 fails any check
// expecting a flag.
AccInfo Describe(IAccessible* root, int id, IAccessible** keep = nullptr) {
  AccInfo info;
  IAccessible* acc = testutil::AccChild(root, -id);
  if (!acc) return info;
  BSTR name = nullptr;
  if (acc->get_accName(I4(CHILDID_SELF), &name) == S_OK && name) info.name = testutil::TakeBstr(name);
  VARIANT v;
  VariantInit(&v);
  if (acc->get_accRole(I4(CHILDID_SELF), &v) == S_OK) info.role = v.lVal;
  VariantInit(&v);
  if (acc->get_accState(I4(CHILDID_SELF), &v) == S_OK) info.state = v.lVal;
  if (keep)
    *keep = acc;
  else
    acc->Release();
  return info;
}

class MainDlgTest : public ::testing::Test {
 protected:
  // Clears the queues a previous test may have left and replaces the animation wait with one that
  // counts frames. The old wait is restored in TearDown.
  void SetUp() override {
    g_answers.clear();
    g_texts.clear();
    g_steps.clear();
    old_ = SetAnimationWait([this](const SWAnimFrame&) { ++frames; });
  }
  void TearDown() override { SetAnimationWait(old_); }

  SWAnimWait old_;
  int frames = 0;
  testutil::CTempDir tmp;
};

TEST_F(MainDlgTest, AccessibilityClientNamesTheOptionsPage) {
  CInstallMainDlg dlg(&ScriptedBox, std::make_unique<CFakeInstall>());
  bool shown = false;
  g_steps.push_back([&] {
    shown = IsWindowVisible(dlg.Hwnd()) != FALSE;
    IAccessible* root = nullptr;
    EXPECT_EQ(AccessibleObjectFromWindow(dlg.Hwnd(), OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&root)),
              S_OK);
    if (!root) return true;
    const AccInfo minimise = Describe(root, OptionsMinimise);
    EXPECT_EQ(minimise.name, L"最小化");
    EXPECT_EQ(minimise.role, ROLE_SYSTEM_PUSHBUTTON);
    const AccInfo close = Describe(root, OptionsClose);
    EXPECT_EQ(close.name, L"关闭");
    EXPECT_EQ(close.role, ROLE_SYSTEM_PUSHBUTTON);
    const AccInfo install = Describe(root, InstallButton);
    EXPECT_EQ(install.name, L"立即安装");
    EXPECT_EQ(install.role, ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_FALSE(install.state & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE));
    IAccessible* box = nullptr;
    const AccInfo license = Describe(root, LicenseCheck, &box);
    EXPECT_EQ(license.name, L"同意Norwick软件许可协议");
    EXPECT_EQ(license.role, ROLE_SYSTEM_CHECKBUTTON);
    EXPECT_TRUE(license.state & STATE_SYSTEM_FOCUSABLE);
    EXPECT_FALSE(license.state & STATE_SYSTEM_CHECKED);
    // The plans box exists in the accessibility tree but is reported invisible on this page.
    EXPECT_TRUE(Describe(root, PlansCheck).state & STATE_SYSTEM_INVISIBLE);
    if (box) {
      // The screen reader's "do it" ticks the box, and the window hears it.
      Click(dlg, InstallButton);  // refused: the button is disabled until the box is ticked
      // The click did not go through, so the button is still reported unavailable.
      EXPECT_TRUE(Describe(root, InstallButton).state & STATE_SYSTEM_UNAVAILABLE);
      EXPECT_EQ(box->accDoDefaultAction(I4(CHILDID_SELF)), S_OK);
      EXPECT_TRUE(Describe(root, LicenseCheck).state & STATE_SYSTEM_CHECKED);
      EXPECT_FALSE(Describe(root, InstallButton).state & STATE_SYSTEM_UNAVAILABLE);
      box->Release();
    }
    root->Release();
    // Closing from the options page ends the modal loop; DoModal is expected to return 6.
    SendMessageW(dlg.Hwnd(), WM_CLOSE, 0, 0);
    return true;
  });
  EXPECT_EQ(RunModal(dlg), 6);
  EXPECT_TRUE(shown);
  EXPECT_GT(frames, 0);  // opened and closed with animations
}

TEST_F(MainDlgTest, ClicksRunAnInstallToTheFinishPage) {
  auto owned = std::make_unique<CThreadedInstall>();
  CThreadedInstall& engine = *owned;
  CInstallMainDlg dlg(&ScriptedBox, std::move(owned));
  const std::wstring folder = tmp / L"Picked\\";
  bool closedWhileBusy = false;
  // All the options-page work happens in one tick. After Enter the dialog is on the progress page,
  // so the WM_CLOSE sent afterwards tests that the window stays open while the install is busy.
  g_steps.push_back([&] {
    Click(dlg, InstallButton);  // license not accepted yet
    EXPECT_EQ(g_texts, std::vector<std::wstring>{GetString(L"invalidagreementlicense")});
    Click(dlg, CustomLink);
    Click(dlg, LicenseCheck);
    // Typed into the folder field, then Enter there starts the install.
    auto edit = std::dynamic_pointer_cast<CSWEditBase>(FindControlById(dlg.View(), FolderEdit));
    EXPECT_TRUE(edit && IsWindowVisible(edit->RealHwnd()));
    if (!edit) return true;
    SendMessageW(edit->RealHwnd(), EM_SETSEL, 0, -1);
    for (wchar_t ch : folder) SendMessageW(edit->RealHwnd(), WM_CHAR, ch, 0);
    SendMessageW(edit->RealHwnd(), WM_KEYDOWN, VK_RETURN, 0);
    // Enter in the folder field starts the install within the SendMessage call, so the page has
    // already changed here.
    EXPECT_EQ(dlg.Logic().VisiblePage(), PageProgress);
    EXPECT_FALSE(IsWindowVisible(edit->RealHwnd()));  // went with its page
    SendMessageW(dlg.Hwnd(), WM_CLOSE, 0, 0);
    closedWhileBusy = IsWindow(dlg.Hwnd()) && dlg.Logic().VisiblePage() == PageProgress;
    return true;
  });
  // Returns false until a progress tick finds the worker's reports and the logic reaches the
  // finish page. The worker may still be reporting, so this step can take several ticks.
  g_steps.push_back([&] {
    // Ticks sent directly rather than waiting for the 50 ms timer.
    SendMessageW(dlg.Hwnd(), WM_TIMER, kProgressTimer, 0);
    return dlg.Logic().VisiblePage() == PageFinish;
  });
  g_steps.push_back([&] {
    Click(dlg, FinishClose);
    return true;
  });
  // Clicking FinishClose ends the dialog with that control's id as its result.
  EXPECT_EQ(RunModal(dlg), FinishClose);
  EXPECT_TRUE(closedWhileBusy);
  // The engine received exactly one path: the folder as typed, trailing backslash included.
  EXPECT_EQ(engine.paths, std::vector<std::wstring>{folder});
  EXPECT_TRUE(dlg.Logic().Succeeded());
}

}  // namespace
