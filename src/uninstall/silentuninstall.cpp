#include "uninstall/silentuninstall.h"

#include <windows.h>
#include <shlobj.h>

#include <memory>

#include "common/exitcodes.h"
#include "common/log.h"
#include "common/specialfolders.h"
#include "common/utilfunc.h"
#include "common/stringtable.h"
#include "uninstall/selfdelete.h"
#include "uninstall/uninstallengine.h"

int UninstallSilent(bool* leftForRestart) {
  auto engine = std::make_unique<CUninstall>();
  const std::wstring self = UtilFunc::ModulePath();
  const std::wstring root = self.substr(0, self.find_last_of(L'\\') + 1);
  UtilFunc::TerminatePathFileProcesses(root + GetString(L"main_exe_name"));

  engine->AddSkipPath(self);
  if (!engine->StartUnInstall(1) && engine->LastStep() == 0) {
    // The worker never ran: nothing was removed, so the uninstaller stays.
    TLOG_ERROR << "卸载线程未能启动,卸载未执行";
    return ExitCode::Failure;
  }
  SHChangeNotify(SHCNE_ASSOCCHANGED, 0, nullptr, nullptr);
  DeleteSelf();
  const bool done = engine->LastStep() == StepDone;
  if (done)
    TLOG_INFO << "卸载完成";
  else
    TLOG_ERROR << "卸载未完成";
  *leftForRestart = engine->LeftBehind() > 0 || UtilFunc::FilesLeftForRestart() > 0;
  return done ? ExitCode::Success : ExitCode::Failure;
}
