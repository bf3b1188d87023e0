#pragma once
// The uninstaller's main window: layout 500 with its confirm, progress,
// finish and failure pages. Its decisions live in CUnInstallFlow; this class
// turns window messages into calls on it and carries engine steps over to
// the window thread.
#include <windows.h>

#include <memory>
#include <string>

#include "libinstall/runningcheck.h"
#include "skinui/swwindowimpl.h"
#include "uninstall/uninstallengine.h"
#include "uninstall/uninstallflow.h"

class CUnInstallMainDlg : public CSWindowImlp<CUnInstallMainDlg>, public IUnInstallCallBack, private IUnInstallPages {
 public:
  // `engine` is not owned and must outlive its worker (null shows the
  // failure page on start). `ask` shows the running-application question
  // owned by this window; `root` is the install root (trailing backslash),
  // `selfPath` this program's file.
  CUnInstallMainDlg(IUnInstall* engine, std::function<int(HWND, int, const std::wstring&, const std::wstring&)> ask,
                    IRunningPrograms& programs, std::wstring root, std::wstring selfPath);
  ~CUnInstallMainDlg() override;

  bool ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // Engine thread: hands the step to the window thread and waits for it.
  void OnUnInstallStep(int step, const std::wstring& text) override;

  const CUnInstallFlow& Flow() const { return flow_; }

 private:
  void OnInitDialog();
  // IUnInstallPages
  void ShowPage(int hidePage, int showPage) override;
  void ShowControl(int id, bool visible) override { View().SetControlVisible(id, visible); }
  void SetProgress(int value) override;
  void StartProgressTimer() override;
  void StopProgressTimer() override;
  void PlayAnimation(int mode) override;
  void EndRun(int code) override;
  void Minimize() override;

  IUnInstall* engine_;
  CRunningProgramCheck check_;
  CUnInstallFlow flow_;
};
