// The uninstaller window's decisions, driven without a window: a fake
// engine, fake pages, scripted processes and answers; timer ticks and engine
// steps are delivered directly.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/handles.h"
#include "common/msgboxcodes.h"
#include "common/utilfunc.h"
#include "libinstall/runningcheck.h"
#include "support/testutil.h"
#include "uninstall/uninstallflow.h"

using namespace UnInstallUi;

namespace {

// Records what the flow asks of the engine: the paths it skips, the number of starts and the wait
// flag passed; `startResult` and `leftBehind` are the answers the test scripts.
class CFakeEngine : public IUnInstall {
 public:
  int SetCallBack(IUnInstallCallBack*) override { return 1; }
  void AddSkipPath(const std::wstring& path) override { skipped.push_back(path); }
  int StartUnInstall(int wait) override {
    ++starts;
    waitFlag = wait;
    return startResult;
  }
  // Always 0, because these tests deliver steps to the flow through OnStep themselves.
  int LastStep() const override { return 0; }
  int LeftBehind() const override { return leftBehind; }

  int leftBehind = 0;
  std::vector<std::wstring> skipped;
  int starts = 0;
  int waitFlag = -1;
  int startResult = 1;
};

class CFakePages : public IUnInstallPages {
 public:
  // Each page switch must hide the page currently shown, so `shown` follows the visible page,
  // starting at the confirm page.
  void ShowPage(int hidePage, int showPage) override {
    EXPECT_EQ(hidePage, shown) << "hid a page that was not shown";
    shown = showPage;
  }
  void ShowControl(int id, bool visible) override { controls[id] = visible; }
  // Every call is kept, so a test can count the bar's updates as well as read its last value.
  void SetProgress(int value) override { progress.push_back(value); }
  void StartProgressTimer() override { timer = true; }
  void StopProgressTimer() override { timer = false; }
  void PlayAnimation(int mode) override { animations.push_back(mode); }
  void EndRun(int code) override { endCodes.push_back(code); }
  void Minimize() override { ++minimized; }

  int shown = PageConfirm;
  std::map<int, bool> controls;
  std::vector<int> progress;
  bool timer = false;
  std::vector<int> animations;
  std::vector<int> endCodes;
  int minimized = 0;
};

// Processes by path: each one ends after it has been told to end a number of
// times (0: never runs; -1: never ends).
class CScriptedPrograms : public IRunningPrograms {
 public:
  // A path missing from the map, or with a count of 0, is not running; -1 never reaches 0 because
  // Terminate only lowers positive counts.
  bool IsRunning(const std::wstring& path) override {
    auto it = toEnd.find(path);
    return it != toEnd.end() && it->second != 0;
  }
  void Terminate(const std::wstring& path) override {
    auto it = toEnd.find(path);
    if (it != toEnd.end() && it->second > 0) --it->second;
    // Every call is counted, also for paths that are not scripted or not running.
    ++terminations;
  }
  // Adds up the time instead of sleeping, so the tests run at once and can check the total.
  void Wait(DWORD ms) override { waited += ms; }

  std::map<std::wstring, int> toEnd;
  int terminations = 0;
  DWORD waited = 0;
};

const wchar_t kRoot[] = L"C:\\Tarrow\\";
const wchar_t kSelf[] = L"C:\\Tarrow\\Uninstall.exe";

RunningCheckTexts Texts() { return {L"Corvo.exe", L"CorvoRender.exe", L"title", L"question"}; }

// `check` and `flow` are declared after the fakes and answers their lambdas use, so those members
// are constructed first. The box hands out the scripted answers in turn and answers No once they
// run out; a null engine gives the flow no worker.
struct Harness {
  explicit Harness(bool withEngine = true, std::wstring root = kRoot)
      : check(root, Texts(), programs,
              [this](const std::wstring& title, const std::wstring& text) {
                EXPECT_EQ(title, L"title");
                EXPECT_EQ(text, L"question");
                ++asked;
                int a = MsgBoxNo;
                if (!answers.empty()) {
                  a = answers.front();
                  answers.erase(answers.begin());
                }
                // As the window reads its box.
                return ReadRunningAnswer(a);
              }),
        flow(
            pages, withEngine ? &engine : nullptr, [this] { return check.MayStart(); }, kSelf) {}

