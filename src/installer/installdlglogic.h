#pragma once
// The installer window's decisions: which page shows, what the user is told,
// when the engine starts and whether the window may close. The window routes
// its messages here and lends its view, its message box and its timer; tests
// drive the same code with a fake engine and scripted answers.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "common/msgboxcodes.h"
#include "libinstall/failurecause.h"
#include "libinstall/runningcheck.h"

class CSingleInstance;
class CSWPages;
class CSWView;
class IInstall;

// Control ids of layout 500.
namespace InstallDlgIds {
enum : int {
  PageOptions = 1100,
  OptionsClose = 1101,
  OptionsMinimise = 1102,
  InstallButton = 1105,
  CustomLink = 1106,
  CustomArrow = 1107,
  DefaultLink = 1108,
  DefaultArrow = 1109,
  FolderLabel = 1111,
  FolderEdit = 1112,
  BrowseButton = 1113,
  LicenseCheck = 1121,
  LicenseLink = 1122,
  PlansCheck = 1123,
  CloudPlanLink = 1124,
  ExpPlanLink = 1125,
  PageProgress = 1200,
  ProgressMinimise = 1201,
  ProgressBar = 1204,
  PageFinish = 1300,
  FinishClose = 1301,
  RunButton = 1302,
  PageFailure = 1400,
  FailureClose = 1401,
  RetryButton = 1402,
  FailureCauseText = 1403,
};
}

// What the decisions need of their window.
class IInstallDlgWindow {
 public:
  // Shows the message box (title "msgboxtitle", the text of string `textId`)
  // over the window and returns its answer (common/msgboxcodes.h).
  virtual int AskUser(int type, const wchar_t* textId) = 0;
  // The same with a text made up at run time.
  virtual int AskUserText(int type, const std::wstring& text) = 0;
  // Runs or stops the 50 ms progress timer.
  virtual void SetProgressTimer(bool run) = 0;
  virtual void Animate(int mode) = 0;
  virtual void EndModal(int code) = 0;
  virtual void Minimise() = 0;
  // The folder the user picked in the shell's folder dialog; empty when none.
  virtual std::wstring BrowseForFolder() = 0;

 protected:
  ~IInstallDlgWindow() = default;
};

// What the decisions do to the system. Tests override single operations.
class CInstallDlgSystem {
 public:
  virtual ~CInstallDlgSystem() = default;
  // Bytes available to the caller on the folder's volume (the folder need not
  // exist yet); false when unknown.
  virtual bool FreeBytes(const std::wstring& folder, ULONGLONG* bytes);
  // The unpacked size in this installer's package header; false when there
  // is no package to read it from.
  virtual bool PackageSize(uint32_t* size);
  // The folder that holds cop.ini, with a trailing backslash.
  virtual std::wstring DataFolder();
  virtual void OpenUrl(const std::wstring& url);
  // Starts this installer again (shown, not waited for), handing over the
  // single-instance lock when there is one.
  virtual void RestartInstaller();
  void SetSingleInstance(CSingleInstance* instance) { instance_ = instance; }
  // Starts the installed application without the installer's elevation.
  virtual void LaunchApplication(const std::wstring& file, const std::wstring& folder);
  // A monotonic clock in milliseconds.
  virtual ULONGLONG Milliseconds();

 private:
  CSingleInstance* instance_ = nullptr;
};

// Which of the engine's reports the window must see, decided on the
// engine's threads: a stage already reported changes nothing, and each
// report holds its thread until the window's thread is free.
class CStageReports {
 public:
  // True for done and failed, and for a stage higher than any before.
  bool Wanted(int stage);

 private:
  std::atomic<int> top_{-1};
};

// Writes [config] enable and version=5 into folder\cop.ini; nothing when the
// folder is missing.
void WriteCopIni(const std::wstring& folder, bool enable);

class CInstallDlgLogic {
 public:
  // Nothing is owned; `engine` may be null (every start then fails).
  CInstallDlgLogic(CSWView& view, IInstall* engine, IInstallDlgWindow& window, CInstallDlgSystem& system);

  // Once the tree is live: the link/arrow buddies and the default folder.
  void Init(const std::wstring& defaultPath);
  // A control's click; false for ids that are not the dialog's.
  bool OnCommand(int id);
  // Enter in the window or in the folder edit: the install on the options
  // page, the focused button on the finish and failure pages.
  void OnEnter();
  // A tick of the progress timer: the bar moves one step per 50 ms that it
  // is free to move; a late tick makes up the steps it missed.
  void OnTimer();
  // The engine's reports, on the window's thread.
  void OnStage(int stage);
  void OnPackageSize(uint32_t size) { packageSize_ = size; }
  // Close buttons (their id) and WM_CLOSE (6): false while an install runs.
  bool Close(int result);

  // Install button: the license, StartInstall, then the progress page.
  void OnStartInstall();
  // The folder, space and running checks; true when the engine was asked to
  // start (a worker that could not start ends on the failure page).
  bool StartInstall();
  // Whether the install may go on with the application's programs in
  // `folder` (asks the user and ends them when they run).
  bool CheckRunningApplication(const std::wstring& folder);
  void SetCustomMode(bool custom);
  void BrowseFolder();
  void RunApplication();
  void Retry();

  // The page now shown (1100, 1200, 1300, 1400), 0 when none.
  int VisiblePage() const;
  // The pages of layout 500.
  static const CSWPages& Pages();
  int Progress() const { return progress_; }
  bool Busy() const { return busy_; }
  bool Succeeded() const { return succeeded_; }
  // The process's exit code once the window has gone: 0 after a finished
  // install, the failure's code after the failure page, else "cancelled".
  int ProcessExitCode() const;
  bool TimerRunning() const { return timerRunning_; }
  bool DefaultFolder() const { return defaultFolder_; }
  const std::wstring& InstallPath() const { return installPath_; }

 private:
  bool IsChecked(int id) const;
  void UpdateInstallButton();
  void ShowPage(int page);
  void SetProgress(int n);
  void SetTimer(bool run);
  void ShowFinishPage();
  void Fail();

  CSWView& view_;
  IInstall* engine_;
  IInstallDlgWindow& window_;
  CInstallDlgSystem& system_;
  CSystemPrograms programs_;

  bool defaultFolder_ = true;
  int stage_ = 0;
  // The highest stage below 4 so far: unpacking and writing reports overlap.
  int topStage_ = 0;
  int progress_ = 0;
  // The time up to which the bar's steps are counted.
  ULONGLONG stepClock_ = 0;
  bool progressFull_ = false;
  bool installDone_ = false;
  bool busy_ = false;
  bool succeeded_ = false;
  bool timerRunning_ = false;
  bool workerMissing_ = false;
  bool failed_ = false;
  FailureCause failure_ = FailureCause::None;
  uint32_t packageSize_ = 0;
  std::wstring defaultPath_;
  std::wstring installPath_;
};
