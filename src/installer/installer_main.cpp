// The installer's entry: with /S a silent install, otherwise the window.
#include <windows.h>

#include "common/commandline.h"
#include "common/log.h"
#include "common/stringtable.h"
#include "common/utilfunc.h"
#include "installer/silentinstall.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  UtilFunc::InitLogging();
  LoadStringTable();
  if (!UtilFunc::EnableDebugPrivilege()) TLOG_ERROR << "设置DebugPriviledge失败";

  // Only the arguments: a quoted program path with "-" in it is no switch.
  CCommandLine commandLine;
  commandLine.Parse(CommandLineArguments(GetCommandLineW()).c_str());
  if (commandLine.Has(L"S")) return InstallSilent(commandLine);

  // The interactive installer is not built yet.
  MessageBoxW(nullptr, L"请使用 /S 参数进行静默安装。\nRun the installer with /S to install silently.",
              GetString(L"apptitle").c_str(), MB_OK | MB_ICONINFORMATION);
  return 0;
}