  void Ticks(int n) {
    for (int i = 0; i < n; ++i) flow.OnTick();
  }
  // Confirm, run the engine's three steps and let the bar fill.
  void RunToFinish() {
    flow.OnCommand(UninstallNow);
    flow.OnStep(StepBegin);
    flow.OnStep(StepDeleting);
    flow.OnStep(StepDone);
    // All three steps arrive before the first tick, so the bar rises one point per tick and
    // reaches 100 and the finish page in exactly 100 ticks.
    Ticks(100);
    ASSERT_EQ(flow.Page(), PageFinish);
  }

  CFakeEngine engine;
  CFakePages pages;
  CScriptedPrograms programs;
  std::vector<int> answers;
  int asked = 0;
  CRunningProgramCheck check;
  CUnInstallFlow flow;
};

TEST(UnInstallFlow, RunningApplicationAnswersDecideTheStart) {
  const std::wstring main = std::wstring(kRoot) + L"Corvo.exe";
  struct Case {
    const char* name;
    int endsAfter;             // terminations until the program ends
    std::vector<int> answers;  // the box's answers in turn
    int page;
    int asked;
    int terminations;
  } cases[] = {
      {"not running", 0, {}, PageProgress, 0, 0},
      {"yes, ends", 1, {MsgBoxYes}, PageProgress, 1, 2},
      {"no", -1, {MsgBoxNo}, PageConfirm, 1, 0},
      {"closed without an answer", -1, {MsgBoxClosed}, PageConfirm, 1, 0},
      {"box not shown", -1, {MsgBoxNotShown}, PageProgress, 1, 0},
      // Still running after the waits: ended again and asked again.
      {"yes, stubborn, yes", 3, {MsgBoxYes, MsgBoxYes}, PageProgress, 2, 6},
      {"yes, stubborn, no", -1, {MsgBoxYes, MsgBoxNo}, PageConfirm, 2, 4},
  };
  // Every Terminate call is counted, including calls for the unscripted render program: "yes,
  // ends" expects 2, and each round of the stubborn cases adds 4, so with a count of 3 the first
  // round leaves Corvo.exe at 1 and the second round ends it, making 6.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.programs.toEnd[main] = c.endsAfter;
    h.answers = c.answers;
    h.flow.OnCommand(UninstallNow);
    EXPECT_EQ(h.flow.Page(), c.page);
    // Both the flow's own page and the fake's visible page are checked, so the two cannot drift
    // apart.
    EXPECT_EQ(h.pages.shown, c.page);
    EXPECT_EQ(h.asked, c.asked);
    EXPECT_EQ(h.programs.terminations, c.terminations);
    const bool started = c.page == PageProgress;
    EXPECT_EQ(h.engine.starts, started ? 1 : 0);
    EXPECT_EQ(h.flow.Running(), started);
    EXPECT_EQ(h.pages.timer, started);
    EXPECT_TRUE(h.pages.endCodes.empty());
  }
}

TEST(UnInstallFlow, YesWaitsForTheProgramsInHalfSecondSteps) {
  Harness h;
  const std::wstring main = std::wstring(kRoot) + L"Corvo.exe";
  h.programs.toEnd[main] = 3;  // survives the first round of two terminations
  h.answers = {MsgBoxYes, MsgBoxYes};
  h.flow.OnCommand(UninstallNow);
  // A full first round (5 s) before asking again; the second round ends at once.
  EXPECT_EQ(h.programs.waited, 5500u);
  EXPECT_EQ(h.flow.Page(), PageProgress);
}

