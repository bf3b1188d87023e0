// The running-application check against the demo application, started for
// real from a copy in the install folder.
#include <windows.h>
#include <shlobj.h>

#include "common/sleeper.h"
#include "common/utilfunc.h"
#include "installer/dlgfixture.h"

using namespace InstallDlgIds;

namespace {

// Waits of the check, counted and shortened.
class CShortSleeper : public UtilFunc::ISleeper {
 public:
  // Adds the requested time to waited but sleeps only 20 ms, so the check's waits are counted in
  // full yet take little real time.
  void Sleep(DWORD ms) override {
    waited += ms;
    ::Sleep(20);
  }
  DWORD waited = 0;
};

class RunningTest : public InstallDlgTest {
 protected:
  void SetUp() override {
    InstallDlgTest::SetUp();
    folder = tmp / L"App\\";
    CreateDirectoryW(folder.c_str(), nullptr);
  }

  CShortSleeper sleeper;
  // Declared after sleeper, so it is constructed after it and destroyed before it, and the sleeper
  // stays installed for the whole test.
  UtilFunc::CSleeperScope sleeperScope{&sleeper};
  std::wstring folder;
};

// With no process started from the folder, the check passes without asking anything.
TEST_F(RunningTest, NothingRunningAsksNothing) {
  EXPECT_TRUE(logic.CheckRunningApplication(folder));
  EXPECT_TRUE(window.asked.empty());
}

// The answer to "end the running application?" and what follows.
struct AnswerCase {
  const char* name;
  int answer;
  bool goesOn;
  bool stillRunning;
};

// goesOn means the page moves to progress and the engine is asked to wait once; stillRunning means
// the demo app is alive afterwards. NotShown goes on but leaves the app running.
const AnswerCase kAnswers[] = {
    {"Yes", MsgBoxYes, true, false},
    {"No", MsgBoxNo, false, true},
    {"ClosedWithoutAnswer", MsgBoxClosed, false, true},
    {"NotShown", MsgBoxNotShown, true, true},
};

class RunningAnswerTest : public RunningTest, public ::testing::WithParamInterface<AnswerCase> {};

// Starts the demo app in the default path and answers the single Yes/No box with the row's answer.
// The install button is then pressed with the license ticked.
TEST_P(RunningAnswerTest, InstallButton) {
  const AnswerCase& c = GetParam();
  testutil::CDemoApp app;
  SHCreateDirectoryExW(nullptr, defaultPath.c_str(), nullptr);
  ASSERT_TRUE(app.Start(defaultPath + L"Corvo.exe"));
  window.answers = {c.answer};
  CheckLicense();
  logic.OnCommand(InstallButton);

  ASSERT_EQ(window.asked.size(), 1u);
  EXPECT_EQ(window.asked[0].first, MsgBoxTypeYesNo);
  EXPECT_EQ(window.asked[0].second, L"alreadyrunnotify");
  EXPECT_EQ(logic.VisiblePage(), c.goesOn ? PageProgress : PageOptions);
  EXPECT_EQ(engine.waits.size(), c.goesOn ? 1u : 0u);
  if (c.stillRunning) {
    EXPECT_TRUE(app.Running());
  } else {
    // The app does not end at once, so this polls up to 200 times every 25 ms, about 5 s.
    for (int i = 0; i < 200 && app.Running(); ++i) Sleep(25);
    EXPECT_FALSE(app.Running());
  }
}

INSTANTIATE_TEST_SUITE_P(Installer, RunningAnswerTest, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// The render program in the version folder named by the ini counts as running. Answering Yes ends
// it, and the check asks the sleeper for at least 500 ms of waits.
TEST_F(RunningTest, RenderProcessOfTheInstalledVersionCounts) {
  testutil::WriteFile(folder + L"Corvo.ini", "[Common]\r\nVersion=10.01.07C\r\n");
  CreateDirectoryW((folder + L"10.01.07C").c_str(), nullptr);
  testutil::CDemoApp render;
  ASSERT_TRUE(render.Start(folder + L"10.01.07C\\CorvoRender.exe"));
  window.answers = {MsgBoxYes};
  EXPECT_TRUE(logic.CheckRunningApplication(folder));
  EXPECT_EQ(window.asked.size(), 1u);
  EXPECT_FALSE(UtilFunc::IsPathFileRunning(folder + L"10.01.07C\\CorvoRender.exe"));
  EXPECT_GE(sleeper.waited, 500u);
}

// Only a process whose path is inside the install folder counts; one with the same file name
// elsewhere does not.
TEST_F(RunningTest, SameNameElsewhereDoesNotCount) {
  CreateDirectoryW((tmp / L"Other").c_str(), nullptr);
  testutil::CDemoApp other;
  ASSERT_TRUE(other.Start(tmp / L"Other\\Corvo.exe"));
  EXPECT_TRUE(logic.CheckRunningApplication(folder));
  EXPECT_TRUE(window.asked.empty());
}

}  // namespace
