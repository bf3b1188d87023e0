// The uninstaller's entry: with /S a silent uninstall, otherwise the window.
#include <windows.h>

#include "common/commandline.h"
#include "common/handles.h"
#include "common/log.h"
#include "common/stringtable.h"
#include "common/singleinstance.h"
#include "common/textconv.h"
#include "common/utilfunc.h"
#include "uninstall/silentuninstall.h"

namespace {

// An installer or another uninstaller runs: say so and touch nothing (the
// uninstaller does not delete itself either).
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
  CCommandLine commandLine;
  commandLine.Parse(CommandLineArguments(GetCommandLineW()).c_str());
  UtilFunc::EnableDebugPrivilege();
  UtilFunc::CComApartment com;
  LoadStringTable();
  const bool silent = commandLine.Has(L"S");

  // The installer's lock: an uninstall never runs beside an install.
  CSingleInstance instance(GetString(L"install_mutex_name"));
  if (!instance.Acquire()) return RefuseSecondInstance(silent);

  if (silent) return UninstallSilent();

  // The uninstaller's window is not built yet.
  MessageBoxW(nullptr, L"请使用 /S 参数进行静默卸载。\nRun the uninstaller with /S to uninstall silently.",
              GetString(L"apptitle").c_str(), MB_OK | MB_ICONINFORMATION);
  return 0;
}