TEST(UnInstallFlow, RenderProcessIsLookedForInTheInstalledVersionFolder) {
  testutil::CTempDir root;
  ASSERT_TRUE(testutil::WriteFile(root / L"Corvo.ini", "[Common]\r\nVersion=10.01.07N\r\n"));
  Harness h(true, root.path());
  // Corvo.ini names version 10.01.07N, so the render program is looked for in that folder under
  // the root; scripted never to end, it leads to the question, and No keeps the confirm page.
  h.programs.toEnd[root / L"10.01.07N\\CorvoRender.exe"] = -1;
  h.answers = {MsgBoxNo};
  h.flow.OnCommand(UninstallNow);
  EXPECT_EQ(h.asked, 1);
  EXPECT_EQ(h.flow.Page(), PageConfirm);
}

TEST(UnInstallFlow, FinishPageSaysWhenFilesWaitForARestart) {
  for (int left : {0, 2}) {
    SCOPED_TRACE(left);
    Harness h;
    h.engine.leftBehind = left;
    h.RunToFinish();
    // The count must be 1, so the flow has to set the control's visibility in both cases;
    // operator[] on the next line would otherwise insert false.
    ASSERT_EQ(h.pages.controls.count(FinishLeftBehind), 1u);
    EXPECT_EQ(h.pages.controls[FinishLeftBehind], left > 0);
  }
}

TEST(UnInstallFlow, StartKeepsTheUninstallerAndDoesNotWait) {
  Harness h;
  h.flow.OnCommand(UninstallNow);
  ASSERT_EQ(h.engine.skipped.size(), 1u);
  EXPECT_EQ(h.engine.skipped[0], kSelf);
  // Wait flag 0: the start returns at once, and progress comes only through OnStep.
  EXPECT_EQ(h.engine.waitFlag, 0);
  // A focus mark left on the hidden button: Space or Enter there does not start twice.
  h.flow.OnCommand(UninstallNow);
  h.flow.OnEnter(UninstallNow);
  EXPECT_EQ(h.engine.starts, 1);
}

// Each step raises the bar's ceiling: StepBegin to 40, StepDeleting to 90 (a repeat does not raise
// it further), StepDone to 100; the bar climbs one point per tick up to the current ceiling.
TEST(UnInstallFlow, BarClimbsToEachStepsCeilingAndFinishesOnlyWhenFullAndDone) {
  Harness h;
  h.flow.OnCommand(UninstallNow);
  h.Ticks(10);
  EXPECT_EQ(h.flow.ProgressValue(), 0) << "no step yet";
  h.flow.OnStep(StepBegin);
  h.Ticks(60);
  EXPECT_EQ(h.flow.ProgressValue(), 40);
  h.flow.OnStep(StepDeleting);
  h.flow.OnStep(StepDeleting);  // one per removed file
  h.Ticks(60);
  EXPECT_EQ(h.flow.ProgressValue(), 90);
  // Ninety updates for 130 ticks: ticks with no step yet, or with the bar already at its ceiling,
  // call SetProgress not at all.
  EXPECT_EQ(h.pages.progress.size(), 90u);
  h.flow.OnStep(StepDone);
  // Nine ticks take the bar from 90 to 99; only the tick that reaches 100 switches to the finish
  // page.
  h.Ticks(9);
  EXPECT_EQ(h.flow.Page(), PageProgress);
  EXPECT_TRUE(h.flow.Running());
  h.flow.OnTick();
  EXPECT_EQ(h.flow.Page(), PageFinish);
  EXPECT_EQ(h.pages.shown, PageFinish);
  EXPECT_EQ(h.pages.progress.back(), 100);
  EXPECT_FALSE(h.pages.timer);
  EXPECT_FALSE(h.flow.Running());
  EXPECT_TRUE(h.flow.Finished());
}

