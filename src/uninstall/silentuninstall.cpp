/*
 * Runs the uninstall engine from the uninstaller's own folder after ending the main program,
 * keeping the uninstaller out of the engine's deletions. It starts the self-deleting batch only
 * when the engine reports StepDone.
 */
#include "uninstall/silentuninstall.h"

#include <windows.h>
#include <shlobj.h>

#include "common/exitcodes.h"
#include "common/log.h"
#include "common/specialfolders.h"
#include "common/utilfunc.h"
#include "common/stringtable.h"
#include "uninstall/selfdelete.h"
#include "uninstall/uninstallengine.h"

int UninstallSilent(bool* leftForRestart) {
  CUninstall engine;
  return UninstallSilent(engine, UtilFunc::ModulePath(), leftForRestart);
}

int UninstallSilent(IUnInstall& engine, const std::wstring& self, bool* leftForRestart) {
  const std::wstring root = self.substr(0, self.find_last_of(L'\\') + 1);
  UtilFunc::TerminatePathFileProcesses(root + GetString(L"main_exe_name"));

  engine.AddSkipPath(self);
  // StartUnInstall(1) waits for the worker. A zero result while LastStep() is still 0 means no
  // step was ever reported.
  if (!engine.StartUnInstall(1) && engine.LastStep() == 0) {
    // The worker never ran: nothing was removed, so the uninstaller stays.
    TLOG_ERROR << "卸载线程未能启动,卸载未执行";
    return ExitCode::Failure;
  }
  SHChangeNotify(SHCNE_ASSOCCHANGED, 0, nullptr, nullptr);
  if (engine.LastStep() != StepDone) {
    TLOG_ERROR << "卸载未完成,保留卸载程序";
    return ExitCode::Failure;
  }
  WriteAndStartSelfDelete(self);
  TLOG_INFO << "卸载完成";
  if (leftForRestart) *leftForRestart = engine.LeftBehind() > 0 || UtilFunc::FilesLeftForRestart() > 0;
  return ExitCode::Success;
}
