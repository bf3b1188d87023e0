// The installer's entry: with /S a silent install, otherwise the window.
#include <windows.h>

#include <optional>

#include "common/commandline.h"
#include "common/exitcodes.h"
#include "common/handles.h"
#include "common/log.h"
#include "common/logcopy.h"
#include "common/phaselog.h"
#include "common/singleinstance.h"
#include "common/stringtable.h"
#include "common/utilfunc.h"
#include "installer/installmaindlg.h"
#include "installer/silentinstall.h"
#include "skinui/gdiplusstart.h"
#include "skinui/msgbox.h"
#include "skinui/resdoc.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  UtilFunc::MarkPhase("main");
  UtilFunc::InitLogging();
  UtilFunc::MarkPhase("logging");
  LoadStringTable();
  UtilFunc::MarkPhase("strings");
  if (!UtilFunc::EnableDebugPrivilege()) TLOG_ERROR << "设置DebugPriviledge失败";
  UtilFunc::MarkPhase("privilege");

  // Only the arguments: a quoted program path with "-" in it is no switch.
  CCommandLine commandLine;
  commandLine.Parse(CommandLineArguments(GetCommandLineW()).c_str());
  const bool silent = commandLine.Has(L"S");
  const std::wstring logCopy = LogCopyPath(commandLine, L"Setup");
  if (!logCopy.empty()) StartLogCopy(logCopy);
  static const wchar_t* const kSwitches[] = {L"S", L"D", L"G", L"LOG", L"RESTARTEXITCODE", nullptr};
  LogUnknownSwitches(commandLine, kSwitches);
  const int restartCode = RestartExitCode(commandLine);

  // Held until the process ends; the window's retry button hands it over
  // with StartSuccessor.
  CSingleInstance instance(GetString(L"install_mutex_name"));
  if (!instance.Acquire()) return FinishRun(RefuseSecondInstance(silent, ShowNotice), false, 0);
  UtilFunc::MarkPhase("mutex");

  if (silent) return FinishRun(InstallSilent(commandLine), UtilFunc::FilesLeftForRestart() > 0, restartCode);

  // The UI thread's apartment: its start-up is slow under Wine and nothing
  // of the first image needs it (the image decoders have their own).
  std::optional<UtilFunc::CComApartment> com;
  CSWGdiplusStart gdiplus;
  UtilFunc::MarkPhase("gdiplus");
  if (!LoadSkins()) TLOG_ERROR << "皮肤资源加载失败";
  if (!LoadStyles()) TLOG_ERROR << "样式资源加载失败";
  UtilFunc::MarkPhase("skins_styles");
  int code = ExitCode::Failure;
  {
    CInstallMainDlg dlg(&ShowMsgBox);
    dlg.SetSingleInstance(&instance);
    dlg.SetFirstShownStep([&com] { com.emplace(); });
    if (dlg.DoModal(nullptr))
      code = dlg.Logic().ProcessExitCode();
    else
      TLOG_ERROR << "安装窗口未能显示";
  }
  return FinishRun(code, UtilFunc::FilesLeftForRestart() > 0, restartCode);
}
