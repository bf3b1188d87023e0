/*
 * Drives the installer dialog's pages from commands, timer ticks and engine stage reports,
 * reaching window, view and system only through the injected objects. A start checks the license
 * box, path, free space, folder and running programs, then gives the folder to the engine and
 * shows the progress page. OnTimer moves the bar toward the ceiling of the highest stage seen. The
 * finish page needs both a full bar and stage 3, in either order, while stage 4 goes straight to
 * the failure page. busy_ spans a start up to either end page and blocks closing.
 */
#include "installer/installdlglogic.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "common/exitcodes.h"
#include "common/installpaths.h"
#include "common/log.h"
#include "common/singleinstance.h"
#include "common/specialfolders.h"
#include "common/stringtable.h"
#include "common/utilfunc.h"
#include "installer/exitcode.h"
#include "installer/failuretext.h"
#include "installer/freespace.h"
#include "libinstall/install.h"
#include "skinui/swcontainer.h"
#include "skinui/swpages.h"
#include "skinui/swview.h"

using namespace InstallDlgIds;

namespace {

// Progress ceilings of stages 0 to 3: the bar never runs ahead of the work.
const int kCeiling[] = {40, 80, 95, 100};
// One step of the bar; the timer's period.
const ULONGLONG kStepMs = 50;

bool IsFolder(const std::wstring& path) {
  const DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// The box's answer to the running-application question, as the check reads it.
RunningAnswer ReadRunningAnswer(int box) {
  TLOG_INFO << "程序正在运行,用户的回答:" << box;
  if (box == MsgBoxYes) return RunningAnswer::End;
  if (box == MsgBoxNo || box == MsgBoxClosed) return RunningAnswer::Keep;
  return RunningAnswer::NoAnswer;
}

}  // namespace

bool CInstallDlgSystem::FreeBytes(const std::wstring& folder, ULONGLONG* bytes) {
  return VolumeFreeBytes(folder, bytes);
}

bool CInstallDlgSystem::PackageSize(uint32_t* size) { return PackageUnpackedSize(UtilFunc::ModulePath(), size); }

// Empty when the common documents folder is unknown; WriteCopIni then logs and writes nothing.
std::wstring CInstallDlgSystem::DataFolder() {
  const std::wstring docs = UtilFunc::GetSpecialFolder(UtilFunc::SpecialFolder::CommonDocuments);
  return docs.empty() ? docs : docs + L"\\TarrowData\\";
}

void CInstallDlgSystem::OpenUrl(const std::wstring& url) {
  ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOW);
}

void CInstallDlgSystem::RestartInstaller() {
  const std::wstring self = UtilFunc::ModulePath();
  // With a single-instance object the successor is started through it; otherwise the installer
  // runs itself again, shown and without waiting.
  const int started = instance_ ? instance_->StartSuccessor(self, L"") : UtilFunc::RunProcess(self, L"", nullptr, 1, 0);
  if (!started) TLOG_ERROR << "重新启动安装程序失败";
}

void CInstallDlgSystem::LaunchApplication(const std::wstring& file, const std::wstring& folder) {
  UtilFunc::LaunchUnelevated(file, folder);
}

// Stages below StageDone pass only when higher than every stage already passed. The
// compare-exchange raises top_; when it fails, top_ is reloaded, so a stage another thread has
// meanwhile matched or exceeded ends with false. With top_ at 1, stage 2 passes and sets 2, after
// which a repeated 2 or a late 1 is refused.
bool CStageReports::Wanted(int stage) {
  if (stage >= StageDone) return true;
  int top = top_.load();
  while (stage > top) {
    if (top_.compare_exchange_weak(top, stage)) return true;
  }
  return false;
}

ULONGLONG CInstallDlgSystem::Milliseconds() { return GetTickCount64(); }

// Writes the enable flag and a version of 5 to the config section of cop.ini; a missing folder is
// only logged, never created.
void WriteCopIni(const std::wstring& folder, bool enable) {
  if (folder.empty() || !IsFolder(folder)) {
    TLOG_INFO << "cop.ini目录不存在:" << UtilFunc::LogText(folder);
    return;
  }
  std::wstring path = folder;
  UtilFunc::EnsureTrailingBackslash(path);
  path += L"cop.ini";
  WritePrivateProfileStringW(L"config", L"enable", enable ? L"1" : L"0", path.c_str());
  WritePrivateProfileStringW(L"config", L"version", L"5", path.c_str());
}

