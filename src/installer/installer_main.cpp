// The installer's entry: with /S a silent install, otherwise the window.
#include <windows.h>

#include "common/commandline.h"
#include "common/log.h"
#include "common/stringtable.h"
#include "common/singleinstance.h"
#include "common/textconv.h"
#include "common/utilfunc.h"
#include "installer/silentinstall.h"

namespace {

// Another installer or an uninstaller runs: say so and touch nothing.
int RefuseSecondInstance(bool silent) {
  const std::wstring text = GetString(L"notoneinstace");
  TLOG_ERROR << UtilFunc::WideToCodePage(text, 936);
  if (silent) return 1;
  MessageBoxW(nullptr, text.c_str(), GetString(L"msgboxtitle").c_str(), MB_OK | MB_ICONWARNING);
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  UtilFunc::InitLogging();
  LoadStringTable();
  if (!UtilFunc::EnableDebugPrivilege()) TLOG_ERROR << "设置DebugPriviledge失败";

  // Only the arguments: a quoted program path with "-" in it is no switch.
  CCommandLine commandLine;
  commandLine.Parse(CommandLineArguments(GetCommandLineW()).c_str());
  const bool silent = commandLine.Has(L"S");

  // Held until the process ends; the window's retry button hands it over
  // with StartSuccessor.
  CSingleInstance instance(GetString(L"install_mutex_name"));
  if (!instance.Acquire()) return RefuseSecondInstance(silent);

  if (silent) return InstallSilent(commandLine);

  // The interactive installer is not built yet.
  MessageBoxW(nullptr, L"请使用 /S 参数进行静默安装。\nRun the installer with /S to install silently.",
              GetString(L"apptitle").c_str(), MB_OK | MB_ICONINFORMATION);
  return 0;
}
