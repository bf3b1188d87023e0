#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include "common/handles.h"
#include "common/log.h"
#include "common/sleeper.h"
#include "libinstall/install.h"
#include "payloadfixture.h"
#include "support/testutil.h"

using testutil::CTempDir;
using testutil::Exists;
using testutil::IsDir;

namespace {

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = towlower(c);
  return s;
}

std::wstring Fixture(const wchar_t* name) { return testutil::ModuleDir() + L"engine\\" + name + L".exe"; }

class CRecorder : public IInstallCallBack {
 public:
  void OnInstallProgress(int stage, int total, int index) override {
    std::lock_guard<std::mutex> lock(mutex_);
    stages.push_back(stage);
    if (stage <= StageWriting) EXPECT_LT(index, total);
  }
  void OnPackageSize(uint32_t total) override {
    std::lock_guard<std::mutex> lock(mutex_);
    packageSize = total;
  }
  std::vector<int> stages;
  uint32_t packageSize = 0;

 private:
  std::mutex mutex_;
};

std::wstring ReadRegValue(const wchar_t* name) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\TarrowTest\\Engine", 0, KEY_READ | KEY_WOW64_32KEY, &key) !=
      ERROR_SUCCESS)
    return L"<none>";
  wchar_t buf[512] = {};
  DWORD size = sizeof buf - sizeof(wchar_t), type = 0;
  LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_SZ ? buf : L"<none>";
}

class InstallEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TarrowTest");
    root_ = tmp_.path() + L"Tarrow\\";
  }

  // Installs `fixture` into the root; with a recorder unless silent.
  // With `rootFirst` the root is known before the preload starts, as in a
  // silent install: the decoders skip what the installed version holds.
  int Install(const wchar_t* fixture, bool preload = true, int skip = 0, unsigned decoders = 0,
              bool rootFirst = false) {
    std::unique_ptr<CInstall> engine(new CInstall());
    engine->SetImagePath(Fixture(fixture));
    engine->SetDecoderCount(decoders);
    if (rootFirst) engine->SetInstallPath(root_);
    if (preload) engine->Init(&recorder_);
    engine->SetInstallPath(root_);
    engine->SetSkipSetupStrategy(skip);
    EXPECT_EQ(engine->StartInstall(1), 1);
    failure_ = engine->Failure();
    return engine->LastStage();
  }

  // An engine for the good package in the root, reporting to `callback`.
  std::unique_ptr<CInstall> GoodEngine(IInstallCallBack* callback) {
    std::unique_ptr<CInstall> engine(new CInstall());
    engine->SetImagePath(Fixture(L"good"));
    engine->Init(callback);
    engine->SetInstallPath(root_);
    return engine;
  }

  std::wstring V() const { return root_ + L"10.01.07C\\"; }
  std::string Read(const std::wstring& path) {
    std::string bytes;
    return testutil::ReadFile(path, &bytes) ? bytes : "<missing>";
  }

  CTempDir tmp_;
  std::wstring root_;
  CRecorder recorder_;
  FailureCause failure_ = FailureCause::None;  // of the last Install
};

TEST_F(InstallEngine, FreshInstallDeploysVersionFolderRootItemsAndSetup) {
  ASSERT_EQ(Install(L"good"), StageDone);
  EXPECT_EQ(Read(V() + L"readme.txt"), "readme good\n");
  EXPECT_EQ(Read(V() + L"bin\\tool.dll"), "library good\n");
  EXPECT_EQ(Read(V() + L"CorvoX.zq"), "extension good\n");
  EXPECT_EQ(Read(root_ + L"Corvo.exe"), "main program good\n");
  EXPECT_FALSE(Exists(root_ + L"{VersionNameFolder}"));
  std::wstring instDir = root_.substr(0, root_.size() - 1);
  EXPECT_EQ(ReadRegValue(L"Root"), instDir);
  EXPECT_EQ(ReadRegValue(L"Version"), L"10.01.07C");

  // Stage order: unpacking (preload) and writing overlap, each item written
  // after it was unpacked; then configuring, done.
  std::vector<int> order;
  int unpacked = 0, written = 0;
  for (int s : recorder_.stages) {
    if (s == StageUnpacking) {
      ++unpacked;
      EXPECT_TRUE(order.empty());
    } else if (s == StageWriting) {
      EXPECT_LT(written++, unpacked);
      EXPECT_TRUE(order.empty());
    } else {
      order.push_back(s);
    }
  }
  EXPECT_GT(written, 0);
  EXPECT_EQ(unpacked, written);
  EXPECT_EQ(order, (std::vector<int>{StageConfiguring, StageDone}));
  EXPECT_GT(recorder_.packageSize, 0u);
}

TEST_F(InstallEngine, WithoutCallbackTheSameTreeAndNoReports) {
  std::unique_ptr<CInstall> engine(new CInstall());
  engine->SetImagePath(Fixture(L"good"));
  engine->Init(nullptr);
  engine->SetInstallPath(root_.substr(0, root_.size() - 1));  // no trailing backslash
  EXPECT_EQ(engine->StartInstall(1), 1);
  EXPECT_EQ(engine->LastStage(), StageDone);
  EXPECT_EQ(Read(V() + L"bin\\tool.dll"), "library good\n");
  EXPECT_EQ(Read(root_ + L"Corvo.exe"), "main program good\n");
  EXPECT_TRUE(recorder_.stages.empty());
}