CInstallDlgLogic::CInstallDlgLogic(CSWView& view, IInstall* engine, IInstallDlgWindow& window,
                                   CInstallDlgSystem& system)
    : view_(view), engine_(engine), window_(window), system_(system) {}

void CInstallDlgLogic::Init(const std::wstring& defaultPath) {
  view_.SetBuddy(CustomArrow, CustomLink);
  view_.SetBuddy(DefaultArrow, DefaultLink);
  defaultPath_ = defaultPath;
  installPath_ = defaultPath;
  view_.SetControlText(FolderEdit, defaultPath);
}

const CSWPages& CInstallDlgLogic::Pages() {
  // Enter on the options page installs wherever the focus rests; on the end
  // pages it presses the focused button only, as Space does, and never
  // starts another install.
  static const std::vector<int> options = {InstallButton, CustomLink,   CustomArrow, DefaultLink,   DefaultArrow,
                                           BrowseButton,  LicenseCheck, LicenseLink, CloudPlanLink, ExpPlanLink};
  // The progress page has no close button, no Enter target and is not closable, so nothing ends
  // the window while the bar runs.
  static const CSWPages pages({
      // page, close, minimise, other buttons, focus, Enter, Enter presses the focused, closable
      {PageOptions, OptionsClose, OptionsMinimise, options, InstallButton, InstallButton, false, true},
      {PageProgress, 0, ProgressMinimise, {}, ProgressBar, 0, false, false},
      {PageFinish, FinishClose, 0, {RunButton}, RunButton, 0, true, true},
      {PageFailure, FailureClose, 0, {RetryButton}, RetryButton, 0, true, true},
  });
  return pages;
}

// Close and minimise ids are resolved from the page table first, so they need no case below; false
// means the id is none of this dialog's.
bool CInstallDlgLogic::OnCommand(int id) {
  if (Pages().IsCloseButton(id)) {
    Close(id);
    return true;
  }
  if (Pages().IsMinimiseButton(id)) {
    window_.Minimise();
    return true;
  }
  switch (id) {
    case InstallButton:
      UpdateInstallButton();
      OnStartInstall();
      return true;
    case CustomLink:
    case CustomArrow:
      SetCustomMode(true);
      return true;
    case DefaultLink:
    case DefaultArrow:
      SetCustomMode(false);
      return true;
    case BrowseButton:
      BrowseFolder();
      return true;
    case LicenseCheck:
      UpdateInstallButton();
      return true;
    case LicenseLink:
      system_.OpenUrl(GetString(L"licenseUrl"));
      return true;
    case CloudPlanLink:
      system_.OpenUrl(GetString(L"cloudplanUrl"));
      return true;
    case ExpPlanLink:
      system_.OpenUrl(GetString(L"expplanUrl"));
      return true;
    case RunButton:
      RunApplication();
      return true;
    case RetryButton:
      Retry();
      return true;
  }
  return false;
}

void CInstallDlgLogic::OnEnter() {
  CSWControlPtr focus = view_.GetFocusControl();
  const int target = Pages().EnterTarget(VisiblePage(), focus ? focus->GetId() : 0);
  if (target == InstallButton) {
    // The install itself: the button's state follows the license box only.
    if (!busy_) OnStartInstall();
  } else if (target) {
    OnCommand(target);
  }
}

void CInstallDlgLogic::OnStartInstall() {
  if (!IsChecked(LicenseCheck)) {
    window_.AskUser(MsgBoxTypeConfirm, L"invalidagreementlicense");
    return;
  }
  // Busy from here: a close arriving while a question is open must not end
  // the window under a starting install.
  busy_ = true;
  // A refused start clears busy_ so the options page stays usable and closable.
  if (!StartInstall()) {
    busy_ = false;
    return;
  }
  ShowPage(PageProgress);
  SetTimer(true);
  WriteCopIni(system_.DataFolder(), IsChecked(PlansCheck));
  // An engine without a worker sends no stages, so stage 4 is raised here to reach the failure
  // page at once.
  if (workerMissing_) OnStage(4);
}

