#pragma once
// The installer's main window: layout 500 on the skinned host. It turns the
// engine's reports into messages for its own thread and routes commands,
// keys and timer ticks to CInstallDlgLogic, which makes every decision.
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "installer/installdlglogic.h"
#include "libinstall/install.h"
#include "skinui/swwindowimpl.h"

// The engine's reports, sent (not posted) from its threads.
constexpr UINT WM_INSTALL_PROGRESS = WM_USER + 1;  // wParam stage, lParam per cent
constexpr UINT WM_INSTALL_SIZE = WM_USER + 2;      // wParam total unpacked size
// The progress timer's id.
constexpr UINT_PTR kProgressTimer = 1;

// Shows a message box over `owner` and returns its answer (ShowMsgBox).
typedef int (*InstallMsgBoxFn)(HWND owner, int type, const std::wstring& title, const std::wstring& text);

class CInstallMainDlg : public CSWindowImlp<CInstallMainDlg>, public IInstallCallBack {
 public:
  // Owns `engine` (null: the dialog creates the real one).
  explicit CInstallMainDlg(InstallMsgBoxFn msgBox, std::unique_ptr<IInstall> engine = nullptr);
  ~CInstallMainDlg() override;

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  CInstallDlgLogic& Logic() { return logic_; }
  // The running installer's lock, handed to the new installer on retry.
  void SetSingleInstance(CSingleInstance* instance) { system_.SetSingleInstance(instance); }
  // Runs on this thread once the window's first frame is on the screen,
  // before the engine starts: what the first image does not need.
  void SetFirstShownStep(std::function<void()> step) { firstShownStep_ = std::move(step); }

  // IInstallCallBack, called on the engine's threads.
  void OnInstallProgress(int stage, int total, int index) override;
  void OnPackageSize(uint32_t total) override;

 private:
  // What the decisions ask of this window.
  class CWindowSide : public IInstallDlgWindow {
   public:
    explicit CWindowSide(CInstallMainDlg& dlg) : dlg_(dlg) {}
    int AskUser(int type, const wchar_t* textId) override;
    int AskUserText(int type, const std::wstring& text) override;
    void SetProgressTimer(bool run) override;
    void Animate(int mode) override { dlg_.Animate(mode); }
    void EndModal(int code) override { dlg_.EndModal(code); }
    void Minimise() override { ShowWindow(dlg_.Hwnd(), SW_SHOWMINIMIZED); }
    std::wstring BrowseForFolder() override;

   private:
    CInstallMainDlg& dlg_;
  };

  void OnCreate(HWND hwnd);
  void SetIcons(HWND hwnd);
  void OnInitDialog(HWND hwnd);

  InstallMsgBoxFn msgBox_;
  std::unique_ptr<IInstall> engine_;
  // Where the engine's threads send their reports; null while no window.
  std::atomic<HWND> target_{nullptr};
  CStageReports reports_;
  CWindowSide side_{*this};
  CInstallDlgSystem system_;
  CInstallDlgLogic logic_;
  std::function<void()> firstShownStep_;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
};
