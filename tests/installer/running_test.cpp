// The running-application check against the demo application, started for
// real from a copy in the install folder.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>

#include "common/sleeper.h"
#include "common/utilfunc.h"
#include "installer/dlgfixture.h"

using namespace InstallDlgIds;

namespace {

// Waits of the check, counted and shortened.
class CShortSleeper : public UtilFunc::ISleeper {
 public:
  void Sleep(DWORD ms) override {
    waited += ms;
    ::Sleep(20);
  }
  DWORD waited = 0;
};

class CRunningApp {
 public:
  // Copies the demo Corvo.exe to `exe` and starts it there.
  bool Start(const std::wstring& exe) {
    const char* demo = std::getenv("TARROW_DEMO_CORVO");
    if (!demo) return false;
    std::wstring from = L"Z:" + testutil::Widen(demo);
    std::replace(from.begin(), from.end(), L'/', L'\\');
    if (!CopyFileW(from.c_str(), exe.c_str(), FALSE)) return false;
    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    std::wstring cmd = L"\"" + exe + L"\"";
    if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    CloseHandle(pi.hThread);
    process_.reset(pi.hProcess);
    for (int i = 0; i < 200 && !UtilFunc::IsPathFileRunning(exe); ++i) Sleep(25);
    return UtilFunc::IsPathFileRunning(exe) != 0;
  }
  bool Running() const { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }
  ~CRunningApp() {
    if (process_ && Running()) {
      TerminateProcess(process_.get(), 0);
      WaitForSingleObject(process_.get(), 5000);
    }
  }

 private:
  UtilFunc::CHandle process_;
};

class RunningTest : public InstallDlgTest {
 protected:
  void SetUp() override {
    InstallDlgTest::SetUp();
    folder = tmp / L"App\\";
    CreateDirectoryW(folder.c_str(), nullptr);
  }

  CShortSleeper sleeper;
  UtilFunc::CSleeperScope sleeperScope{&sleeper};
  std::wstring folder;
};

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

const AnswerCase kAnswers[] = {
    {"Yes", MsgBoxYes, true, false},
    {"No", MsgBoxNo, false, true},
    {"ClosedWithoutAnswer", MsgBoxClosed, false, true},
    {"NotShown", MsgBoxNotShown, true, true},
};

class RunningAnswerTest : public RunningTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(RunningAnswerTest, InstallButton) {
  const AnswerCase& c = GetParam();
  CRunningApp app;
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
    for (int i = 0; i < 200 && app.Running(); ++i) Sleep(25);
    EXPECT_FALSE(app.Running());
  }
}

INSTANTIATE_TEST_SUITE_P(Installer, RunningAnswerTest, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunningTest, RenderProcessOfTheInstalledVersionCounts) {
  testutil::WriteFile(folder + L"Corvo.ini", "[Common]\r\nVersion=10.01.07C\r\n");
  CreateDirectoryW((folder + L"10.01.07C").c_str(), nullptr);
  CRunningApp render;
  ASSERT_TRUE(render.Start(folder + L"10.01.07C\\CorvoRender.exe"));
  window.answers = {MsgBoxYes};
  EXPECT_TRUE(logic.CheckRunningApplication(folder));
  EXPECT_EQ(window.asked.size(), 1u);
  EXPECT_FALSE(UtilFunc::IsPathFileRunning(folder + L"10.01.07C\\CorvoRender.exe"));
  EXPECT_GE(sleeper.waited, 500u);
}

TEST_F(RunningTest, SameNameElsewhereDoesNotCount) {
  CreateDirectoryW((tmp / L"Other").c_str(), nullptr);
  CRunningApp other;
  ASSERT_TRUE(other.Start(tmp / L"Other\\Corvo.exe"));
  EXPECT_TRUE(logic.CheckRunningApplication(folder));
  EXPECT_TRUE(window.asked.empty());
}

}  // namespace
