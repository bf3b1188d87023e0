#pragma once
// The install engine: unpacks the payload into a staging folder below the
// install root, moves it into a folder named after the payload's version and
// runs the install section of its setup.xml, reporting stages to a callback.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/callbackslot.h"
#include "common/worker.h"
#include "common/handles.h"
#include "libinstall/failurecause.h"
#include "libinstall/folderremoval.h"
#include "libinstall/installstrategy.h"
#include "libinstall/packageextract.h"
#include "libinstall/patchlist.h"

enum InstallStage {
  StageUnpacking = 0,    // an item is unpacked into memory (count, index)
  StageWriting = 1,      // a preloaded item was written to disk (count, index)
  StageConfiguring = 2,  // the install section of setup.xml is about to run
  StageDone = 3,         // the install finished
  StageFailed = 4,       // the install stopped; nothing further follows
};

class IInstallCallBack {
 public:
  virtual void OnInstallProgress(int stage, int total, int index) = 0;
  virtual void OnPackageSize(uint32_t totalUnpackedSize) = 0;

 protected:
  ~IInstallCallBack() = default;
};

class IInstall {
 public:
  // Stores the callback (may be null) and starts preloading the payload.
  virtual int Init(IInstallCallBack* callback) = 0;
  virtual void SetInstallPath(const std::wstring& path) = 0;
  virtual void SetSkipSetupStrategy(int skip) = 0;
  // Starts the worker; with wait nonzero waits for it (at most the wait
  // limit) and returns 0 when it had to be stopped.
  virtual int StartInstall(int wait) = 0;
  // The last stage the worker reported (-1 before any): a caller that waited
  // tells success (StageDone) from failure by it.
  virtual int LastStage() const = 0;
  // Drops the callback; returns once no report through it is still running
  // (reports sent meanwhile to the calling thread are handled).
  virtual void ClearCallBack() = 0;
  // Why the install failed (the first failure), once StageFailed came.
  virtual FailureCause Failure() const { return FailureCause::Other; }
  // The version a patch package needs installed (empty for a full package),
  // once the install has started.
  virtual std::wstring PatchBase() const { return std::wstring(); }
  virtual ~IInstall() = default;
};

// A new engine, owned by the caller.
IInstall* CreateInstall();

class CInstall : public IInstall, public IPackageExtractProgressCallBack {
 public:
  CInstall();
  ~CInstall() override;

  int Init(IInstallCallBack* callback) override;
  void SetInstallPath(const std::wstring& path) override;
  void SetSkipSetupStrategy(int skip) override;
  int StartInstall(int wait) override;
  int LastStage() const override { return lastStage_; }
  void ClearCallBack() override { callback_.Clear(); }
  FailureCause Failure() const override { return failure_.Get(); }
  std::wstring PatchBase() const override;

  // IPackageExtractProgressCallBack
  void OnExtractProgress(int type, uint32_t total, uint32_t index) override;
  void OnPackageSize(uint32_t total) override;

  // Asks a running install to stop, as the window's close does; it then ends
  // with StageFailed and no cause.
  void Cancel() { worker_.Cancel(); }

  // Test seams: the installer image holding the package (default: this
  // program), and how long StartInstall(1) waits before stopping the worker.
  void SetImagePath(const std::wstring& path) {
    imagePath_ = path;
    extract_.SetImagePath(path);
  }
  void SetWaitLimit(DWORD ms) { waitLimit_ = ms; }
  // Blocks decoded at once (0: one per processor).
  void SetDecoderCount(unsigned count) { extract_.SetDecoderCount(count); }

