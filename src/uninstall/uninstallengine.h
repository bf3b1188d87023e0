#pragma once
// The uninstall engine: runs the uninstall section of the installed version's
// setup.xml, removes that version's user data, the files the document lists
// and every version folder, and reports three steps to a callback.
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/callbackslot.h"
#include "common/handles.h"
#include "common/worker.h"
#include "libinstall/installstrategy.h"

enum UnInstallStep {
  StepBegin = 1,     // the strategies are about to run
  StepDeleting = 2,  // the file phase (empty text) or one removed file (its path)
  StepDone = 3,      // the sequence is over
  StepFailed = 4,    // the sequence stopped on an error (logged); nothing follows
};

class IUnInstallCallBack {
 public:
  virtual void OnUnInstallStep(int step, const std::wstring& text) = 0;

 protected:
  ~IUnInstallCallBack() = default;
};

class IUnInstall {
 public:
  // Null drops the callback and returns once no step report through the old
  // one is still running (reports sent meanwhile to the calling thread are
  // handled).
  virtual int SetCallBack(IUnInstallCallBack* callback) = 0;
  // A path that must survive the uninstall (the running uninstaller itself).
  virtual void AddSkipPath(const std::wstring& path) = 0;
  // Starts the worker; with wait nonzero waits for it (at most the wait limit)
  // and returns 0 when it had to be stopped. One worker per engine.
  virtual int StartUnInstall(int wait) = 0;
  // The last step reported (0 before any).
  virtual int LastStep() const = 0;
  // How many of the listed files and folders were still there after their
  // deletion (files in use go at the next restart); read after StepDone.
  virtual int LeftBehind() const { return 0; }
  virtual ~IUnInstall() = default;
};

class CUninstall : public IUnInstall {
 public:
  CUninstall();
  // A worker still running is cancelled and waited for before anything goes.
  ~CUninstall() override;
  CUninstall(const CUninstall&) = delete;
  CUninstall& operator=(const CUninstall&) = delete;

  int SetCallBack(IUnInstallCallBack* callback) override;
  void AddSkipPath(const std::wstring& path) override;
  int StartUnInstall(int wait) override;
  int LastStep() const override { return lastStep_; }
  int LeftBehind() const override { return leftBehind_; }

  // Makes a running worker stop before its next piece of work; it then
  // reports no further step.
  void Cancel() { worker_.Cancel(); }
  bool Cancelled() const { return worker_.Cancelled(); }

  // Test seams: the install root (default: this program's folder) and the
  // wait limit of StartUnInstall(1). The user's data folder lies below the
  // roaming application-data folder (UtilFunc::SpecialFolder).
  void SetInstallRoot(const std::wstring& root) { root_ = root; }
  void SetWaitLimit(DWORD ms) { waitLimit_ = ms; }

  // The worker's sequence, run on the calling thread (the worker runs this).
  void DoStartUnInstall();

  const std::wstring& UninstallFlagFile() const { return flagFile_; }

 private:
  void Notify(int step, const std::wstring& text = std::wstring());
  void OnWorkFailed(const std::exception* e);
  std::vector<std::wstring> CopySkipPaths();
  static bool IsSkipped(const std::vector<std::wstring>& skip, std::wstring path);
  void RunUninstallStrategy(const std::wstring& versionFolder);
  void DeleteUserDataFolder(const std::wstring& version);
  void DeleteListedFiles();
  std::vector<std::wstring> ReadUninstallFileList();
  void CollectVersionFolders(std::vector<std::wstring>& list);
  int DeleteFolderTree(std::wstring folder);

  CCallbackSlot<IUnInstallCallBack> callback_;
  CInstallStrategy strategies_{CInstallStrategy::kUninstallSection};
  std::vector<std::wstring> skipPaths_;  // without trailing backslashes
  UtilFunc::CCriticalSection lock_;
  std::wstring flagFile_;
  std::wstring root_;  // with a trailing backslash once the worker runs
  std::atomic<int> lastStep_{0};
  std::atomic<int> leftBehind_{0};
  DWORD waitLimit_ = 600000;
  // Last: it uses every member above until it has ended.
  CWorker worker_;
};
