#include "uninstall/uninstallflow.h"

#include <utility>

#include "common/log.h"

using namespace UnInstallUi;

CUnInstallFlow::CUnInstallFlow(IUnInstallPages& pages, IUnInstall* engine, std::function<bool()> mayStart,
                               std::wstring selfPath)
    : pages_(pages), engine_(engine), mayStart_(std::move(mayStart)), selfPath_(std::move(selfPath)) {}

int CUnInstallFlow::DefaultControl(int page) {
  switch (page) {
    case PageConfirm:
      return UninstallNow;
    case PageProgress:
      return ProgressBar;
    case PageFinish:
      return FinishButton;
    case PageFail:
      return FailButton;
  }
  return 0;
}

void CUnInstallFlow::OnCommand(int id) {
  if (PageOf(id) != page_) return;
  switch (id) {
    case ConfirmClose:
    case FinishClose:
    case FailClose:
      Close(AnimateShrink, finished_ ? ResultFinished : id);
      break;
    case ConfirmMinimize:
    case ProgressMinimize:
      pages_.Minimize();
      break;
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

void CUnInstallFlow::OnEnter(int focusedId) {
  switch (focusedId) {
    case ConfirmClose:
    case ConfirmMinimize:
    case UninstallNow:
    case NotNow:
    case ProgressMinimize:
    case FinishClose:
    case FinishButton:
    case FailClose:
    case FailButton:
      if (PageOf(focusedId) == page_) {
        OnCommand(focusedId);
        return;
      }
  }
  if (page_ != PageProgress) OnCommand(DefaultControl(page_));
}

void CUnInstallFlow::OnClose() {
  if (running_) return;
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
