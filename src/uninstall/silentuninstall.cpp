#include "uninstall/silentuninstall.h"

#include <windows.h>
#include <shlobj.h>

#include "common/log.h"
#include "common/specialfolders.h"
#include "common/utilfunc.h"
#include "common/stringtable.h"
#include "uninstall/selfdelete.h"
#include "uninstall/uninstallengine.h"

int UninstallSilent() {
  CUninstall engine;
  return UninstallSilent(engine, UtilFunc::ModulePath());
}

int UninstallSilent(IUnInstall& engine, const std::wstring& self) {
  const std::wstring root = self.substr(0, self.find_last_of(L'\\') + 1);
  UtilFunc::TerminatePathFileProcesses(root + GetString(L"main_exe_name"));

  engine.AddSkipPath(self);
  if (!engine.StartUnInstall(1) && engine.LastStep() == 0) {
    // The worker never ran: nothing was removed, so the uninstaller stays.
    TLOG_ERROR << "卸载线程未能启动,卸载未执行";
    return 1;
  }
  SHChangeNotify(SHCNE_ASSOCCHANGED, 0, nullptr, nullptr);
  if (engine.LastStep() != StepDone) {
    TLOG_ERROR << "卸载未完成,保留卸载程序";
    return 1;
  }
  WriteAndStartSelfDelete(self);
  TLOG_INFO << "卸载完成";
  return 0;
}
