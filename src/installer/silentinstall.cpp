/*
 * Installs without a window. The folder comes from /D or SilentInstallRoot, the engine is told the
 * folder before Init, a space check compares free bytes with the package's unpacked size, then the
 * engine runs and its last stage or failure becomes the exit code.
 */
#include "installer/silentinstall.h"

#include <windows.h>
#include <shlobj.h>

#include <memory>

#include "common/exitcodes.h"
#include "common/log.h"
#include "common/specialfolders.h"
#include "common/utilfunc.h"
#include "installer/exitcode.h"
#include "installer/freespace.h"
#include "installer/installfolder.h"
#include "libinstall/install.h"

int InstallSilent(const CCommandLine& commandLine) {
  std::wstring root = commandLine.Get(L"D");
  if (root.empty())
    root = SilentInstallRoot();
  else if (!UsableInstallFolder(root))
    return ExitCode::BadFolder;

  std::unique_ptr<IInstall> engine(CreateInstall());
  if (!engine) {
    TLOG_ERROR << "安装类接口为NULL";
    return ExitCode::Failure;
  }
  // The root first: the preload then decodes only what the installed version lacks.
  engine->SetInstallPath(root);
  engine->Init(nullptr);
  if (commandLine.Has(L"G")) engine->SetSkipSetupStrategy(1);

  // Before anything is created. Without a package the engine says so itself.
  SpaceShortage space;
  uint32_t needed = 0;
  // Checked only when both numbers are known; equal values still fail, so 100 bytes free for 100
  // needed gives DiskFull.
  if (PackageUnpackedSize(UtilFunc::ModulePath(), &needed) && VolumeFreeBytes(root, &space.free) &&
      space.free <= needed) {
    space.volume = VolumeOf(root);
    space.needed = needed;
    TLOG_ERROR << ShortageLogText(space);
    return ExitCode::DiskFull;
  }
  const int waited = engine->StartInstall(1);

  // Announced whether or not the install succeeded.
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  if (!waited) return ExitCode::Failure;
  return engine->LastStage() == StageDone ? ExitCode::Success : ExitCodeOfFailure(engine->Failure());
}
