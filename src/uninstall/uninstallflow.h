#pragma once
// The uninstaller window's decisions: which page shows, when the engine
// starts, how the progress moves and how the window may end. The window
// only routes its messages here; tests drive it with a fake engine.
#include <windows.h>

#include <functional>
#include <string>

#include "libinstall/runningcheck.h"
#include "uninstall/uninstallengine.h"

namespace UnInstallUi {
// Pages of layout 500 and their controls.
enum : int {
  PageConfirm = 1100,
  ConfirmClose = 1101,
  ConfirmMinimize = 1102,
  UninstallNow = 1106,
  NotNow = 1107,
  PageProgress = 1200,
  ProgressMinimize = 1201,
  ProgressBar = 1204,
  PageFinish = 1300,
  FinishClose = 1301,
  FinishButton = 1304,
  FinishLeftBehind = 1305,
  PageFail = 1400,
  FailClose = 1401,
  FailButton = 1404,
};
// The modal result after which the uninstaller deletes itself.
constexpr int ResultFinished = FinishButton;
// What ends the window without an answer (the host's WM_CLOSE result).
constexpr int ResultClosed = 8;
// Engine steps reach the window as this message, wParam a StepRecord*.
constexpr UINT WM_UNINSTALL_STEP = WM_USER + 1;
constexpr UINT_PTR ProgressTimer = 1;
constexpr UINT ProgressPeriodMs = 20;
// Window animations (CSWHostWindow::Animate).
enum : int { AnimateOpen = 0, AnimateShrink = 1, AnimateFade = 2 };
// The box's answer to the running-application question, as the check reads it.
RunningAnswer ReadRunningAnswer(int box);

struct StepRecord {
  int code;
  std::wstring text;
};
}  // namespace UnInstallUi

class CSWPages;

// The window as the flow uses it.
class IUnInstallPages {
 public:
  virtual void ShowPage(int hidePage, int showPage) = 0;
  virtual void ShowControl(int id, bool visible) = 0;
  virtual void SetProgress(int value) = 0;
  virtual void StartProgressTimer() = 0;
  virtual void StopProgressTimer() = 0;
  virtual void PlayAnimation(int mode) = 0;
  virtual void EndRun(int code) = 0;
  virtual void Minimize() = 0;

 protected:
  ~IUnInstallPages() = default;
};

class CUnInstallFlow {
 public:
  // `engine` may be null (the failure page follows the start); not owned.
  // `mayStart` is the running-application check; `selfPath` is kept from
  // deletion while the engine runs.
  CUnInstallFlow(IUnInstallPages& pages, IUnInstall* engine, std::function<bool()> mayStart, std::wstring selfPath);

  // A click or Space on a control. Controls of a page that is not shown
  // (a focus mark left on a hidden button) do nothing.
  void OnCommand(int id);
  // Enter, with the focus on `focusedId` (0: none).
  void OnEnter(int focusedId);
  // WM_CLOSE: nothing while running; ends the window otherwise.
  void OnClose();
  void OnTick();
  void OnStep(int step);

  int Page() const { return page_; }
  int ProgressValue() const { return progress_; }
  bool Running() const { return running_; }
  bool Finished() const { return finished_; }
  // The process's exit code once the window has gone: 0 after a finished
  // uninstall, 1 after the failure page, "cancelled" when it never started.
  int ProcessExitCode() const;
  // The pages of layout 500.
  static const CSWPages& Pages();

 private:
  void StartUnInstall();
  void SwitchTo(int page);
  void ShowFinishPage();
  void ShowFailPage();
  void Close(int animation, int code);

  IUnInstallPages& pages_;
  IUnInstall* engine_;
  std::function<bool()> mayStart_;
  std::wstring selfPath_;
  int page_ = UnInstallUi::PageConfirm;
  int progress_ = 0;
  int step_ = 0;
  bool progressComplete_ = false;
  bool engineDone_ = false;
  bool running_ = false;
  bool finished_ = false;
};
