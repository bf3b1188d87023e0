// The uninstaller's entry: with /S a silent uninstall, otherwise the window.
#include <windows.h>

#include <memory>
#include <string>

#include "common/commandline.h"
#include "common/exitcodes.h"
#include "common/handles.h"
#include "common/log.h"
#include "common/logcopy.h"
#include "common/singleinstance.h"
#include "common/specialfolders.h"
#include "common/stringtable.h"
#include "common/utilfunc.h"
#include "skinui/gdiplusstart.h"
#include "skinui/msgbox.h"
#include "skinui/resdoc.h"
#include "uninstall/selfdelete.h"
#include "uninstall/silentuninstall.h"
#include "uninstall/uninstallmaindlg.h"

namespace {

// Files still in use go at the next restart: a success that wants one.
bool LeftForRestart(const CUninstall& engine) { return engine.LeftBehind() > 0 || UtilFunc::FilesLeftForRestart() > 0; }

int UninstallInteractive(int restartCode) {
  const std::wstring self = UtilFunc::ModulePath();
  const std::wstring root = UtilFunc::ModuleFolder();
  auto engine = std::make_unique<CUninstall>();
  CSystemPrograms programs;
  INT_PTR result = 0;
  bool running = false;
  int code = ExitCode::Failure;
  {
    CUnInstallMainDlg dlg(engine.get(), ShowMsgBox, programs, root, self);
    result = dlg.DoModal(nullptr);
    running = dlg.Flow().Running();
    if (result) code = dlg.Flow().ProcessExitCode();
  }
  if (running) {
    // The window went while the worker runs (the session is ending): the
    // engine's end stops its worker before the process goes.
    TLOG_ERROR << "卸载窗口在卸载进行中关闭";
    return FinishRun(ExitCode::Failure, false, 0);
  }
  if (result == UnInstallUi::ResultFinished) DeleteSelf();
  return FinishRun(code, LeftForRestart(*engine), restartCode);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  UtilFunc::InitLogging();
  CCommandLine commandLine;
  commandLine.Parse(CommandLineArguments(GetCommandLineW()).c_str());
  UtilFunc::EnableDebugPrivilege();
  UtilFunc::CComApartment com;
  LoadStringTable();
  const bool silent = commandLine.Has(L"S");
  const std::wstring logCopy = LogCopyPath(commandLine, L"Uninstall");
  if (!logCopy.empty()) StartLogCopy(logCopy);
  static const wchar_t* const kSwitches[] = {L"S", L"LOG", L"RESTARTEXITCODE", nullptr};
  LogUnknownSwitches(commandLine, kSwitches);
  const int restartCode = RestartExitCode(commandLine);

  // The installer's lock: an uninstall never runs beside an install. A
  // refused one touches nothing, not even itself.
  CSingleInstance instance(GetString(L"install_mutex_name"));
  if (silent) {
    if (!instance.Acquire()) return FinishRun(RefuseSecondInstance(true, ShowNotice), false, 0);
    bool leftForRestart = false;
    const int code = UninstallSilent(&leftForRestart);
    return FinishRun(code, leftForRestart, restartCode);
  }

  CSWGdiplusStart gdiplus;
  LoadSkins();
  LoadStyles();
  if (!instance.Acquire()) return FinishRun(RefuseSecondInstance(false, ShowNotice), false, 0);
  return UninstallInteractive(restartCode);
}
