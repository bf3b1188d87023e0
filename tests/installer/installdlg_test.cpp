/*
 * Tests CInstallDlgLogic through the fixture. The parameterised cases check which presses of the
 * install button start the engine and which are refused, and with which messages. Other tests
 * cover folder mode switching, links, minimising, and how the progress bar climbs toward a ceiling
 * set by the highest stage, reaching the finish page only at 100. They also cover how late ticks
 * make up steps, what Tab, Space and Enter do on each page through the real view, closing, and the
 * cop.ini written into the data folder on start.
 */
#include <windows.h>

#include <functional>

#include "installer/dlgfixture.h"

using namespace InstallDlgIds;
using testutil::Exists;

namespace {

// One press of the install button: how the window was prepared, and what
// the user then sees.
struct StartCase {
  // Becomes the gtest parameter name through the name generator below, so it must be a unique
  // identifier.
  const char* name;
  // Prepares the window; returns the folder the engine must get, or empty
  // when the install must not start.
  std::function<std::wstring(InstallDlgTest&)> arrange;
  // Expected text ids in order; "<text>" marks a message built by AskUserText, such as the space
  // shortage.
  std::vector<std::wstring> asked;
};

// License ticked in default mode: the engine must get the fixture's default path.
std::wstring Checked(InstallDlgTest& t) {
  t.CheckLicense();
  return t.defaultPath;
}

// Always returns empty, so the case expects a refusal that leaves the options page up.
std::wstring Refused(InstallDlgTest& t, const std::wstring& folder) {
  t.CheckLicense();
  t.Custom(folder);
  return std::wstring();
}

const StartCase kStartCases[] = {
    {"LicenseUnchecked", [](InstallDlgTest&) { return std::wstring(); }, {L"invalidagreementlicense"}},
    {"DefaultFolder", Checked, {}},
    {"CustomEmpty", [](InstallDlgTest& t) { return Refused(t, L""); }, {L"invalidpath"}},
    {"CustomApostrophe", [](InstallDlgTest& t) { return Refused(t, t.tmp / L"it's"); }, {L"invalidpath"}},
    {"DriveRoot", [](InstallDlgTest& t) { return Refused(t, L"C:\\"); }, {L"invalidpath"}},
    {"RelativePath", [](InstallDlgTest& t) { return Refused(t, L"Tarrow\\app"); }, {L"invalidpath"}},
    {"NetworkPath", [](InstallDlgTest& t) { return Refused(t, L"\\\\server\\share\\Tarrow"); }, {L"invalidpath"}},
    {"NotCreatable",
     [](InstallDlgTest& t) {
       // A file stands where a folder would have to be, so creating tmp\file\sub cannot succeed.
       testutil::WriteFile(t.tmp / L"file", "x");
       return Refused(t, t.tmp / L"file\\sub");
     },
     {L"invalidpath"}},
    {"FreeSpaceEqualsPackage",
     [](InstallDlgTest& t) {
       // Free space equal to the package size is refused; the next-but-one case shows that 5001
       // bytes free lets the install start.
       t.system.free = 5000;
       t.logic.OnPackageSize(5000);
       Checked(t);
       return std::wstring();
     },
     {L"<text>"}},
    {"FreeSpaceBeforeThePreloadTellsTheSize",
     [](InstallDlgTest& t) {
       // The size comes only from the system's PackageSize query, with no OnPackageSize call, and
       // still refuses the install.
       t.system.free = 5000;
       t.system.packageSize = 5000;
       Checked(t);
       return std::wstring();
     },
     {L"<text>"}},
    {"FreeSpaceOneByteMore",
     [](InstallDlgTest& t) {
       t.system.free = 5001;
       t.logic.OnPackageSize(5000);
       return Checked(t);
     },
     {}},
    {"CustomLowerDriveTrailingBackslashes",
     [](InstallDlgTest& t) {
       t.CheckLicense();
       // Lowercase drive letter plus three extra trailing backslashes; the engine must get the
       // path as tmp spells it, with one trailing backslash.
       std::wstring typed = t.tmp / L"Custom Dir\\\\\\";
       typed[0] = towlower(typed[0]);
       t.Custom(typed);
       return t.tmp / L"Custom Dir\\";
     },
     {}},
};

class StartTest : public InstallDlgTest, public ::testing::WithParamInterface<StartCase> {};

// Every question asked must be a confirm-type box. On a start, the engine gets exactly one path
// and a wait of 0, the folder exists on disk, and the logic is busy with the timer running.
TEST_P(StartTest, PageAndMessages) {
  const StartCase& c = GetParam();
  const std::wstring expected = c.arrange(*this);
  logic.OnCommand(InstallButton);

  EXPECT_EQ(window.TextIds(), c.asked);
  for (const auto& a : window.asked) EXPECT_EQ(a.first, MsgBoxTypeConfirm);
  if (expected.empty()) {
    EXPECT_EQ(logic.VisiblePage(), PageOptions);
    EXPECT_TRUE(engine.waits.empty());
    EXPECT_FALSE(logic.Busy());
    EXPECT_FALSE(window.timer);
  } else {
    EXPECT_EQ(logic.VisiblePage(), PageProgress);
    EXPECT_EQ(engine.paths, std::vector<std::wstring>{expected});
    EXPECT_EQ(engine.waits, std::vector<int>{0});  // never waits on the UI thread
    EXPECT_TRUE(testutil::IsDir(expected));
    EXPECT_TRUE(logic.Busy());
    EXPECT_TRUE(window.timer);
    EXPECT_EQ(logic.InstallPath(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Installer, StartTest, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the license unticked, the first press asks and disables the button; a second press still
// reaches OnCommand and asks again, giving two ids. After that, enabling follows each LicenseCheck
// command.
TEST_F(InstallDlgTest, InstallButtonFollowsTheLicenseBox) {
  logic.OnCommand(InstallButton);
  EXPECT_FALSE(Find(InstallButton)->IsEnabled());
  logic.OnCommand(InstallButton);  // Enter still reaches it while disabled
  EXPECT_EQ(window.TextIds().size(), 2u);
  CheckLicense();
  logic.OnCommand(LicenseCheck);
  EXPECT_TRUE(Find(InstallButton)->IsEnabled());
  CheckLicense(false);
  logic.OnCommand(LicenseCheck);
  EXPECT_FALSE(Find(InstallButton)->IsEnabled());
}

// The folder cannot be created because a file is in the way, and the log tail must hold the line
// the logic writes for the failed directory creation.
TEST_F(InstallDlgTest, FolderNotCreatableLeavesALogLine) {
  const size_t log = testutil::LogSize();
  testutil::WriteFile(tmp / L"file", "x");
  CheckLicense();
  Custom(tmp / L"file\\sub");
  logic.OnCommand(InstallButton);
  EXPECT_NE(testutil::LogTail(log).find("SHCreateDirectory失败,last error:"), std::string::npos);
}

// A relative path is refused before anything is created relative to the working folder.
TEST_F(InstallDlgTest, RefusedRootsCreateNothing) {
  CheckLicense();
  Custom(L"Tarrow\\app");
  logic.OnCommand(InstallButton);
  EXPECT_FALSE(Exists(L"Tarrow"));
}

// With a null engine, a start leaves the page, busy state and timer as they were and logs a line
// instead.
TEST_F(InstallDlgTest, WithoutEngineStaysOnOptions) {
  CInstallDlgLogic bare(host.view, nullptr, window, system);
  bare.Init(defaultPath);
  const size_t log = testutil::LogSize();
  CheckLicense();
  bare.OnCommand(InstallButton);
  EXPECT_EQ(bare.VisiblePage(), PageOptions);
  EXPECT_FALSE(bare.Busy());
  EXPECT_NE(testutil::LogTail(log).find("安装类接口为NULL"), std::string::npos);
}

// When StartInstall returns 0, the failure page shows at once and the timer is stopped again.
TEST_F(InstallDlgTest, WorkerThatCannotStartEndsOnFailurePage) {
  engine.startResult = 0;
  CheckLicense();
  logic.OnCommand(InstallButton);
  EXPECT_EQ(logic.VisiblePage(), PageFailure);
  EXPECT_FALSE(logic.Busy());
  EXPECT_FALSE(window.timer);
}

// Both the link and the arrow switch mode each way, and the edit text stays the default path
// throughout.
TEST_F(InstallDlgTest, FolderModes) {
  const int custom[] = {DefaultLink, DefaultArrow, FolderLabel, FolderEdit, BrowseButton};
  for (int id : {CustomLink, CustomArrow}) {
    logic.OnCommand(id);
    EXPECT_FALSE(logic.DefaultFolder());
    EXPECT_FALSE(Visible(CustomLink));
    EXPECT_FALSE(Visible(CustomArrow));
    for (int c : custom) EXPECT_TRUE(Visible(c)) << c;
    logic.OnCommand(id == CustomLink ? DefaultLink : DefaultArrow);
    EXPECT_TRUE(logic.DefaultFolder());
    EXPECT_TRUE(Visible(CustomLink));
    for (int c : custom) EXPECT_FALSE(Visible(c)) << c;
  }
  EXPECT_EQ(host.view.GetControlText(), defaultPath);  // kept both ways
}

// Text typed in custom mode is ignored once default mode is chosen again.
TEST_F(InstallDlgTest, DefaultModeIgnoresTheEditText) {
  Custom(tmp / L"typed");
  logic.OnCommand(DefaultLink);
  StartDefault();
  EXPECT_EQ(engine.paths, std::vector<std::wstring>{defaultPath});
}

// The browse result replaces the edit text as returned, even a drive root; an empty result leaves
// the text as it was.
TEST_F(InstallDlgTest, BrowseReplacesTheFolderUnchanged) {
  logic.OnCommand(CustomLink);
  window.browsed = L"D:\\";
  logic.OnCommand(BrowseButton);
  EXPECT_EQ(host.view.GetControlText(), L"D:\\");
  window.browsed.clear();  // cancelled
  logic.OnCommand(BrowseButton);
  EXPECT_EQ(host.view.GetControlText(), L"D:\\");
}

// Each link opens its string-table URL, in the order pressed.
TEST_F(InstallDlgTest, LinksOpenTheirAddresses) {
  for (int id : {LicenseLink, CloudPlanLink, ExpPlanLink}) logic.OnCommand(id);
  EXPECT_EQ(system.urls, (std::vector<std::wstring>{GetString(L"licenseUrl"), GetString(L"cloudplanUrl"),
                                                    GetString(L"expplanUrl")}));
  EXPECT_FALSE(system.urls[0].empty());
}

TEST_F(InstallDlgTest, MinimiseButtons) {
  logic.OnCommand(OptionsMinimise);
  logic.OnCommand(ProgressMinimise);
  EXPECT_EQ(window.minimised, 2);
  EXPECT_FALSE(logic.OnCommand(5008));  // not the dialog's: goes on to the host
}

// --- progress ------------------------------------------------------------

TEST_F(InstallDlgTest, UnpackingStopsTheBarAt40) {
  // Sixty one-step ticks would pass 40, but the unpacking ceiling holds the bar there while the
  // timer keeps running.
  StartDefault();
  logic.OnStage(StageUnpacking);
  Ticks(60);
  EXPECT_EQ(logic.Progress(), 40);
  EXPECT_EQ(BarPos(), 40);
  EXPECT_TRUE(logic.TimerRunning());
}

// The ceiling is set by the highest stage reported so far: 80 for writing holds even after a later
// unpacking report, and 95 for configuring. Without a done report the progress page stays up.
TEST_F(InstallDlgTest, CeilingFollowsTheHighestStageSoFar) {
  StartDefault();
  // The write-out overlaps the preload: unpacking reports follow writing ones.
  for (int stage : {StageUnpacking, StageWriting, StageUnpacking}) logic.OnStage(stage);
  Ticks(100);
  EXPECT_EQ(logic.Progress(), 80);
  logic.OnStage(StageConfiguring);
  Ticks(100);
  EXPECT_EQ(logic.Progress(), 95);
  EXPECT_EQ(logic.VisiblePage(), PageProgress);
}

// Done arrives at 95; ticks to 99 keep the progress page and the busy state. Only the tick
// reaching 100 shows the finish page and stops the timer, and later ticks leave the bar at 100.
TEST_F(InstallDlgTest, FinishPageWaitsForTheFullBar) {
  StartDefault();
  logic.OnStage(StageConfiguring);
  Ticks(95);
  logic.OnStage(StageDone);  // done before the bar is full
  EXPECT_EQ(logic.VisiblePage(), PageProgress);
  Ticks(4);
  EXPECT_EQ(logic.Progress(), 99);
  EXPECT_EQ(logic.VisiblePage(), PageProgress);
  EXPECT_TRUE(logic.Busy());
  Ticks(1);
  EXPECT_EQ(BarPos(), 100);
  EXPECT_EQ(logic.VisiblePage(), PageFinish);
  EXPECT_FALSE(logic.TimerRunning());
  EXPECT_FALSE(window.timer);
  EXPECT_FALSE(logic.Busy());
  EXPECT_TRUE(logic.Succeeded());
  Ticks(5);
  EXPECT_EQ(logic.Progress(), 100);
}

// Even when done comes first, the bar needs all 100 one-step ticks from zero.
TEST_F(InstallDlgTest, DoneRightAwayStillRunsTheBarFromZero) {
  StartDefault();
  logic.OnStage(StageDone);
  Ticks(99);
  EXPECT_EQ(logic.VisiblePage(), PageProgress);
  Ticks(1);
  EXPECT_EQ(logic.VisiblePage(), PageFinish);
}

// Each tick 100 ms after the last counts two 50 ms steps: 49 ticks give 98, and one more reaches
// 100 and the finish page.
TEST_F(InstallDlgTest, LateTicksMakeUpTheirSteps) {
  StartDefault();
  logic.OnStage(StageDone);
  TicksEvery(49, 100);  // a window too busy for a 50 ms timer
  EXPECT_EQ(logic.Progress(), 98);
  EXPECT_EQ(logic.VisiblePage(), PageProgress);
  TicksEvery(1, 100);
  EXPECT_EQ(logic.VisiblePage(), PageFinish);
}

// A 10 s gap jumps only to the ceiling of 40, and 5 s held there are not banked. After writing is
// reported, 50 ms gives 41; 175 ms gives three steps to 44 with 25 ms left over, and the next 25
// ms makes 45.
TEST_F(InstallDlgTest, MadeUpStepsStopAtTheCeilingAndWaitingIsNotMadeUp) {
  StartDefault();
  logic.OnStage(StageUnpacking);
  TicksEvery(1, 10000);
  EXPECT_EQ(logic.Progress(), 40);
  TicksEvery(100, 50);  // held at the ceiling for 5 s
  logic.OnStage(StageWriting);
  TicksEvery(1, 50);
  EXPECT_EQ(logic.Progress(), 41);
  TicksEvery(1, 175);
  EXPECT_EQ(logic.Progress(), 44);
  TicksEvery(1, 25);  // the remainder of the late tick counts
  EXPECT_EQ(logic.Progress(), 45);
}

// The filter passes a stage only when it is higher than any passed before. Done and failed pass
// every time, even repeated.
TEST(StageReportsTest, OnlyAHigherStageOrTheEndReachesTheWindow) {
  // Per-item reports of the overlapping preload and write-out, then the end.
  const struct {
    int stage;
    bool wanted;
  } reports[] = {{StageUnpacking, true},  {StageUnpacking, false}, {StageWriting, true},
                 {StageUnpacking, false}, {StageWriting, false},   {StageConfiguring, true},
                 {StageDone, true},       {StageDone, true},       {StageFailed, true}};
  CStageReports filter;
  for (const auto& r : reports) EXPECT_EQ(filter.Wanted(r.stage), r.wanted) << "stage " << r.stage;
}

// A failure at 10 freezes the bar: later ticks move it no further.
TEST_F(InstallDlgTest, FailureShowsTheFailurePageAndStopsTheTimer) {
  StartDefault();
  logic.OnStage(StageWriting);
  Ticks(10);
  logic.OnStage(StageFailed);
  EXPECT_EQ(logic.VisiblePage(), PageFailure);
  EXPECT_FALSE(window.timer);
  EXPECT_FALSE(logic.Busy());
  EXPECT_FALSE(logic.Succeeded());
  Ticks(10);
  EXPECT_EQ(logic.Progress(), 10);
}

// --- Enter, closing, the end pages ----------------------------------------

TEST_F(InstallDlgTest, EnterStartsOnlyFromTheOptionsPage) {
  // Enter starts the install from the options page, does nothing on the progress page, and on the
  // finish page neither starts a second install nor asks anything.
  CheckLicense();
  logic.OnEnter();
  ASSERT_EQ(logic.VisiblePage(), PageProgress);
  logic.OnEnter();
  logic.OnStage(StageDone);
  Ticks(100);
  ASSERT_EQ(logic.VisiblePage(), PageFinish);
  logic.OnEnter();
  EXPECT_EQ(engine.waits.size(), 1u);
  EXPECT_TRUE(window.asked.empty());
}

// Enter on the failure page leaves the single start and the failure page as they are.
TEST_F(InstallDlgTest, EnterOnTheFailurePageStartsNothing) {
  StartDefault();
  logic.OnStage(StageFailed);
  logic.OnEnter();
  EXPECT_EQ(engine.waits.size(), 1u);
  EXPECT_EQ(logic.VisiblePage(), PageFailure);
}

// Tab, Space and Enter only, through the real view: the focus mark moves
// on with the pages and never rests on a control nobody can see.
class InstallDlgKeysTest : public InstallDlgTest {
 public:
  // Routes commands raised by the view to the logic, so key presses act as they would in the
  // program.
  void SetUp() override {
    InstallDlgTest::SetUp();
    host.onCommand = [this](int id) { logic.OnCommand(id); };
  }
  // Returns 0 when no control has the focus.
  int Focus() {
    CSWControlPtr f = host.view.GetFocusControl();
    return f ? f->GetId() : 0;
  }
  std::vector<int> Tabs(int n) {
    std::vector<int> order;
    for (int i = 0; i < n; ++i) {
      host.Send(WM_KEYDOWN, VK_TAB, 0);
      order.push_back(Focus());
    }
    return order;
  }
  // Sends both halves of the key press.
  void Space() {
    host.Send(WM_KEYDOWN, VK_SPACE, 0);
    host.Send(WM_KEYUP, VK_SPACE, 0);
  }
  // Tab to the license box, Space, Enter: the progress page.
  void StartByKeys() {
    // At most ten tabs to reach the license box before the assertion gives up.
    for (int i = 0; i < 10 && Focus() != LicenseCheck; ++i) Tabs(1);
    ASSERT_EQ(Focus(), LicenseCheck);
    Space();
    ASSERT_TRUE(Find(LicenseCheck)->GetCheck());
    logic.OnEnter();
    ASSERT_EQ(logic.VisiblePage(), PageProgress);
  }
};

// After a start, the focus rests on the progress bar, where Space and Enter start nothing. On the
// finish page it is on RunButton and Tab alternates with FinishClose. Three tabs end on
// FinishClose, one more returns to RunButton, and Enter there launches the application and ends
// with code 1.
TEST_F(InstallDlgKeysTest, FocusFollowsToTheFinishPageWhereEnterRuns) {
  StartByKeys();
  EXPECT_EQ(Focus(), ProgressBar);
  Space();
  logic.OnEnter();
  EXPECT_EQ(engine.waits.size(), 1u);
  logic.OnStage(StageDone);
  Ticks(100);
  ASSERT_EQ(logic.VisiblePage(), PageFinish);
  EXPECT_EQ(Focus(), RunButton);
  EXPECT_EQ(Tabs(3), (std::vector<int>{FinishClose, RunButton, FinishClose}));
  Tabs(1);
  logic.OnEnter();
  EXPECT_EQ(system.launched.size(), 1u);
  EXPECT_EQ(window.ended, std::vector<int>{1});
  EXPECT_EQ(engine.waits.size(), 1u);
}

TEST_F(InstallDlgKeysTest, SpaceOnTheFinishPageRunsAndPressesNothingHidden) {
  // The install button pressed by Space keeps no hold on the keys once its
  // page is gone: Space on the finish page starts no second install.
  for (int i = 0; i < 10 && Focus() != LicenseCheck; ++i) Tabs(1);
  Space();
  // Tab on to the install button and press it with Space.
  for (int i = 0; i < 10 && Focus() != InstallButton; ++i) Tabs(1);
  ASSERT_EQ(Focus(), InstallButton);
  Space();
  ASSERT_EQ(logic.VisiblePage(), PageProgress);
  logic.OnStage(StageDone);
  Ticks(100);
  ASSERT_EQ(logic.VisiblePage(), PageFinish);
  Space();
  EXPECT_EQ(engine.waits.size(), 1u);
  EXPECT_EQ(system.launched.size(), 1u);
}

// The failure page focuses RetryButton, and Enter restarts the installer and ends with 1. Tab
// moves to FailureClose, and Enter there ends with that button's id.
TEST_F(InstallDlgKeysTest, EnterOnTheFailurePagePressesTheFocusedButton) {
  StartByKeys();
  logic.OnStage(StageFailed);
  EXPECT_EQ(Focus(), RetryButton);
  logic.OnEnter();
  EXPECT_EQ(system.restarts, 1);
  Tabs(1);
  ASSERT_EQ(Focus(), FailureClose);
  logic.OnEnter();
  EXPECT_EQ(window.ended, (std::vector<int>{1, FailureClose}));
  EXPECT_EQ(engine.waits.size(), 1u);
}

// Close is refused while busy, with no animation and no end code. Once finished, Close(6) animates
// in mode 1 and ends with 6.
TEST_F(InstallDlgTest, NoClosingWhileBusy) {
  StartDefault();
  EXPECT_FALSE(logic.Close(6));
  EXPECT_TRUE(window.ended.empty());
  EXPECT_TRUE(window.animations.empty());
  logic.OnStage(StageDone);
  Ticks(100);
  EXPECT_TRUE(logic.Close(6));
  EXPECT_EQ(window.animations, std::vector<int>{1});
  EXPECT_EQ(window.ended, std::vector<int>{6});
}

TEST_F(InstallDlgTest, CloseButtonsEndWithTheirId) {
  logic.OnCommand(CustomLink);
  logic.OnCommand(OptionsClose);
  EXPECT_FALSE(Visible(FolderEdit));  // its system window must not outlive the animation
  EXPECT_EQ(window.animations, std::vector<int>{1});
  EXPECT_EQ(window.ended, std::vector<int>{OptionsClose});
}

// Launches Corvo.exe from the install folder, with the folder minus its trailing backslash as the
// working folder. It fades with mode 2 and ends with 1.
TEST_F(InstallDlgTest, RunButtonStartsTheApplicationAndFades) {
  StartDefault();
  logic.OnStage(StageDone);
  Ticks(100);
  logic.OnCommand(RunButton);
  ASSERT_EQ(system.launched.size(), 1u);
  EXPECT_EQ(system.launched[0].first, defaultPath + L"Corvo.exe");
  EXPECT_EQ(system.launched[0].second, defaultPath.substr(0, defaultPath.size() - 1));
  EXPECT_EQ(window.animations, std::vector<int>{2});
  EXPECT_EQ(window.ended, std::vector<int>{1});
}

// Retry restarts the installer and ends with 1; the close button then ends with its own id.
TEST_F(InstallDlgTest, RetryStartsTheInstallerAgain) {
  StartDefault();
  logic.OnStage(StageFailed);
  logic.OnCommand(RetryButton);
  EXPECT_EQ(system.restarts, 1);
  EXPECT_EQ(window.ended, std::vector<int>{1});
  logic.OnCommand(FailureClose);
  EXPECT_EQ(window.ended, (std::vector<int>{1, FailureClose}));
}

// --- cop.ini ---------------------------------------------------------------

std::wstring IniValue(const std::wstring& file, const wchar_t* key) {
  // "-" is the default, so a missing key reads differently from any written value; values longer
  // than 15 characters are cut.
  wchar_t buf[16] = {};
  GetPrivateProfileStringW(L"config", key, L"-", buf, 16, file.c_str());
  return buf;
}

// A start with the plans box unticked writes enable 0, and version 5.
TEST_F(InstallDlgTest, StartWritesCopIni) {
  StartDefault();
  const std::wstring ini = system.dataFolder + L"cop.ini";
  EXPECT_EQ(IniValue(ini, L"enable"), L"0");
  EXPECT_EQ(IniValue(ini, L"version"), L"5");
}

TEST_F(InstallDlgTest, CopIniEnabledWithThePlansBox) {
  Find(PlansCheck)->SetCheck(true);
  StartDefault();
  EXPECT_EQ(IniValue(system.dataFolder + L"cop.ini", L"enable"), L"1");
}

// The install still starts, but nothing is created for a data folder that does not exist.
TEST_F(InstallDlgTest, CopIniNeedsItsFolder) {
  system.dataFolder = tmp / L"missing\\";
  StartDefault();
  EXPECT_FALSE(Exists(tmp / L"missing"));
}

}  // namespace