bool CInstallDlgLogic::StartInstall() {
  // In default mode the stored default path skips the empty and apostrophe checks; only a typed
  // folder meets them.
  std::wstring folder = defaultFolder_ ? defaultPath_ : view_.GetControlText();
  if (!defaultFolder_ && (folder.empty() || folder.find(L'\'') != std::wstring::npos)) {
    TLOG_INFO << "安装路径无效:" << UtilFunc::LogText(folder);
    window_.AskUser(MsgBoxTypeConfirm, L"invalidpath");
    return false;
  }
  // The engine refuses roots, relative and network paths: say so before
  // anything is created.
  if (!UtilFunc::IsValidInstallRoot(folder)) {
    TLOG_INFO << "安装路径无效:" << UtilFunc::LogText(folder);
    window_.AskUser(MsgBoxTypeConfirm, L"invalidpath");
    return false;
  }
  UtilFunc::StripTrailingBackslashes(folder);
  UtilFunc::UpperDriveLetter(folder);
  UtilFunc::EnsureTrailingBackslash(folder);

  // Before the folder is created: a refused install leaves nothing behind.
  // The preload tells the size once it has read the header; before that it
  // is read here, as 0 would pass for enough.
  uint32_t needed = packageSize_;
  // A size still unknown after the header read stays 0, and the space check is then skipped rather
  // than failing the start.
  if (!needed && !system_.PackageSize(&needed)) needed = 0;
  SpaceShortage space;
  // Equal counts as short: 100 bytes needed and 100 free refuses the start. A volume whose free
  // space cannot be read is let through.
  if (needed && system_.FreeBytes(folder, &space.free) && space.free <= needed) {
    space.volume = VolumeOf(folder);
    space.needed = needed;
    TLOG_INFO << ShortageLogText(space);
    window_.AskUserText(MsgBoxTypeConfirm, ShortageText(space));
    return false;
  }

  if (!IsFolder(folder)) {
    const int rc = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (rc != ERROR_SUCCESS) {
      TLOG_ERROR << "SHCreateDirectory失败,last error:" << rc << " " << UtilFunc::LogText(folder);
      window_.AskUser(MsgBoxTypeConfirm, L"invalidpath");
      return false;
    }
  }

  TLOG_INFO << "判断主程序是否在运行：" << UtilFunc::LogText(folder);
  // A refusing check ends the start here; a folder created above stays.
  if (!CheckRunningApplication(folder)) return false;

  // Kept with its trailing backslash, which RunApplication relies on.
  installPath_ = folder;
  if (!engine_) {
    TLOG_ERROR << "安装类接口为NULL";
    return false;
  }
  engine_->SetInstallPath(folder);
  if (!engine_->StartInstall(0)) {
    // No worker, so no report would ever end the progress page.
    TLOG_ERROR << "安装线程启动失败";
    workerMissing_ = true;
  }
  return true;
}

bool CInstallDlgLogic::CheckRunningApplication(const std::wstring& folder) {
  RunningCheckTexts texts{GetString(L"main_exe_name"), GetString(L"render_exe_name"), L"msgboxtitle",
                          L"alreadyrunnotify"};
  // The window's box takes the title "msgboxtitle" and a text id.
  CRunningProgramCheck check(folder, std::move(texts), programs_,
                             [this](const std::wstring&, const std::wstring& question) {
                               return ReadRunningAnswer(window_.AskUser(MsgBoxTypeYesNo, question.c_str()));
                             });
  return check.MayStart();
}

void CInstallDlgLogic::OnTimer() {
  if (!timerRunning_) return;
  const ULONGLONG now = system_.Milliseconds();
  // topStage_ stays within 0 to 3, because OnStage never stores 4 there, so the ceiling is 40, 80,
  // 95 or 100.
  const int ceiling = kCeiling[topStage_];
  if (progress_ >= ceiling) {
    // Time spent waiting for the engine is not made up later.
    stepClock_ = now;
    return;
  }
  // Ticks come late while the window is busy drawing: the bar must not
  // hold the finish page back for that.
  ULONGLONG steps = now > stepClock_ ? (now - stepClock_) / kStepMs : 0;
  if (steps == 0) {
    steps = 1;
    stepClock_ = now;
  } else {
    stepClock_ += steps * kStepMs;
  }
  progress_ = static_cast<int>(std::min<ULONGLONG>(progress_ + steps, ceiling));
  SetProgress(progress_);
  // At 100 the timer stops; progressFull_ lets a later stage 3 show the finish page, or it shows
  // now when the install is already done.
  if (progress_ < 100) return;
  SetTimer(false);
  progressFull_ = true;
  if (installDone_) {
    SetProgress(100);
    ShowFinishPage();
  }
}

