#include "installer/silentinstall.h"

#include <windows.h>
#include <shlobj.h>

#include <memory>

#include "common/log.h"
#include "common/specialfolders.h"
#include "common/utilfunc.h"
#include "libinstall/install.h"
#include "common/stringtable.h"

namespace {

std::wstring DefaultInstallRoot() {
  // The 32-bit program-files folder, whichever build runs.
  std::wstring root = UtilFunc::GetSpecialFolder(UtilFunc::SpecialFolder::ProgramFilesX86);
  UtilFunc::EnsureTrailingBackslash(root);
  return root + GetString(L"app_dir_name");
}

}  // namespace

int InstallSilent(const CCommandLine& commandLine) {
  std::unique_ptr<IInstall> engine(CreateInstall());
  if (!engine) {
    TLOG_ERROR << "安装类接口为NULL";
    return 1;
  }
  engine->Init(nullptr);

  std::wstring root = commandLine.Get(L"D");
  if (root.empty()) root = DefaultInstallRoot();
  if (commandLine.Has(L"G")) engine->SetSkipSetupStrategy(1);
  engine->SetInstallPath(root);
  const int waited = engine->StartInstall(1);

  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return waited && engine->LastStage() == StageDone ? 0 : 1;
}