TEST(UnInstallFlow, FastEngineStillShowsTheBarFilling) {
  Harness h;
  h.flow.OnCommand(UninstallNow);
  h.flow.OnStep(StepBegin);
  h.flow.OnStep(StepDeleting);
  h.flow.OnStep(StepDone);
  EXPECT_EQ(h.flow.Page(), PageProgress);
  h.Ticks(99);
  EXPECT_EQ(h.flow.Page(), PageProgress);
  h.flow.OnTick();
  EXPECT_EQ(h.flow.Page(), PageFinish);
  // Once the finish page shows, further ticks leave the bar and the page unchanged.
  h.Ticks(5);  // a tick already queued changes nothing
  EXPECT_EQ(h.flow.ProgressValue(), 100);
}

TEST(UnInstallFlow, NothingClosesTheWindowWhileBusy) {
  Harness h;
  h.flow.OnCommand(UninstallNow);
  h.flow.OnStep(StepBegin);
  h.flow.OnClose();
  // The buttons of every other page are pressed too; none of them may end the run or start an
  // animation while the worker is busy.
  for (int id : {ConfirmClose, NotNow, FinishClose, FinishButton, FailClose, FailButton}) h.flow.OnCommand(id);
  h.flow.OnEnter(0);
  h.flow.OnEnter(ProgressBar);
  EXPECT_TRUE(h.pages.endCodes.empty());
  EXPECT_TRUE(h.pages.animations.empty());
  EXPECT_EQ(h.flow.Page(), PageProgress);
  h.flow.OnCommand(ProgressMinimize);
  EXPECT_EQ(h.pages.minimized, 1);
}

TEST(UnInstallFlow, HowEachPageEnds) {
  enum Reach { Confirm, Finish, Fail };
  struct Case {
    const char* name;
    Reach page;
    int command;  // 0: WM_CLOSE; -1: Enter with the focus on `focus`
    int focus;
    int animation;
    int result;
  } cases[] = {
      {"confirm close button", Confirm, ConfirmClose, 0, AnimateShrink, ConfirmClose},
      {"not now", Confirm, NotNow, 0, AnimateShrink, NotNow},
      {"confirm closed", Confirm, 0, 0, AnimateShrink, ResultClosed},
      {"confirm Enter on not now", Confirm, -1, NotNow, AnimateShrink, NotNow},
      {"confirm Enter on close", Confirm, -1, ConfirmClose, AnimateShrink, ConfirmClose},
      {"finish close button", Finish, FinishClose, 0, AnimateShrink, ResultFinished},
      {"finish button", Finish, FinishButton, 0, AnimateFade, ResultFinished},
      {"finish closed", Finish, 0, 0, AnimateShrink, ResultFinished},
      {"finish Enter", Finish, -1, 0, AnimateFade, ResultFinished},
      {"finish Enter on the text", Finish, -1, 1303, AnimateFade, ResultFinished},
      {"fail close button", Fail, FailClose, 0, AnimateShrink, FailClose},
      {"fail retry button", Fail, FailButton, 0, AnimateShrink, FailButton},
      {"fail closed", Fail, 0, 0, AnimateShrink, ResultClosed},
      {"fail Enter", Fail, -1, 0, AnimateShrink, FailButton},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The failure page is reached without an engine, which makes the start fail.
    Harness h(c.page != Fail);
    if (c.page == Finish) h.RunToFinish();
    if (c.page == Fail) h.flow.OnCommand(UninstallNow);
    if (c.command > 0)
      h.flow.OnCommand(c.command);
    else if (c.command == 0)
      h.flow.OnClose();
    else
      h.flow.OnEnter(c.focus);
    // Exactly one animation and one end code per case: the finish button and Enter on the finish
    // page fade, and every other end shrinks.
    EXPECT_EQ(h.pages.animations, std::vector<int>{c.animation});
    EXPECT_EQ(h.pages.endCodes, std::vector<int>{c.result});
  }
}