TEST_F(InstallEngine, DirectExtractionWithoutPreload) {
  ASSERT_EQ(Install(L"good", /*preload=*/false), StageDone);
  EXPECT_EQ(Read(V() + L"bin\\tool.dll"), "library good\n");
  EXPECT_EQ(Read(root_ + L"Corvo.exe"), "main program good\n");
}

TEST_F(InstallEngine, EmptyFoldersAreDeployedInBothModesAndCountAsItems) {
  for (bool preload : {true, false}) {
    SCOPED_TRACE(preload ? "preload" : "direct");
    testutil::RemoveTree(root_);
    recorder_.stages.clear();
    ASSERT_EQ(Install(L"good", preload), StageDone);
    EXPECT_TRUE(IsDir(V() + L"plugins"));
    EXPECT_TRUE(IsDir(V() + L"logs\\archive"));
    EXPECT_TRUE(IsDir(root_ + L"cache"));
    EXPECT_FALSE(Exists(root_ + L"{VersionNameFolder}"));
    if (!preload) continue;
    // Five files and two empty folders for the version folder, one file and
    // one empty folder for the root: nine items, each reported once per phase.
    std::map<int, int> count;
    for (int s : recorder_.stages) ++count[s];
    EXPECT_EQ(count[StageUnpacking], 9);
    EXPECT_EQ(count[StageWriting], 9);
  }
}

TEST_F(InstallEngine, OldVersionFoldersGoOnlyAfterTheNewOneIsComplete) {
  // "{Removing}N": what a stopped run had set aside.
  for (const wchar_t* folder : {L"9.12.03N", L"10.01.05N", L"1x01y07N", L"100.01.07N", L"new", L"10.01.07N.old",
                                L"{Removing}3", L"{Removing}", L"{Removing}x"})
    ASSERT_TRUE(testutil::WriteFileMkdirs(root_ + folder + L"\\sub\\f.txt", "x"));
  ASSERT_TRUE(testutil::WriteFileMkdirs(root_ + L"9.12.04N", "a file, not a folder"));
  ASSERT_EQ(Install(L"good"), StageDone);
  for (const wchar_t* gone : {L"9.12.03N", L"10.01.05N", L"1x01y07N", L"new", L"{Removing}3"})
    EXPECT_FALSE(Exists(root_ + gone)) << gone;
  for (const wchar_t* kept : {L"100.01.07N", L"10.01.07N.old", L"9.12.04N", L"{Removing}", L"{Removing}x"})
    EXPECT_TRUE(Exists(root_ + kept)) << kept;
}

TEST_F(InstallEngine, AVersionMatchingThePatternKeepsItsOwnFolder) {
  ASSERT_TRUE(testutil::WriteFileMkdirs(root_ + L"9.12.03N\\f.txt", "x"));
  ASSERT_EQ(Install(L"patterned"), StageDone);
  EXPECT_EQ(Read(root_ + L"10.01.09N\\readme.txt"), "readme patterned\n");
  EXPECT_FALSE(Exists(root_ + L"9.12.03N"));
}

