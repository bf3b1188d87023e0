// The uninstaller's entry: with /S a silent uninstall, otherwise the window.
#include <windows.h>

#include "common/commandline.h"
#include "common/handles.h"
#include "common/log.h"
#include "common/stringtable.h"
#include "common/utilfunc.h"
#include "uninstall/silentuninstall.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  UtilFunc::InitLogging();
  CCommandLine commandLine;
  commandLine.Parse(CommandLineArguments(GetCommandLineW()).c_str());
  UtilFunc::EnableDebugPrivilege();
  UtilFunc::CComApartment com;
  LoadStringTable();

  if (commandLine.Has(L"S")) return UninstallSilent();

  // The uninstaller's window is not built yet.
  MessageBoxW(nullptr, L"请使用 /S 参数进行静默卸载。\nRun the uninstaller with /S to uninstall silently.",
              GetString(L"apptitle").c_str(), MB_OK | MB_ICONINFORMATION);
  return 0;
}