// The uninstall removes the product: a stray Enter on the freshly opened
// page (no focus, or a text's) starts nothing; Enter presses a button only
// once the user has moved the focus to it.
TEST(UnInstallFlow, EnterOnTheConfirmPagePressesOnlyTheFocusedButton) {
  // Neither no focus, two other control ids nor a button of another page starts the uninstall.
  for (int focus : std::initializer_list<int>{0, 1104, 1105, FinishButton}) {
    SCOPED_TRACE(focus);
    Harness h;
    h.flow.OnEnter(focus);
    EXPECT_EQ(h.flow.Page(), PageConfirm);
    EXPECT_EQ(h.engine.starts, 0);
  }
  Harness h;
  h.flow.OnEnter(UninstallNow);
  EXPECT_EQ(h.flow.Page(), PageProgress);
  EXPECT_EQ(h.engine.starts, 1);
  Harness m;
  // Enter on the minimize button minimizes without leaving the confirm page.
  m.flow.OnEnter(ConfirmMinimize);
  EXPECT_EQ(m.pages.minimized, 1);
  EXPECT_EQ(m.flow.Page(), PageConfirm);
}

// What a script that ran the window learns from its exit code.
TEST(UnInstallFlow, ExitCodeOfEachEnd) {
  Harness closed;
  closed.flow.OnClose();
  EXPECT_EQ(closed.flow.ProcessExitCode(), 1602);

  Harness finished;
  finished.RunToFinish();
  EXPECT_EQ(finished.flow.ProcessExitCode(), 0);

  // Without an engine the start fails, so the failure page's close button sets the exit code.
  Harness failed(false);
  failed.flow.OnCommand(UninstallNow);
  failed.flow.OnCommand(FailClose);
  EXPECT_EQ(failed.flow.ProcessExitCode(), 1);
}

TEST(UnInstallFlow, WithoutAWorkerTheFailurePageShows) {
  for (bool withEngine : {false, true}) {
    SCOPED_TRACE(withEngine);
    Harness h(withEngine);
    // A start that returns 0 leads to the same failure page as having no engine at all; ticks then
    // never move the bar.
    h.engine.startResult = 0;  // the thread could not be made
    h.flow.OnCommand(UninstallNow);
    EXPECT_EQ(h.flow.Page(), PageFail);
    EXPECT_EQ(h.pages.shown, PageFail);
    EXPECT_FALSE(h.pages.timer);
    EXPECT_FALSE(h.flow.Running());
    h.Ticks(200);
    EXPECT_TRUE(h.pages.progress.empty());
  }
}

TEST(RunningProgramCheck, EndsARealRunningApplicationOnlyOnYes) {
  if (!std::getenv("TARROW_DEMO_CORVO")) GTEST_SKIP() << "no demo Corvo.exe";
  testutil::CTempDir root;
  testutil::CDemoApp corvo;
  ASSERT_TRUE(corvo.Start(root / L"Corvo.exe"));
  CSystemPrograms programs;
  RunningAnswer answer = RunningAnswer::Keep;
  int asked = 0;
  CRunningProgramCheck check(root.path(), Texts(), programs, [&](const std::wstring&, const std::wstring&) {
    ++asked;
    return answer;
  });

  // With the answer Keep the check refuses the start and leaves the real process alive; with End
  // it ends the process and allows the start, so the question is asked twice in all.
  EXPECT_FALSE(check.MayStart());
  EXPECT_FALSE(corvo.Ended(0));
  answer = RunningAnswer::End;
  EXPECT_TRUE(check.MayStart());
  EXPECT_TRUE(corvo.Ended(10000));
  EXPECT_EQ(asked, 2);
  // Nothing runs any more: no question.
  EXPECT_TRUE(check.MayStart());
  EXPECT_EQ(asked, 2);
}

}  // namespace
