// The uninstaller's entry: with /S a silent uninstall, otherwise the window.
#include <windows.h>

#include <memory>
#include <string>

#include "common/commandline.h"
#include "common/handles.h"
#include "common/log.h"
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

int UninstallInteractive() {
  const std::wstring self = UtilFunc::ModulePath();
  const std::wstring root = UtilFunc::ModuleFolder();
  auto engine = std::make_unique<CUninstall>();
  CSystemPrograms programs;
  INT_PTR result = 0;
  bool running = false;
  {
    CUnInstallMainDlg dlg(engine.get(), ShowMsgBox, programs, root, self);
    result = dlg.DoModal(nullptr);
    running = dlg.Flow().Running();
  }
  if (running) {
    // The window went while the worker runs (the session is ending): the
    // engine's end stops its worker before the process goes.
    TLOG_ERROR << "卸载窗口在卸载进行中关闭";
    return 0;
  }
  if (result == UnInstallUi::ResultFinished) DeleteSelf();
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

  // The installer's lock: an uninstall never runs beside an install. A
  // refused one touches nothing, not even itself.
  CSingleInstance instance(GetString(L"install_mutex_name"));
  if (silent) return instance.Acquire() ? UninstallSilent() : RefuseSecondInstance(true, ShowNotice);

  CSWGdiplusStart gdiplus;
  LoadSkins();
  LoadStyles();
  if (!instance.Acquire()) return RefuseSecondInstance(false, ShowNotice);
  return UninstallInteractive();
}
