// Both dialogs' pages through the one page model, on their real layouts:
// what each page declares lies on it, showing it hides the others and moves
// a keyboard user's focus mark there, and Enter and closing act as the
// dialog needs.
#include <windows.h>
#include <ole2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/installdlglogic.h"
#include "skinui/dpiscale.h"
#include "skinui/resdoc.h"
#include "skinui/swpages.h"
#include "skinui/testhost.h"
#include "uninstall/uninstallflow.h"

namespace {

class CPagesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    OleInitialize(nullptr);
    OverrideDpiPercent(100);
  }
  void TearDown() override { OleUninitialize(); }
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CPagesEnvironment);

enum Dialog { Installer, Uninstaller };

namespace I = InstallDlgIds;
namespace U = UnInstallUi;

struct PageCase {
  Dialog dialog;
  int page;
  int from;     // a control of another page that has the focus mark
  int focus;    // where the mark lands when the page shows
  int enter;    // what Enter presses with the focus on no control
  int focused;  // a control of the page with the focus ...
  int pressed;  // ... and what Enter then presses
  bool closable;
};

const PageCase kCases[] = {
    {Installer, I::PageOptions, I::RunButton, I::InstallButton, I::InstallButton, I::OptionsClose, I::InstallButton,
     true},
    {Installer, I::PageProgress, I::InstallButton, I::ProgressBar, 0, I::ProgressMinimise, 0, false},
    {Installer, I::PageFinish, I::ProgressBar, I::RunButton, 0, I::FinishClose, I::FinishClose, true},
    {Installer, I::PageFailure, I::ProgressBar, I::RetryButton, 0, I::FailureClose, I::FailureClose, true},
    // A stray Enter on the confirm page starts no uninstall.
    {Uninstaller, U::PageConfirm, U::FinishButton, U::UninstallNow, 0, U::NotNow, U::NotNow, true},
    {Uninstaller, U::PageProgress, U::UninstallNow, U::ProgressBar, 0, U::ProgressMinimize, U::ProgressMinimize, false},
    {Uninstaller, U::PageFinish, U::ProgressBar, U::FinishButton, U::FinishButton, U::FinishClose, U::FinishClose,
     true},
    {Uninstaller, U::PageFail, U::ProgressBar, U::FailButton, U::FailButton, U::FailClose, U::FailClose, true},
};

bool Inside(const CSWControlPtr& control, int page) {
  for (const CSWControl* c = control.get(); c; c = c->GetParent()) {
    if (c->GetId() == page) return true;
  }
  return false;
}

class PagesTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PagesTest, ShowFocusEnterClose) {
  const PageCase& c = GetParam();
  const CSWPages& pages = c.dialog == Installer ? CInstallDlgLogic::Pages() : CUnInstallFlow::Pages();
  std::string xml;
  ASSERT_TRUE(LoadResourceData(c.dialog == Installer ? 500 : 510, L"XML", &xml));
  CTestHost host;
  ASSERT_TRUE(host.Open(xml));

  const SWPage* page = pages.Find(c.page);
  ASSERT_NE(page, nullptr);
  std::vector<int> declared = page->buttons;
  for (int id : {page->closeButton, page->minimiseButton, page->focus, page->enter}) {
    if (id) declared.push_back(id);
  }
  for (int id : declared) EXPECT_TRUE(Inside(host.Find(id), c.page)) << id << " is not on page " << c.page;

  // A mouse user's focus stays where it is.
  pages.Show(host.view, c.page);
  EXPECT_EQ(host.view.GetFocusControl(), nullptr);
  host.Find(c.from)->SendNotify(NotifyFocusWanted, false);
  pages.Show(host.view, c.page);
  EXPECT_EQ(pages.Shown(host.view), c.page);
  for (const SWPage& p : pages.All()) EXPECT_EQ(host.Find(p.id)->IsVisible(), p.id == c.page) << p.id;
  CSWControlPtr focus = host.view.GetFocusControl();
  EXPECT_EQ(focus ? focus->GetId() : 0, c.focus);

  EXPECT_EQ(pages.EnterTarget(c.page, 0), c.enter);
  EXPECT_EQ(pages.EnterTarget(c.page, c.from), c.enter) << "a control of another page";
  EXPECT_EQ(pages.EnterTarget(c.page, c.focused), c.pressed);
  EXPECT_EQ(pages.Closable(c.page), c.closable);
}

INSTANTIATE_TEST_SUITE_P(BothDialogs, PagesTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  return std::string(info.param.dialog == Installer ? "Installer" : "Uninstaller") + std::to_string(info.param.page);
});

}  // namespace
