#include "uninstall/silentuninstall.h"

#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "common/log.h"
#include "common/utilfunc.h"
#include "skinui/resdoc.h"
#include "uninstall/selfdelete.h"
#include "uninstall/uninstallengine.h"

namespace {

std::wstring ModulePath() {
  std::vector<wchar_t> buf(32768);
  DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  return (n && n < buf.size()) ? std::wstring(buf.data(), n) : std::wstring();
}

}  // namespace

int UninstallSilent() {
  auto engine = std::make_unique<CUninstall>();
  const std::wstring self = ModulePath();
  const std::wstring root = self.substr(0, self.find_last_of(L'\\') + 1);
  UtilFunc::TerminatePathFileProcesses(root + GetString(L"main_exe_name"));

  engine->AddSkipPath(self);
  if (!engine->StartUnInstall(1) && engine->LastStep() == 0) {
    // The worker never ran: nothing was removed, so the uninstaller stays.
    TLOG_ERROR << "卸载线程未能启动,卸载未执行";
    return 1;
  }
  SHChangeNotify(SHCNE_ASSOCCHANGED, 0, nullptr, nullptr);
  DeleteSelf();
  const bool done = engine->LastStep() == StepDone;
  if (done) TLOG_INFO << "卸载完成";
  else TLOG_ERROR << "卸载未完成";
  return done ? 0 : 1;
}