void CInstallDlgLogic::OnStage(int stage) {
  // Values outside 0 to 4 are ignored; stage 4 leaves topStage_ alone, keeping the ceiling index
  // within kCeiling.
  if (stage < 0 || stage > 4) return;
  stage_ = stage;
  if (stage == 4) {
    Fail();
    return;
  }
  // topStage_ only rises, so a late lower report never lowers the ceiling.
  if (stage > topStage_) topStage_ = stage;
  if (stage == 3) {
    installDone_ = true;
    if (progressFull_) {
      SetProgress(100);
      ShowFinishPage();
    }
  }
}

bool CInstallDlgLogic::Close(int result) {
  // Refused while busy and on the progress page; the result passed in is the id of the close
  // button pressed.
  if (busy_ || !Pages().Closable(VisiblePage())) return false;
  view_.SetControlVisible(FolderEdit, false);
  window_.Animate(1);
  window_.EndModal(result);
  return true;
}

void CInstallDlgLogic::SetCustomMode(bool custom) {
  for (int id : {CustomLink, CustomArrow}) view_.SetControlVisible(id, !custom);
  for (int id : {DefaultLink, DefaultArrow, FolderLabel, FolderEdit, BrowseButton}) view_.SetControlVisible(id, custom);
  // StartInstall reads this to choose between the default path and the typed one.
  defaultFolder_ = !custom;
}

void CInstallDlgLogic::BrowseFolder() {
  const std::wstring folder = window_.BrowseForFolder();
  if (!folder.empty()) view_.SetControlText(FolderEdit, folder);
}

void CInstallDlgLogic::RunApplication() {
  const std::wstring file = installPath_ + GetString(L"main_exe_name");
  const size_t slash = installPath_.find_last_of(L'\\');
  const std::wstring folder = slash == std::wstring::npos ? installPath_ : installPath_.substr(0, slash);
  system_.LaunchApplication(file, folder);
  window_.Animate(2);
  window_.EndModal(1);
}

void CInstallDlgLogic::Retry() {
  system_.RestartInstaller();
  window_.EndModal(1);
}

int CInstallDlgLogic::VisiblePage() const { return Pages().Shown(view_); }

bool CInstallDlgLogic::IsChecked(int id) const {
  CSWControlPtr c = FindControlById(view_, id);
  return c && c->GetCheck();
}

void CInstallDlgLogic::UpdateInstallButton() {
  CSWControlPtr button = FindControlById(view_, InstallButton);
  if (!button) return;
  button->SetEnabled(IsChecked(LicenseCheck));
  view_.InvalidateControl(button);
  view_.PostRepaint();
}

void CInstallDlgLogic::ShowPage(int page) { Pages().Show(view_, page); }

void CInstallDlgLogic::SetProgress(int n) { view_.SetControlAttribute("progresspos", std::to_string(n)); }

// Repeating the current state does nothing; a start restarts the step clock so earlier time does
// not count toward the bar.
void CInstallDlgLogic::SetTimer(bool run) {
  if (run == timerRunning_) return;
  if (run) stepClock_ = system_.Milliseconds();
  timerRunning_ = run;
  window_.SetProgressTimer(run);
}

void CInstallDlgLogic::ShowFinishPage() {
  TLOG_INFO << "安装成功,显示完成页";
  busy_ = false;
  ShowPage(PageFinish);
  succeeded_ = true;
}

// Success once the finish page was shown, the cause's code after a failure, and the cancel code
// when neither happened.
int CInstallDlgLogic::ProcessExitCode() const {
  if (succeeded_) return ExitCode::Success;
  return failed_ ? ExitCodeOfFailure(failure_) : ExitCode::Cancelled;
}

void CInstallDlgLogic::Fail() {
  // Without an engine the cause is Other and no patch base is named.
  const FailureCause cause = engine_ ? engine_->Failure() : FailureCause::Other;
  failed_ = true;
  failure_ = cause;
  view_.SetControlText(FailureCauseText,
                       FailureText(cause, UtilFunc::LogFilePath(), engine_ ? engine_->PatchBase() : std::wstring()));
  TLOG_INFO << "显示失败页,原因:" << CauseLogText(cause);
  busy_ = false;
  ShowPage(PageFailure);
  SetTimer(false);
  progressFull_ = true;
}
