#include "installer/installmaindlg.h"

#include <windows.h>
#include <shlobj.h>

#include "common/log.h"
#include "common/phaselog.h"
#include "installer/installfolder.h"
#include "common/stringtable.h"

CInstallMainDlg::CInstallMainDlg(InstallMsgBoxFn msgBox, std::unique_ptr<IInstall> engine)
    : CSWindowImlp(500),
      msgBox_(msgBox),
      engine_(engine ? std::move(engine) : std::unique_ptr<IInstall>(CreateInstall())),
      logic_(View(), engine_.get(), side_, system_) {}

CInstallMainDlg::~CInstallMainDlg() {
  // The engine's threads report to this object: they stop before it goes.
  target_ = nullptr;
  engine_.reset();
  if (bigIcon_) DestroyIcon(bigIcon_);
  if (smallIcon_) DestroyIcon(smallIcon_);
}

void CInstallMainDlg::OnInstallProgress(int stage, int total, int index) {
  if (!reports_.Wanted(stage)) return;
  const LPARAM percent = total > 0 ? static_cast<LPARAM>(static_cast<double>(index) / total * 100) : 0;
  if (HWND hwnd = target_) SendMessageW(hwnd, WM_INSTALL_PROGRESS, static_cast<WPARAM>(stage), percent);
}

void CInstallMainDlg::OnPackageSize(uint32_t total) {
  if (HWND hwnd = target_) SendMessageW(hwnd, WM_INSTALL_SIZE, static_cast<WPARAM>(total), 0);
}

bool CInstallMainDlg::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  switch (msg) {
    case WM_CREATE:
      OnCreate(hwnd);
      return false;  // the host's creation follows
    case WM_INITDIALOG:
      OnInitDialog(hwnd);
      return true;
    case WM_COMMAND:
      return logic_.OnCommand(LOWORD(wParam));
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) logic_.OnEnter();
      return false;  // the view sees the key too
    case WM_NOTIFY:
      if (const SWNotify* n = AsSWNotify(lParam)) {
        if (n->code == NotifyEditKey && n->wParam == VK_RETURN) logic_.OnEnter();
      }
      return false;
    case WM_TIMER:
      if (wParam != kProgressTimer) return false;
      logic_.OnTimer();
      return true;
    case WM_INSTALL_PROGRESS:
      // A report that was in flight as the window went is ignored.
      if (target_) logic_.OnStage(static_cast<int>(wParam));
      return true;
    case WM_INSTALL_SIZE:
      if (target_) logic_.OnPackageSize(static_cast<uint32_t>(wParam));
      return true;
    case WM_CLOSE:
      logic_.Close(6);  // swallowed while an install runs
      return true;
    case WM_DESTROY:
      target_ = nullptr;
      if (engine_) engine_->ClearCallBack();
      // The user's own choice, not a fault: the preload is cancelled.
      if (logic_.VisiblePage() == InstallDlgIds::PageOptions) TLOG_INFO << "用户在安装开始前关闭了安装程序";
      KillTimer(hwnd, kProgressTimer);
      if (logic_.Succeeded()) SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
      return false;  // the host's part follows
  }
  return false;
}

void CInstallMainDlg::OnCreate(HWND hwnd) {
  // The opening animation shows the window.
  SetShowOnInit(false);
  target_ = hwnd;
}

void CInstallMainDlg::SetIcons(HWND hwnd) {
  const HINSTANCE module = GetModuleHandleW(nullptr);
  bigIcon_ = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                           GetSystemMetrics(SM_CYICON), 0));
  smallIcon_ = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  if (bigIcon_) SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  if (smallIcon_) SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
}

void CInstallMainDlg::OnInitDialog(HWND hwnd) {
  UtilFunc::MarkPhase("initdialog");
  SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongPtrW(hwnd, GWL_STYLE) | WS_MINIMIZEBOX);
  SetWindowTextW(hwnd, GetString(L"apptitle").c_str());
  logic_.Init(GetDefaultInstallPath());
  UtilFunc::MarkPhase("install_path");
  ShowWindow(hwnd, SW_HIDE);
  // The payload's preload, on every core, starts once the user sees the
  // window: it has the animation and the time the user reads the page. The
  // icons (the large one decoded from a PNG at high DPI) are first needed
  // when the window itself is shown, at the animation's end.
  Animate(0, [this, hwnd] {
    if (firstShownStep_) firstShownStep_();
    if (engine_) engine_->Init(this);
    SetIcons(hwnd);
  });
  ShowWindow(hwnd, SW_SHOW);
  TLOG_INFO << "安装窗口已显示";
}

int CInstallMainDlg::CWindowSide::AskUser(int type, const wchar_t* textId) {
  if (!dlg_.msgBox_) return MsgBoxNotShown;
  return dlg_.msgBox_(dlg_.Hwnd(), type, GetString(L"msgboxtitle"), GetString(textId));
}

int CInstallMainDlg::CWindowSide::AskUserText(int type, const std::wstring& text) {
  if (!dlg_.msgBox_) return MsgBoxNotShown;
  return dlg_.msgBox_(dlg_.Hwnd(), type, GetString(L"msgboxtitle"), text);
}

void CInstallMainDlg::CWindowSide::SetProgressTimer(bool run) {
  if (run)
    ::SetTimer(dlg_.Hwnd(), kProgressTimer, 50, nullptr);
  else
    KillTimer(dlg_.Hwnd(), kProgressTimer);
}

std::wstring CInstallMainDlg::CWindowSide::BrowseForFolder() {
  BROWSEINFOW bi = {};
  bi.hwndOwner = dlg_.Hwnd();
  bi.lpszTitle = L"选择安装路径";
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_SHAREABLE;
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  if (!pidl) return std::wstring();
  wchar_t path[MAX_PATH] = {};
  const bool ok = SHGetPathFromIDListW(pidl, path) != FALSE;
  CoTaskMemFree(pidl);
  return ok ? std::wstring(path) : std::wstring();
}
