#include "uninstall/uninstallflow.h"

#include <utility>

#include "common/exitcodes.h"
#include "common/log.h"
#include "common/msgboxcodes.h"
#include "skinui/swpages.h"

using namespace UnInstallUi;

RunningAnswer UnInstallUi::ReadRunningAnswer(int box) {
  TLOG_INFO << "程序正在运行,用户的回答:" << box;
  if (box == MsgBoxYes) return RunningAnswer::End;
  if (box == MsgBoxNo || box == MsgBoxClosed) return RunningAnswer::Keep;
  return RunningAnswer::NoAnswer;
}

CUnInstallFlow::CUnInstallFlow(IUnInstallPages& pages, IUnInstall* engine, std::function<bool()> mayStart,
                               std::wstring selfPath)
    : pages_(pages), engine_(engine), mayStart_(std::move(mayStart)), selfPath_(std::move(selfPath)) {}

const CSWPages& CUnInstallFlow::Pages() {
  // Enter presses the focused button of the page, else the page's own
  // button; nothing while the uninstall runs. The confirm page has none of
  // its own: a stray Enter must not start removing the product.
  static const CSWPages pages({
      // page, close, minimise, other buttons, focus, Enter, Enter presses the focused, closable
      {PageConfirm, ConfirmClose, ConfirmMinimize, {UninstallNow, NotNow}, UninstallNow, 0, true, true},
      {PageProgress, 0, ProgressMinimize, {}, ProgressBar, 0, true, false},
      {PageFinish, FinishClose, 0, {FinishButton}, FinishButton, FinishButton, true, true},
      {PageFail, FailClose, 0, {FailButton}, FailButton, FailButton, true, true},
  });
  return pages;
}

void CUnInstallFlow::OnCommand(int id) {
  if (!Pages().Owns(page_, id)) return;
  if (Pages().IsCloseButton(id)) {
    Close(AnimateShrink, finished_ ? ResultFinished : id);
    return;
  }
  if (Pages().IsMinimiseButton(id)) {
    pages_.Minimize();
    return;
  }
  switch (id) {
    case UninstallNow:
      StartUnInstall();
      break;
    case NotNow:
      Close(AnimateShrink, NotNow);
      break;
    case FinishButton:
      Close(AnimateFade, ResultFinished);
      break;
    case FailButton:
      // Leaves like the close button: nothing was removed, so no self-deletion.
      Close(AnimateShrink, FailButton);
      break;
  }
}

int CUnInstallFlow::ProcessExitCode() const {
  if (finished_) return ExitCode::Success;
  return page_ == PageConfirm ? ExitCode::Cancelled : ExitCode::Failure;
}

void CUnInstallFlow::OnEnter(int focusedId) {
  if (const int target = Pages().EnterTarget(page_, focusedId)) OnCommand(target);
}

void CUnInstallFlow::OnClose() {
  if (running_ || !Pages().Closable(page_)) return;
  Close(AnimateShrink, finished_ ? ResultFinished : ResultClosed);
}

void CUnInstallFlow::Close(int animation, int code) {
  pages_.PlayAnimation(animation);
  pages_.EndRun(code);
}

void CUnInstallFlow::SwitchTo(int page) {
  pages_.ShowPage(page_, page);
  page_ = page;
}

void CUnInstallFlow::StartUnInstall() {
  if (running_ || (mayStart_ && !mayStart_())) return;
  SwitchTo(PageProgress);
  pages_.StartProgressTimer();
  if (!engine_) {
    TLOG_ERROR << "卸载类接口为NULL";
    ShowFailPage();
    return;
  }
  engine_->AddSkipPath(selfPath_);
  running_ = true;
  if (!engine_->StartUnInstall(0)) {
    // No worker: nothing was removed and no step will come.
    running_ = false;
    ShowFailPage();
  }
}

void CUnInstallFlow::ShowFailPage() {
  SwitchTo(PageFail);
  running_ = false;
  progressComplete_ = true;
  pages_.StopProgressTimer();
}

void CUnInstallFlow::ShowFinishPage() {
  pages_.SetProgress(100);
  // Not a plain success: what is still in use goes at the next restart.
  pages_.ShowControl(FinishLeftBehind, engine_ && engine_->LeftBehind() > 0);
  SwitchTo(PageFinish);
  running_ = false;
  finished_ = true;
}

void CUnInstallFlow::OnStep(int step) {
  if (step == StepFailed) {
    if (page_ == PageProgress) ShowFailPage();
    return;
  }
  step_ = step;
  if (step != StepDone) return;
  engineDone_ = true;
  if (progressComplete_ && page_ == PageProgress) ShowFinishPage();
}

void CUnInstallFlow::OnTick() {
  if (progressComplete_ || page_ != PageProgress) return;
  const int ceiling = step_ == StepBegin ? 40 : step_ == StepDeleting ? 90 : step_ == StepDone ? 100 : 0;
  if (progress_ >= ceiling) return;
  ++progress_;
  pages_.SetProgress(progress_);
  if (progress_ < 100) return;
  progressComplete_ = true;
  pages_.StopProgressTimer();
  if (engineDone_) ShowFinishPage();
}
