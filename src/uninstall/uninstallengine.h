#pragma once
// The uninstall engine: runs the uninstall section of the installed version's
// setup.xml, removes that version's user data, the files the document lists
// and every version folder, and reports three steps to a callback.
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/handles.h"
#include "libinstall/installstrategy.h"

enum UnInstallStep {
  StepBegin = 1,     // the strategies are about to run
  StepDeleting = 2,  // the file phase (empty text) or one removed file (its path)
  StepDone = 3,      // the sequence is over
};

class IUnInstallCallBack {
 public:
  virtual void OnUnInstallStep(int step, const std::wstring& text) = 0;

 protected:
  ~IUnInstallCallBack() = default;
};

class IUnInstall {
 public:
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
  void Cancel() { cancel_ = true; }
  bool Cancelled() const { return cancel_.load(); }

  // Test seams: the install root (default: this program's folder) and the
  // wait limit of StartUnInstall(1). The user's data folder lies below the
  // roaming application-data folder (UtilFunc::SpecialFolder).
  void SetInstallRoot(const std::wstring& root) { root_ = root; }
  void SetWaitLimit(DWORD ms) { waitLimit_ = ms; }

  // The worker's sequence, run on the calling thread (the worker runs this).
  void DoStartUnInstall();

  const std::wstring& UninstallFlagFile() const { return flagFile_; }

 private:
  static unsigned __stdcall WorkerThread(void* self);
  void Notify(int step, const std::wstring& text = std::wstring());
  std::vector<std::wstring> CopySkipPaths();
  static bool IsSkipped(const std::vector<std::wstring>& skip, std::wstring path);
  void RunUninstallStrategy(const std::wstring& versionFolder);
  void DeleteUserDataFolder(const std::wstring& version);
  void DeleteListedFiles();
  std::vector<std::wstring> ReadUninstallFileList();
  void CollectVersionFolders(std::vector<std::wstring>& list);
  int DeleteFolderTree(std::wstring folder);

  IUnInstallCallBack* callback_ = nullptr;
  CInstallStrategy strategies_{CInstallStrategy::kUninstallSection};
  std::vector<std::wstring> skipPaths_;  // without trailing backslashes
  UtilFunc::CCriticalSection lock_;
  std::wstring flagFile_;
  std::wstring root_;  // with a trailing backslash once the worker runs
  std::atomic<int> lastStep_{0};
  std::atomic<int> leftBehind_{0};
  std::atomic<bool> cancel_{false};
  DWORD waitLimit_ = 600000;
  UtilFunc::CHandle worker_;
};

// The installed version from root\Corvo.ini [Common] Version, or an empty
// string when it is missing or not a single folder name.
std::wstring ReadInstalledVersion(const std::wstring& root);
