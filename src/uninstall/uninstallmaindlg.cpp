/*
 * Implements the uninstaller's main window around CUnInstallFlow: it builds the
 * running-application check and the flow, registers itself as the engine's callback, and routes
 * window messages to the flow. Engine steps arrive on the worker thread and are sent synchronously
 * as WM_UNINSTALL_STEP, so the flow only runs on the window thread. The IUnInstallPages methods
 * turn the flow's requests into view calls, timer calls and EndModal. The callback is dropped at
 * WM_DESTROY and again in the destructor.
 */
#include "uninstall/uninstallmaindlg.h"

#include <shlobj.h>

#include <string>
#include <utility>

#include "common/log.h"
#include "common/msgboxcodes.h"
#include "common/stringtable.h"
#include "skinui/swpages.h"

using namespace UnInstallUi;

namespace {

RunningCheckTexts CheckTexts() {
  return {GetString(L"main_exe_name"), GetString(L"render_exe_name"), GetString(L"msgboxtitle"),
          GetString(L"alreadyrunnotify")};
}

}  // namespace

// Members start in declaration order, so check_ exists before flow_ takes a lambda that calls it;
// flow_ gets *this as its pages before the window exists, and uses it only once messages arrive.
CUnInstallMainDlg::CUnInstallMainDlg(IUnInstall* engine,
                                     std::function<int(HWND, int, const std::wstring&, const std::wstring&)> ask,
                                     IRunningPrograms& programs, std::wstring root, std::wstring selfPath)
    : CSWindowImlp(500),
      engine_(engine),
      check_(std::move(root), CheckTexts(), programs,
             [this, ask](const std::wstring& title, const std::wstring& text) {
               // Hwnd() is read when the question is asked, so the box is owned by the window as
               // it then is.
               return ReadRunningAnswer(ask ? ask(Hwnd(), MsgBoxTypeYesNo, title, text) : MsgBoxNotShown);
             }),
      flow_(
          *this, engine, [this] { return check_.MayStart(); }, std::move(selfPath)) {
  if (engine_) engine_->SetCallBack(this);
}

CUnInstallMainDlg::~CUnInstallMainDlg() {
  // A worker still running must not reach a window object that is gone.
  if (engine_) engine_->SetCallBack(nullptr);
  Detach();
}

void CUnInstallMainDlg::OnUnInstallStep(int step, const std::wstring& text) {
  // Synchronous: the record lives on this (the worker's) stack until the
  // window has handled it.
  StepRecord record{step, text};
  // SendMessageW blocks the worker until the window procedure returns, which keeps &record valid;
  // the handler reads only its code.
  SendMessageW(Hwnd(), WM_UNINSTALL_STEP, reinterpret_cast<WPARAM>(&record), 0);
}

void CUnInstallMainDlg::OnInitDialog() {
  // Adds the minimise box the page buttons rely on through SW_SHOWMINIMIZED.
  SetWindowLongPtrW(Hwnd(), GWL_STYLE, GetWindowLongPtrW(Hwnd(), GWL_STYLE) | WS_MINIMIZEBOX);
  SetWindowTextW(Hwnd(), GetString(L"apptitle").c_str());
  // Kept hidden until the opening animation has played, then shown and brought forward.
  SetShowOnInit(false);
  ShowWindow(Hwnd(), SW_HIDE);
  Animate(AnimateOpen);
  ShowWindow(Hwnd(), SW_SHOW);
  SetForegroundWindow(Hwnd());
}

bool CUnInstallMainDlg::ProcessWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  switch (msg) {
    case WM_CREATE: {
      HINSTANCE self = GetModuleHandleW(nullptr);
      // Icon resource 101 in both system sizes, loaded shared, so neither needs DestroyIcon.
      HICON big = static_cast<HICON>(LoadImageW(self, MAKEINTRESOURCEW(101), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                GetSystemMetrics(SM_CYICON), LR_SHARED));
      HICON small =
          static_cast<HICON>(LoadImageW(self, MAKEINTRESOURCEW(101), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                        GetSystemMetrics(SM_CYSMICON), LR_SHARED));
      if (big) SendMessageW(Hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
      if (small) SendMessageW(Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
      return false;  // the host's creation follows
    }
    case WM_INITDIALOG:
      OnInitDialog();
      return true;
    case WM_COMMAND:
      // The low word is the control id; the flow ignores ids that the current page does not own.
      flow_.OnCommand(LOWORD(wParam));
      return true;
    case WM_CLOSE:
      flow_.OnClose();
      return true;
    case WM_TIMER:
      if (wParam != ProgressTimer) return false;  // the animation's timer goes to the view
      flow_.OnTick();
      return true;
    case WM_UNINSTALL_STEP:
      if (wParam) flow_.OnStep(reinterpret_cast<const StepRecord*>(wParam)->code);
      return true;
    case WM_KEYDOWN:
      // A held key repeats: only its first press acts.
      if (wParam == VK_RETURN && !(lParam & (1 << 30))) {
        CSWControlPtr focus = View().GetFocusControl();
        flow_.OnEnter(focus ? focus->GetId() : 0);
      }
      return false;  // the view sees the key too
    case WM_DESTROY:
      // As the window goes, not at its object's end: a step sent from now on
      // would find no window to take it.
      if (engine_) engine_->SetCallBack(nullptr);
      if (flow_.Page() == PageConfirm) TLOG_INFO << "用户在卸载开始前关闭了卸载程序";
      // After a finished uninstall the shell is told to refresh its associations and icons.
      if (flow_.Finished()) SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
      return false;
  }
  return false;
}

// The page table alone decides what the view shows; the page to hide is not needed.
void CUnInstallMainDlg::ShowPage(int, int showPage) { CUnInstallFlow::Pages().Show(View(), showPage); }

void CUnInstallMainDlg::SetProgress(int value) { View().SetControlAttribute("progresspos", std::to_string(value)); }

void CUnInstallMainDlg::StartProgressTimer() { SetTimer(Hwnd(), ProgressTimer, ProgressPeriodMs, nullptr); }

void CUnInstallMainDlg::StopProgressTimer() { KillTimer(Hwnd(), ProgressTimer); }

void CUnInstallMainDlg::PlayAnimation(int mode) { Animate(mode); }

// The code becomes the modal result; ResultFinished is the one after which the uninstaller deletes
// itself.
void CUnInstallMainDlg::EndRun(int code) { EndModal(code); }

void CUnInstallMainDlg::Minimize() { ShowWindow(Hwnd(), SW_SHOWMINIMIZED); }