 private:
  void DoStartInstall();
  // The worker's exception: the install's failure, staging folder removed.
  void OnWorkFailed(const std::exception* e);
  std::wstring StagingFolder() const;
  bool Install();
  // A patch package: reads its list and checks the installed base against
  // it. False (the failure noted) when the install must not go on.
  bool PreparePatch();
  // Gives the new version in `payload` the files the patch takes from the base.
  bool PlacePatchFiles(const std::wstring& payload);
  // Where one install puts the new version: the staging folder and its
  // payload, the version and its folder, and the installed folder it takes
  // in place (empty: none).
  struct DeployTarget {
    std::wstring staging, payload, version, versionFolder, from;
    bool overwrite = false;     // the version folder is there already
    bool patchInPlace = false;  // a patch that takes its base's folder
  };
  // Sorts the unchanged files into those that stay in `from` (`shared`) and
  // those given second names in the payload, places the patch's base files,
  // and looks for held files before anything is touched. False: the failure
  // noted, nothing of the installation changed.
  bool PlaceShared(const DeployTarget& t, const std::vector<UnchangedFile>& unchanged,
                   std::vector<UnchangedFile>* shared, std::vector<std::wstring>* linked);
  // Takes `from` as the new version folder with the shared files left where
  // they are; NotTaken (the shared files then linked) where the system
  // refuses the folder. `aside` names what is left to remove.
  enum class InPlace { Committed, NotTaken, Failed };
  InPlace CommitInPlace(const DeployTarget& t, const std::vector<UnchangedFile>& shared,
                        std::vector<std::wstring>* linked, std::wstring* aside);
  // Moves the payload into the version folder, an existing one set aside
  // (named in `aside`) or replaced file by file. False: the version folder
  // as it was, the failure noted.
  bool MoveIntoVersionFolder(const DeployTarget& t, const std::vector<std::wstring>& linked, std::wstring* aside);
  int RunSetupStrategy(const std::wstring& folder);
  // The version folders already in the root (the installed one first),
  // whose files the new version may share instead of writing them again.
  std::vector<std::wstring> InstalledFolders() const;
  // InstalledFolders(), looked up once for a root: the preload may have
  // skipped items against them already.
  const std::vector<std::wstring>& CompareFolders();
  // Gives the unchanged `files` their places in the staging folder as
  // second names of the installed ones (or copies), added to `linked` (sorted).
  bool LinkUnchanged(const std::vector<UnchangedFile>& files, std::vector<std::wstring>* linked);
  // The installed version's folder when an upgrade to `version` may take it
  // in place: it would be removed after the upgrade anyway. Empty otherwise.
  std::wstring InPlaceSource(const std::wstring& version) const;
  // True (the failure noted) when the archive carries a file the patch's list
  // takes from the base: the package contradicts itself.
  bool PatchCarriesListed(const std::wstring& payload);
  // The folders a finished deploy leaves to go: "new", old versions and
  // what an earlier stopped run set aside.
  std::vector<std::wstring> OldFolders(const std::wstring& version) const;
  void Report(int stage, int total = 0, int index = 0);
  bool Cancelled() const { return worker_.Cancelled(); }

  int skipSetup_ = 0;
  CCallbackSlot<IInstallCallBack> callback_;
  std::wstring root_;
  CPackageExtract extract_;
  CInstallStrategy strategy_;
  std::atomic<int> lastStage_{-1};
  // The unpacked size from the package header, for $INSTALLSIZEKB.
  std::atomic<uint32_t> packageSize_{0};
  CFirstFailure failure_;
  CFolderRemoval removal_;
  std::wstring imagePath_;  // empty: this program
  PatchList patch_;
  bool isPatch_ = false;
  mutable UtilFunc::CCriticalSection patchLock_;
  std::wstring patchBase_;  // under patchLock_: the window reads it
  // Archive items reported so far, and the patch's files counted with them.
  std::atomic<uint32_t> archiveTotal_{0};
  std::atomic<uint32_t> patchCount_{0};
  std::wstring comparedRoot_;
  std::vector<std::wstring> compareFolders_;
  DWORD waitLimit_ = 600000;
  // Last: it uses every member above until it has ended.
  CWorker worker_;
};

// The "ZKVersionString" item of folder\configurations\staticconfig.xml, or an
// empty string when the document or the item cannot be read.
std::wstring ReadStaticConfigVersion(const std::wstring& folder);
