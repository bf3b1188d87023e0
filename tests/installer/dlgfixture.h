/*
 * Gives the installer dialog tests one fixture in which CInstallDlgLogic runs against the view of
 * a CTestHost. Three recording fakes stand in for the install engine, the message box window and
 * the system calls. Tests call OnCommand, OnStage, OnTimer and OnEnter directly, then read back
 * what the fakes recorded: the paths and waits the engine got, the text ids asked, the URLs opened
 * and the launches. SetUp must run before the logic is used, because it opens the layout, points
 * the data folder into a fresh temporary folder and calls Init with the default path.
 */
#pragma once
// The installer window's decisions over the real layout 500 in a hidden host
// window, with a fake engine, a scripted message box and a recording system.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "installer/installdlglogic.h"
#include "libinstall/install.h"
#include "skinui/resdoc.h"
#include "skinui/swwidgets.h"
#include "skinui/testhost.h"
#include "support/testutil.h"

// Records every path and wait argument it is given. startResult lets a test make StartInstall
// fail, and failure and patchBase are what the logic reads back once a failed stage is reported.
class CFakeInstall : public IInstall {
 public:
  int Init(IInstallCallBack*) override { return 1; }
  void SetInstallPath(const std::wstring& path) override { paths.push_back(path); }
  void SetSkipSetupStrategy(int) override {}
  int StartInstall(int wait) override {
    waits.push_back(wait);
    return startResult;
  }
  int LastStage() const override { return -1; }
  void ClearCallBack() override {}
  FailureCause Failure() const override { return failure; }
  std::wstring PatchBase() const override { return patchBase; }

  std::vector<std::wstring> paths;
  std::vector<int> waits;
  int startResult = 1;
  FailureCause failure = FailureCause::Other;
  std::wstring patchBase;
};

class CFakeWindow : public IInstallDlgWindow {
 public:
  // Scripted replies are used front first. When none are left, a yes/no question gets No and any
  // other type gets Confirm, so an unscripted question never agrees to anything.
  int AskUser(int type, const wchar_t* textId) override {
    asked.emplace_back(type, textId);
    if (answers.empty()) return type == MsgBoxTypeYesNo ? MsgBoxNo : MsgBoxConfirm;
    int a = answers.front();
    answers.pop_front();
    return a;
  }
  // Routed through AskUser under the id "<text>", so it uses up scripted answers and shows in
  // TextIds like any other question.
  int AskUserText(int type, const std::wstring& text) override {
    texts.push_back(text);
    return AskUser(type, L"<text>");
  }
  void SetProgressTimer(bool run) override { timer = run; }
  void Animate(int mode) override { animations.push_back(mode); }
  void EndModal(int code) override { ended.push_back(code); }
  void Minimise() override { ++minimised; }
  std::wstring BrowseForFolder() override { return browsed; }

  // The text ids asked, in order.
  std::vector<std::wstring> TextIds() const {
    std::vector<std::wstring> ids;
    for (const auto& a : asked) ids.push_back(a.second);
    return ids;
  }

  // Replies still to give, used front first.
  std::deque<int> answers;
  // Each question as a pair of its box type and its text id, in the order asked.
  std::vector<std::pair<int, std::wstring>> asked;
  // The texts of AskUserText, in order (their ids above read "<text>").
  std::vector<std::wstring> texts;
  // The last state passed to SetProgressTimer.
  bool timer = false;
  std::vector<int> animations;
  // Every code passed to EndModal, in order.
  std::vector<int> ended;
  int minimised = 0;
  // What BrowseForFolder returns; the tests use empty to stand for a cancelled dialog.
  std::wstring browsed;
};

class CFakeSystem : public CInstallDlgSystem {
 public:
  // A negative free makes the query fail. The folder is ignored, so every folder reports the same
  // figure.
  bool FreeBytes(const std::wstring& folder, ULONGLONG* bytes) override {
    if (free < 0) return false;
    *bytes = static_cast<ULONGLONG>(free);
    return true;
  }
  // Fails while packageSize is zero, so the logic then only knows a size through OnPackageSize.
  bool PackageSize(uint32_t* size) override {
    if (!packageSize) return false;
    *size = packageSize;
    return true;
  }
  std::wstring DataFolder() override { return dataFolder; }
  void OpenUrl(const std::wstring& url) override { urls.push_back(url); }
  void RestartInstaller() override { ++restarts; }
  void LaunchApplication(const std::wstring& file, const std::wstring& folder) override {
    launched.emplace_back(file, folder);
  }

  // The clock stands still unless a test moves it: every tick is one step.
  ULONGLONG Milliseconds() override { return now; }

  long long free = -1;       // unknown
  uint32_t packageSize = 0;  // in the header; 0: no package
  // Moved forward only by TicksEvery.
  ULONGLONG now = 1000;
  std::wstring dataFolder;
  std::vector<std::wstring> urls;
  int restarts = 0;
  std::vector<std::pair<std::wstring, std::wstring>> launched;
};

class InstallDlgTest : public ::testing::Test {
 public:
  // A failed ASSERT here stops the test before its body runs. The data folder keeps its trailing
  // backslash because tests append "cop.ini" to it directly.
  void SetUp() override {
    std::string xml;
    ASSERT_TRUE(LoadResourceData(500, L"XML", &xml));
    ASSERT_TRUE(host.Open(xml));
    system.dataFolder = tmp / L"data\\";
    CreateDirectoryW(system.dataFolder.c_str(), nullptr);
    defaultPath = tmp / L"Program Files\\Tarrow\\";
    logic.Init(defaultPath);
  }

  CSWControlPtr Find(int id) { return host.Find(id); }
  // Checks Find first, so an id missing from the layout reads as not visible.
  bool Visible(int id) { return Find(id) && Find(id)->IsVisible(); }
  void CheckLicense(bool on = true) { Find(InstallDlgIds::LicenseCheck)->SetCheck(on); }
  // Switches to custom mode before writing, so the text lands in the edit box that mode shows.
  void Custom(const std::wstring& folder) {
    logic.OnCommand(InstallDlgIds::CustomLink);
    host.view.SetControlText(InstallDlgIds::FolderEdit, folder);
  }
  // License ticked, default folder, install pressed: the progress page.
  void StartDefault() {
    CheckLicense();
    logic.OnCommand(InstallDlgIds::InstallButton);
    ASSERT_EQ(logic.VisiblePage(), InstallDlgIds::PageProgress);
  }
  // The clock does not move here, so each call counts as exactly one step.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) logic.OnTimer();
  }
  // Ticks that each come `ms` after the one before.
  void TicksEvery(int n, ULONGLONG ms) {
    for (int i = 0; i < n; ++i) {
      system.now += ms;
      logic.OnTimer();
    }
  }
  // The static_cast relies on the ProgressBar control in the layout being a CSWProgressBar.
  int BarPos() { return static_cast<CSWProgressBar&>(*Find(InstallDlgIds::ProgressBar)).GetPos(); }

  testutil::CTempDir tmp;
  CTestHost host;
  CFakeInstall engine;
  CFakeWindow window;
  CFakeSystem system;
  // Declared after host, engine, window and system, so all four are constructed before the logic
  // receives references to them.
  CInstallDlgLogic logic{host.view, &engine, window, system};
  std::wstring defaultPath;
};