// A file held open without delete sharing can be neither replaced nor moved
// aside: the overwrite stops before it touches anything, naming the cause.
TEST_F(InstallEngine, LockedFileInAnOverwriteInstallFailsBeforeTouchingIt) {
  ASSERT_EQ(Install(L"good"), StageDone);
  ASSERT_TRUE(testutil::WriteFile(V() + L"readme.txt", "old readme"));
  const auto before = [&] { return Read(V() + L"readme.txt") + Read(root_ + L"Corvo.exe"); };
  const std::string old = before();
  HANDLE h =
      CreateFileW((V() + L"bin\\tool.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::unique_ptr<CInstall> engine = GoodEngine(&recorder_);
  const size_t log = testutil::LogSize();
  EXPECT_EQ(engine->StartInstall(1), 1);
  CloseHandle(h);
  EXPECT_EQ(engine->LastStage(), StageFailed);
  EXPECT_EQ(engine->Failure(), FailureCause::FileInUse);
  EXPECT_NE(testutil::LogTail(log).find("安装失败,原因:文件被占用"), std::string::npos);
  EXPECT_EQ(before(), old);
  EXPECT_FALSE(Exists(root_ + L"{VersionNameFolder}"));
}

// A loaded module (a running program's) cannot be deleted but can be moved
// aside: the overwrite completes and the old module waits for the restart,
// beside the new one or in the old folder set aside, which waits with it.
TEST_F(InstallEngine, LoadedModuleIsMovedAsideInAnOverwrite) {
  ASSERT_EQ(Install(L"good"), StageDone);
  const std::wstring module = V() + L"bin\\tool.dll";
  ASSERT_TRUE(CopyFileW((testutil::ModuleDir() + L"tarrow_testdll.dll").c_str(), module.c_str(), FALSE));
  HMODULE loaded = LoadLibraryW(module.c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Install(L"good"), StageDone);
  EXPECT_EQ(Read(module), "library good\n");
  const std::wstring pending = testutil::PendingRenames();
  EXPECT_NE(pending.find(L"tool.dll.tmp"), std::wstring::npos);
  const std::wstring aside = root_ + L"{Removing}0";
  if (Exists(aside)) {
    EXPECT_TRUE(Exists(aside + L"\\bin\\tool.dll.tmp"));
    EXPECT_NE(pending.find(Lower(aside + L"\\bin")), std::wstring::npos);
    EXPECT_NE(pending.find(Lower(aside)), std::wstring::npos);
  }
  FreeLibrary(loaded);
}

// An old version with a running program's module: the upgrade completes,
// the module and its folders wait for the restart.
TEST_F(InstallEngine, AnOldVersionInUseIsLeftForTheRestart) {
  const std::wstring old = root_ + L"9.12.03N\\";
  ASSERT_TRUE(testutil::WriteFileMkdirs(old + L"readme.txt", "old"));
  ASSERT_TRUE(CreateDirectoryW((old + L"bin").c_str(), nullptr));
  ASSERT_TRUE(
      CopyFileW((testutil::ModuleDir() + L"tarrow_testdll.dll").c_str(), (old + L"bin\\tool.dll").c_str(), FALSE));
  HMODULE loaded = LoadLibraryW((old + L"bin\\tool.dll").c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Install(L"good"), StageDone);
  EXPECT_EQ(Read(V() + L"readme.txt"), "readme good\n");
  EXPECT_FALSE(Exists(old + L"readme.txt"));
  const std::wstring pending = testutil::PendingRenames();
  for (const std::wstring& waits : {old + L"bin\\tool.dll.tmp", old + L"bin", root_ + L"9.12.03N"})
    EXPECT_NE(pending.find(Lower(waits)), std::wstring::npos) << Lower(waits);
  FreeLibrary(loaded);
}

// Holds a file of the staging folder's subfolder open once everything is
// written, so that it can be neither moved nor copied into the version folder,
// and the payload folder too, so that it cannot be renamed as a whole.
class CFileHolder : public IInstallCallBack {
 public:
  CFileHolder(std::wstring folder, std::wstring file) : folder_(std::move(folder)), file_(std::move(file)) {}
  ~CFileHolder() {
    CloseHandle(held_);
    CloseHandle(folderHeld_);
  }
  void OnInstallProgress(int stage, int total, int index) override {
    if (stage != StageWriting || index != total - 1) return;
    folderHeld_ = CreateFileW(folder_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    held_ = CreateFileW((folder_ + file_).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  void OnPackageSize(uint32_t) override {}
  HANDLE held_ = INVALID_HANDLE_VALUE;
  HANDLE folderHeld_ = INVALID_HANDLE_VALUE;

 private:
  std::wstring folder_, file_;
};

class CNoSleep : public UtilFunc::ISleeper {
 public:
  void Sleep(DWORD) override {}
};

TEST_F(InstallEngine, FreshInstallFailsWhenAFileInASubfolderCannotBeMoved) {
  CNoSleep noSleep;
  UtilFunc::CSleeperScope sleeper(&noSleep);
  ASSERT_TRUE(testutil::WriteFileMkdirs(root_ + L"9.12.03N\\f.txt", "x"));
  CFileHolder holder(root_ + L"{VersionNameFolder}\\files", L"\\bin\\tool.dll");
  std::unique_ptr<CInstall> engine = GoodEngine(&holder);
  size_t log = testutil::LogSize();
  EXPECT_EQ(engine->StartInstall(1), 1);
  ASSERT_NE(holder.held_, INVALID_HANDLE_VALUE);
  ASSERT_NE(holder.folderHeld_, INVALID_HANDLE_VALUE);
  EXPECT_EQ(engine->LastStage(), StageFailed);
  EXPECT_EQ(engine->Failure(), FailureCause::FileInUse);
  EXPECT_NE(testutil::LogTail(log).find("拷贝到版本目录失败"), std::string::npos);
  EXPECT_TRUE(Exists(root_ + L"9.12.03N\\f.txt"));  // the old version stays
  EXPECT_FALSE(Exists(root_ + L"Corvo.exe"));
}

// Drives an install to its edges: holds a staging file open once everything
// is written (so it can be neither moved nor copied, and the payload folder
// not renamed), and at a chosen retry wait or at the configuring stage asks
// the engine to stop or lets the file go.
class CEdgeDriver : public IInstallCallBack, public UtilFunc::ISleeper {
 public:
  struct Plan {
    bool hold;
    int cancelAtWait;  // 0: never
    int releaseAtWait;
    bool cancelAtConfiguring;
  };
  CEdgeDriver(std::wstring folder, Plan plan) : folder_(std::move(folder)), plan_(plan), scope_(this) {}
  ~CEdgeDriver() override { Release(); }
  void OnInstallProgress(int stage, int total, int index) override {
    if (stage == StageWriting && index == total - 1 && plan_.hold) {
      folderHeld_.reset(CreateFileW(folder_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
      held_.reset(
          CreateFileW((folder_ + L"\\bin\\tool.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    }
    if (stage == StageConfiguring && plan_.cancelAtConfiguring) engine->Cancel();
  }
  void OnPackageSize(uint32_t) override {}
  void Sleep(DWORD) override {
    ++waits;
    if (waits == plan_.cancelAtWait) engine->Cancel();
    if (waits == plan_.releaseAtWait) Release();
  }
  void Release() {
    held_.reset();
    folderHeld_.reset();
  }
  CInstall* engine = nullptr;
  std::atomic<int> waits{0};

 private:
  std::wstring folder_;
  Plan plan_;
  UtilFunc::CHandle held_, folderHeld_;
  UtilFunc::CSleeperScope scope_;
};

// A stop in each long step of the engine is heard within that step (one
// retry wait, not the rest of them; no forced stop) and is no failure; a file
// that stays in the staging folder fails an overwrite as it does a fresh
// install. The staging folder goes in every row.
TEST_F(InstallEngine, StopsAndFilesLeftAtTheEdgesTable) {
  struct Case {
    const char* name;
    bool overwrite;
    CEdgeDriver::Plan plan;
    int waits;
    FailureCause cause;
  } cases[] = {
      {"stop in a fresh move", false, {true, 1, 1, false}, 1, FailureCause::None},
      {"stop in an overwrite", true, {true, 1, 1, false}, 1, FailureCause::None},
      {"stop before the strategies", false, {false, 0, 0, true}, 0, FailureCause::None},
      // Five renames (a copy is no way into a folder on the same volume).
      {"file left in an overwrite", true, {true, 0, 5, false}, 5, FailureCause::FileInUse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testutil::RemoveTree(root_);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TarrowTest");
    payloadtest::Tree before;
    if (c.overwrite) {
      ASSERT_EQ(Install(L"good", true, /*skip=*/1), StageDone);
      ASSERT_TRUE(testutil::WriteFile(V() + L"bin\\tool.dll", "old library"));
      before = payloadtest::ReadTree(V());
    }
    CEdgeDriver driver(root_ + L"{VersionNameFolder}\\files", c.plan);
    std::unique_ptr<CInstall> engine = GoodEngine(&driver);
    driver.engine = engine.get();
    const size_t log = testutil::LogSize();
    EXPECT_EQ(engine->StartInstall(1), 1);
    EXPECT_EQ(engine->LastStage(), StageFailed);
    EXPECT_EQ(engine->Failure(), c.cause);
    EXPECT_EQ(driver.waits, c.waits);
    const std::string lines = testutil::LogTail(log);
    EXPECT_EQ(lines.find("强制结束"), std::string::npos) << lines;
    const char* line = c.cause == FailureCause::None ? "安装已取消" : "拷贝到版本目录失败";
    EXPECT_NE(lines.find(line), std::string::npos) << lines;
    EXPECT_FALSE(Exists(root_ + L"{VersionNameFolder}"));
    EXPECT_EQ(ReadRegValue(L"Root"), L"<none>");
    if (!c.overwrite && c.plan.hold) EXPECT_FALSE(Exists(V()));      // no half version left behind
    if (c.overwrite) EXPECT_EQ(payloadtest::ReadTree(V()), before);  // the old version whole again
  }
}

// An exception on the worker (here thrown by a report's receiver) ends the
// install as its failure with one line and its own cause; the process lives.
TEST_F(InstallEngine, AnExceptionOnTheWorkerIsTheInstallsFailure) {
  struct Case {
    bool allocation;
    FailureCause cause;
    const char* line;
  } cases[] = {
      {true, FailureCause::OutOfMemory, "安装失败,原因:内存不足"},
      {false, FailureCause::Other, "安装失败,原因:其他错误"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    testutil::RemoveTree(root_);
    class CThrower : public IInstallCallBack {
     public:
      explicit CThrower(bool allocation) : allocation_(allocation) {}
      void OnInstallProgress(int stage, int, int) override {
        if (stage == StageFailed) ++failed;
        if (stage != StageConfiguring) return;
        if (allocation_) throw std::bad_alloc();
        throw std::runtime_error("receiver broke");
      }
      void OnPackageSize(uint32_t) override {}
      std::atomic<int> failed{0};

     private:
      bool allocation_;
    } thrower(c.allocation);
    std::unique_ptr<CInstall> engine = GoodEngine(&thrower);
    const size_t log = testutil::LogSize();
    EXPECT_EQ(engine->StartInstall(1), 1);
    EXPECT_EQ(engine->LastStage(), StageFailed);
    EXPECT_EQ(thrower.failed, 1);
    EXPECT_EQ(engine->Failure(), c.cause);
    const std::string lines = testutil::LogTail(log);
    EXPECT_NE(lines.find(c.line), std::string::npos) << lines;
    EXPECT_FALSE(Exists(root_ + L"{VersionNameFolder}"));
  }
}

// Every file below `folder` (with a trailing backslash) by its relative path.
void ReadTree(const std::wstring& folder, const std::wstring& rel, std::map<std::wstring, std::string>* files) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((folder + rel + L"*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ReadTree(folder, rel + name + L"\\", files);
    } else {
      std::string bytes;
      testutil::ReadFile(folder + rel + name, &bytes);
      (*files)[rel + name] = bytes;
    }
  } while (FindNextFileW(find, &fd));
  FindClose(find);
}

std::map<std::wstring, std::string> Tree(const std::wstring& folder) {
  std::map<std::wstring, std::string> files;
  ReadTree(folder, L"", &files);
  return files;
}

// The identity of a folder on its volume, or 0 when it cannot be opened.
uint64_t FolderId(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info = {};
  const BOOL ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  return ok ? (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow : 0;
}

// Once everything is written, notes the staging payload folder's identity and
// optionally holds the folder open without delete sharing, as a scanner or a
// shell window might: the folder cannot be renamed then, its files can be
// moved. (On Windows a file held open inside refuses the rename as well;
// Wine renames such a folder.)
class CStagingWatcher : public IInstallCallBack {
 public:
  CStagingWatcher(std::wstring payload, bool hold) : payload_(std::move(payload)), hold_(hold) {}
  ~CStagingWatcher() { CloseHandle(held_); }
  void OnInstallProgress(int stage, int total, int index) override {
    if (stage != StageWriting || index != total - 1) return;
    stagingId = FolderId(payload_);
    if (hold_)
      held_ = CreateFileW(payload_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  }
  void OnPackageSize(uint32_t) override {}
  uint64_t stagingId = 0;
  HANDLE held_ = INVALID_HANDLE_VALUE;

 private:
  std::wstring payload_;
  bool hold_;
};

TEST_F(InstallEngine, FreshInstallRenamesTheStagingFolderIntoPlace) {
  CStagingWatcher watcher(root_ + L"{VersionNameFolder}\\files", false);
  std::unique_ptr<CInstall> engine = GoodEngine(&watcher);
  size_t log = testutil::LogSize();
  EXPECT_EQ(engine->StartInstall(1), 1);
  EXPECT_EQ(engine->LastStage(), StageDone);
  ASSERT_NE(watcher.stagingId, 0u);
  EXPECT_EQ(FolderId(V()), watcher.stagingId);  // the very folder, not a copy of its files
  EXPECT_EQ(testutil::LogTail(log).find("重命名目录失败"), std::string::npos);
  EXPECT_EQ(Read(V() + L"bin\\tool.dll"), "library good\n");
  EXPECT_FALSE(Exists(root_ + L"{VersionNameFolder}"));
}

TEST_F(InstallEngine, RefusedRenameFallsBackToMovingFileByFile) {
  ASSERT_EQ(Install(L"good"), StageDone);
  const auto expected = Tree(V());
  ASSERT_FALSE(expected.empty());
  testutil::RemoveTree(root_);

  CStagingWatcher watcher(root_ + L"{VersionNameFolder}\\files", true);
  std::unique_ptr<CInstall> engine = GoodEngine(&watcher);
  size_t log = testutil::LogSize();
  EXPECT_EQ(engine->StartInstall(1), 1);
  ASSERT_NE(watcher.held_, INVALID_HANDLE_VALUE);
  EXPECT_EQ(engine->LastStage(), StageDone);
  EXPECT_NE(testutil::LogTail(log).find("重命名目录失败"), std::string::npos);
  EXPECT_NE(FolderId(V()), watcher.stagingId);
  EXPECT_EQ(Tree(V()), expected);
  EXPECT_EQ(Read(root_ + L"Corvo.exe"), "main program good\n");
}

// A repair brings back every file of the package (missing, changed) and
// takes what the package lacks, leaving nothing set aside.
TEST_F(InstallEngine, RepairRestoresADamagedInstall) {
  for (const bool rootFirst : {false, true}) {
    SCOPED_TRACE(rootFirst ? "root known before the preload" : "root known at the install");
    testutil::RemoveTree(root_);
    ASSERT_EQ(Install(L"good"), StageDone);
    const auto expected = Tree(V());
    const payloadtest::Tree folders = payloadtest::ReadTree(V());
    ASSERT_TRUE(folders.count(L"logs\\archive\\"));
    ASSERT_TRUE(DeleteFileW((V() + L"bin\\tool.dll").c_str()));
    ASSERT_TRUE(testutil::WriteFile(V() + L"readme.txt", "old readme"));
    ASSERT_TRUE(testutil::WriteFile(V() + L"CorvoX.zq", "extension goof\n"));  // the same size
    ASSERT_TRUE(testutil::WriteFile(root_ + L"Corvo.exe", "main program goof\n"));
    ASSERT_TRUE(testutil::WriteFileMkdirs(V() + L"stale\\stale.txt", "old"));
    ASSERT_TRUE(RemoveDirectoryW((V() + L"logs\\archive").c_str()));
    ASSERT_EQ(Install(L"good", true, 0, 0, rootFirst), StageDone);
    EXPECT_EQ(Tree(V()), expected);
    EXPECT_EQ(Read(root_ + L"Corvo.exe"), "main program good\n");
    // Empty folders come back too; the stale one's folder may stay, empty.
    payloadtest::Tree after = payloadtest::ReadTree(V());
    after.erase(L"stale\\");
    EXPECT_EQ(after, folders);
    EXPECT_FALSE(Exists(root_ + L"{Removing}0"));
    EXPECT_FALSE(Exists(root_ + L"{VersionNameFolder}"));
  }
}

// A repair whose new folder cannot be moved in puts the old one back as it was.
TEST_F(InstallEngine, FailedRepairPutsTheOldFolderBack) {
  CNoSleep noSleep;
  UtilFunc::CSleeperScope sleeper(&noSleep);
  ASSERT_EQ(Install(L"good"), StageDone);
  // Every file changed: the whole new folder is written and moved in.
  for (const auto& file : Tree(V())) ASSERT_TRUE(testutil::WriteFile(V() + file.first, file.second + "old"));
  const auto before = Tree(V());
  {
    CFileHolder holder(root_ + L"{VersionNameFolder}\\files", L"\\bin\\tool.dll");
    std::unique_ptr<CInstall> engine = GoodEngine(&holder);
    EXPECT_EQ(engine->StartInstall(1), 1);
    ASSERT_NE(holder.held_, INVALID_HANDLE_VALUE);
    EXPECT_EQ(engine->LastStage(), StageFailed);
  }
  EXPECT_EQ(Tree(V()), before);
  EXPECT_FALSE(Exists(root_ + L"{Removing}0"));
}

// The files an installed version holds already are not written again: a
// repair leaves them where they are, an upgrade gives them a second name;
// the very file stays, a changed one is written anew, a stale one goes. The
// installed names may differ in case from the package's.
TEST_F(InstallEngine, RepairAndUpgradeShareTheInstalledFiles) {
  auto lower = [](const std::map<std::wstring, std::string>& tree) {
    std::map<std::wstring, std::string> files;
    for (const auto& file : tree) files[Lower(file.first)] = file.second;
    return files;
  };
  for (const bool upgrade : {false, true}) {
    SCOPED_TRACE(upgrade ? "upgrade" : "repair");
    testutil::RemoveTree(root_);
    ASSERT_EQ(Install(L"good"), StageDone);
    const auto expected = lower(Tree(V()));
    std::wstring installed = V();
    if (upgrade) {
      installed = root_ + L"9.12.03N\\";
      ASSERT_TRUE(MoveFileW(V().c_str(), installed.c_str()));
    }
    ASSERT_TRUE(testutil::WriteFile(installed + L"readme.txt", "changed"));
    ASSERT_TRUE(testutil::WriteFileMkdirs(installed + L"stale\\stale.txt", "old"));
    ASSERT_TRUE(MoveFileW((installed + L"bin\\tool.dll").c_str(), (installed + L"bin\\TOOL.DLL").c_str()));
    const uint64_t tool = FolderId(installed + L"bin\\TOOL.DLL");
    ASSERT_NE(tool, 0u);
    const size_t log = testutil::LogSize();
    ASSERT_EQ(Install(L"good"), StageDone);
    EXPECT_EQ(lower(Tree(V())), expected);
    EXPECT_EQ(FolderId(V() + L"bin\\tool.dll"), tool);
    EXPECT_NE(testutil::LogTail(log).find(upgrade ? "复用已安装的文件" : "就地更新版本目录"), std::string::npos);
    if (upgrade) EXPECT_FALSE(Exists(installed));
    EXPECT_FALSE(Exists(root_ + L"{Removing}0"));
  }
}

// Where the version folder cannot be set aside (held open here), the repair
// replaces in place: a shared file is neither moved over itself (which
// leaves both names) nor deleted.
TEST_F(InstallEngine, RepairInPlaceKeepsTheSharedFiles) {
  ASSERT_EQ(Install(L"good"), StageDone);
  const auto expected = Tree(V());
  ASSERT_TRUE(testutil::WriteFile(V() + L"readme.txt", "changed"));
  const uint64_t tool = FolderId(V() + L"bin\\tool.dll");
  HANDLE folder = CreateFileW(V().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  const size_t log = testutil::LogSize();
  EXPECT_EQ(Install(L"good"), StageDone);
  CloseHandle(folder);
  EXPECT_NE(testutil::LogTail(log).find("就地更新版本目录"), std::string::npos);
  EXPECT_EQ(Tree(V()), expected);
  EXPECT_EQ(FolderId(V() + L"bin\\tool.dll"), tool);
  EXPECT_FALSE(Exists(root_ + L"{VersionNameFolder}"));
}

TEST_F(InstallEngine, SkipFlagDeploysFilesButRunsNoSetup) {
  ASSERT_EQ(Install(L"good", true, /*skip=*/1), StageDone);
  EXPECT_EQ(Read(V() + L"CorvoX.zq"), "extension good\n");
  EXPECT_EQ(ReadRegValue(L"Root"), L"<none>");
  for (int s : recorder_.stages) EXPECT_NE(s, StageConfiguring);
}

TEST_F(InstallEngine, UnusableVersionFailsAndLeavesOldFoldersAlone) {
  for (const wchar_t* fixture :
       {L"noconfig", L"malformed", L"noid", L"noitem", L"hostile", L"dots", L"drive", L"empty"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(fixture)));
    ASSERT_TRUE(testutil::WriteFileMkdirs(root_ + L"9.12.03N\\f.txt", "x"));
    size_t log = testutil::LogSize();
    EXPECT_EQ(Install(fixture), StageFailed);
    EXPECT_EQ(failure_, FailureCause::DamagedPackage);
    EXPECT_NE(testutil::LogTail(log).find("获取版本失败"), std::string::npos);
    EXPECT_TRUE(Exists(root_ + L"9.12.03N\\f.txt"));
    EXPECT_FALSE(Exists(tmp_.path() + L"Corvo.exe"));  // nothing above the root
    EXPECT_FALSE(Exists(root_ + L"Corvo.exe"));        // root items wait for a good version
    EXPECT_FALSE(Exists(root_ + L"cache"));
    EXPECT_FALSE(Exists(root_ + L"{VersionNameFolder}"));
    EXPECT_EQ(ReadRegValue(L"Root"), L"<none>");
  }
}

TEST_F(InstallEngine, CorruptPackageLeavesThePreviousVersionIntact) {
  ASSERT_EQ(Install(L"good"), StageDone);
  ASSERT_TRUE(testutil::WriteFileMkdirs(root_ + L"9.12.03N\\f.txt", "x"));
  ASSERT_TRUE(testutil::WriteFile(root_ + L"Corvo.exe", "the working launcher"));
  for (unsigned decoders : {1u, 2u})
    for (bool preload : {true, false}) {
      SCOPED_TRACE(testing::Message() << "decoders " << decoders << " preload " << preload);
      size_t log = testutil::LogSize();
      EXPECT_EQ(Install(L"corrupt", preload, 0, decoders), StageFailed);
      EXPECT_EQ(failure_, FailureCause::DamagedPackage);
      EXPECT_NE(testutil::LogTail(log).find("安装失败,原因:安装包损坏"), std::string::npos);
      EXPECT_EQ(Read(V() + L"readme.txt"), "readme good\n");
      EXPECT_EQ(Read(V() + L"CorvoX.zq"), "extension good\n");
      EXPECT_TRUE(Exists(root_ + L"9.12.03N\\f.txt"));
      EXPECT_EQ(Read(root_ + L"Corvo.exe"), "the working launcher");
      EXPECT_FALSE(Exists(root_ + L"{VersionNameFolder}"));
    }
}

TEST_F(InstallEngine, BadInstallRootsTouchNothing) {
  for (const wchar_t* root : {L"", L"relative\\Tarrow", L"C:", L"C:\\", L"\\\\server\\share\\x"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(root)));
    root_ = root;
    EXPECT_EQ(Install(L"good"), StageFailed);
  }
  EXPECT_FALSE(Exists(L"C:\\{VersionNameFolder}"));
  EXPECT_FALSE(Exists(L"C:\\10.01.07C"));
}

TEST_F(InstallEngine, WaitLimitCancelsTheWorkerAndFails) {
  std::unique_ptr<CInstall> engine = GoodEngine(nullptr);
  engine->SetWaitLimit(0);
  size_t log = testutil::LogSize();
  EXPECT_EQ(engine->StartInstall(1), 0);
  EXPECT_NE(engine->LastStage(), StageDone);
  EXPECT_NE(testutil::LogTail(log).find("ERROR"), std::string::npos);
}

namespace {

std::atomic<int> g_received{0};
LRESULT CALLBACK CountingWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP) ++g_received;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// The window's thread destroys the engine while the worker's report is being
// sent to it (the window closing mid-install): the destruction handles that
// report instead of waiting for a worker that waits for it, cancels the
// extraction, and drops every later report. A stop asked for is no error.
TEST_F(InstallEngine, DestructionHandlesTheReportInFlightAndCancelsTheExtraction) {
  g_received = 0;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &CountingWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TarrowInstallTestWindow";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_TRUE(window);

  class CSender : public IInstallCallBack {
   public:
    explicit CSender(HWND to) : to_(to) {}
    // The worker's reports only: the preload's would hold it up first.
    void OnInstallProgress(int stage, int, int) override {
      if (stage < StageWriting) return;
      ++calls;
      SetEvent(sending.get());
      SendMessageW(to_, WM_APP, 0, 0);
    }
    void OnPackageSize(uint32_t) override {}
    UtilFunc::CHandle sending{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<int> calls{0};

   private:
    HWND to_;
  } sender(window);

  std::unique_ptr<CInstall> engine = GoodEngine(&sender);
  const size_t log = testutil::LogSize();
  ASSERT_EQ(engine->StartInstall(0), 1);
  // Not handling messages here: the worker stays inside its first report.
  ASSERT_EQ(WaitForSingleObject(sender.sending.get(), 30000), WAIT_OBJECT_0);
  engine.reset();
  DestroyWindow(window);

  EXPECT_EQ(g_received, 1);
  EXPECT_EQ(sender.calls, 1);
  EXPECT_FALSE(Exists(V()));
  EXPECT_FALSE(Exists(root_ + L"{VersionNameFolder}"));
  const std::string lines = testutil::LogTail(log);
  EXPECT_NE(lines.find("INFO  [trivial] 安装已取消"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("ERROR"), std::string::npos) << lines;
}

// A patch over its base leaves what the full installer of the new version
// leaves over it: the same files, folders and root items, nothing of the old.
// An upgrade from the installed version and a patch over it both take the
// installed folder in place, or, where it cannot be renamed, give the
// shared files second names: either way the tree is the new version's
// fresh install, the shared file the very same, nothing of the old left.
TEST_F(InstallEngine, UpgradeAndPatchGiveTheFreshInstallsTree) {
  ASSERT_EQ(Install(L"pnext"), StageDone);
  const payloadtest::Tree expected = payloadtest::ReadTree(root_);
  ASSERT_TRUE(expected.count(L"10.01.08N\\new folder\\added file.txt"));
  const struct {
    const wchar_t* package;
    bool folderHeld;  // a handle on the installed folder keeps it from being renamed
    const char* line;
  } cases[] = {
      {L"pnext", false, "就地更新版本目录"},
      {L"patch", false, "就地更新版本目录"},
      {L"pnext", true, "复用已安装的文件"},
      {L"patch", true, "复用基础版本的文件:5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.package)) + (c.folderHeld ? " held" : ""));
    testutil::RemoveTree(root_);
    ASSERT_EQ(Install(L"pbase"), StageDone);
    const uint64_t big = FolderId(root_ + L"10.01.07N\\bin\\big.dat");
    ASSERT_TRUE(testutil::WriteFileMkdirs(root_ + L"10.01.07N\\stale\\stale.txt", "old"));
    HANDLE folder = INVALID_HANDLE_VALUE;
    if (c.folderHeld) {
      folder = CreateFileW((root_ + L"10.01.07N").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    }
    recorder_.stages.clear();
    const size_t log = testutil::LogSize();
    const int stage = Install(c.package);
    if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
    ASSERT_EQ(stage, StageDone);
    EXPECT_NE(testutil::LogTail(log).find(c.line), std::string::npos);
    // The old folder, held open above, may wait for the restart, empty.
    payloadtest::Tree tree = payloadtest::ReadTree(root_);
    if (c.folderHeld) tree.erase(L"10.01.07N\\");
    EXPECT_EQ(tree, expected);
    EXPECT_EQ(FolderId(root_ + L"10.01.08N\\bin\\big.dat"), big);
    EXPECT_EQ(ReadRegValue(L"Version"), L"10.01.08N");
    EXPECT_GT(std::count(recorder_.stages.begin(), recorder_.stages.end(), StageWriting), 4);
  }
}

// Without its base as shipped a patch touches nothing and names the version.
TEST_F(InstallEngine, PatchWithoutItsBaseTouchesNothing) {
  const struct {
    const char* what;
    const wchar_t* installed;  // null: nothing
    const wchar_t* change;     // a base file changed (same size) or deleted
    bool remove;
  } cases[] = {
      {"nothing installed", nullptr, nullptr, false},
      {"another version", L"pnext", nullptr, false},
      {"a file changed", L"pbase", L"10.01.07N\\bin\\tool.dll", false},
      {"a file deleted", L"pbase", L"10.01.07N\\bin\\big.dat", true},
      {"a root item changed", L"pbase", L"Corvo.exe", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::RemoveTree(root_);
    if (c.installed) ASSERT_EQ(Install(c.installed), StageDone);
    if (c.change && c.remove) ASSERT_TRUE(DeleteFileW((root_ + c.change).c_str()));
    if (c.change && !c.remove) ASSERT_TRUE(testutil::WriteFile(root_ + c.change, "library pbasE\n"));
    const payloadtest::Tree before = payloadtest::ReadTree(root_);
    std::unique_ptr<CInstall> engine(new CInstall());
    engine->SetImagePath(Fixture(L"patch"));
    engine->Init(nullptr);
    engine->SetInstallPath(root_);
    const size_t log = testutil::LogSize();
    EXPECT_EQ(engine->StartInstall(1), 1);
    EXPECT_EQ(engine->LastStage(), StageFailed);
    EXPECT_EQ(engine->Failure(), FailureCause::BaseMissing);
    EXPECT_EQ(engine->PatchBase(), L"10.01.07N");
    EXPECT_NE(testutil::LogTail(log).find("缺少更新所需的版本:10.01.07N"), std::string::npos);
    EXPECT_EQ(payloadtest::ReadTree(root_), before);
    if (!c.installed) EXPECT_FALSE(Exists(root_));
  }
}

// A list that contradicts the archive, or is cut off, is a damaged package.
TEST_F(InstallEngine, DamagedPatchLeavesTheBaseIntact) {
  ASSERT_EQ(Install(L"pbase"), StageDone);
  const payloadtest::Tree before = payloadtest::ReadTree(root_);
  for (const wchar_t* patch : {L"patchdup", L"patchcut"}) {
    SCOPED_TRACE(patch == std::wstring(L"patchdup") ? "listed and carried" : "list cut off");
    EXPECT_EQ(Install(patch), StageFailed);
    EXPECT_EQ(failure_, FailureCause::DamagedPackage);
    EXPECT_EQ(payloadtest::ReadTree(root_), before);
  }
}

TEST(StaticConfig, VersionOfTheFirstMatchingItem) {
  CTempDir dir;
  struct {
    const char* xml;
    const wchar_t* version;
  } cases[] = {
      {"<staticconfigs><item id=\"ZKVersionString\">10.01.07C</item></staticconfigs>", L"10.01.07C"},
      {"\xEF\xBB\xBF<staticconfigs><item id=\"VersionString\">1</item><item "
       "id=\"ZKVersionString\">2</item></staticconfigs>",
       L"2"},
      {"<staticconfigs><item>no id</item><item id=\"ZKVersionString\">2</item></staticconfigs>", L""},
      {"<staticconfigs><other/><item id=\"ZKVersionString\">3</item></staticconfigs>", L"3"},
      {"<staticconfigs><item id=\"ZKVersionString\">4</item>", L""},
      {"<config/>", L""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(testutil::WriteFileMkdirs(dir / L"configurations\\staticconfig.xml", c.xml));
    EXPECT_EQ(ReadStaticConfigVersion(dir.path()), c.version) << c.xml;
  }
  // A folder outside the ANSI code page is read through its wide path.
  std::wstring wide = dir / testutil::Widen(u8"版本Ω\\");
  ASSERT_TRUE(testutil::WriteFileMkdirs(wide + L"configurations\\staticconfig.xml",
                                        "<staticconfigs><item id=\"ZKVersionString\">5</item></staticconfigs>"));
  EXPECT_EQ(ReadStaticConfigVersion(wide), L"5");
}

}  // namespace
