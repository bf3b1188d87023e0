#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "common/handles.h"
#include "common/log.h"
#include "common/specialfolders.h"
#include "support/testutil.h"
#include "uninstall/selfdelete.h"
#include "uninstall/silentuninstall.h"
#include "uninstall/uninstallengine.h"

using testutil::CTempDir;
using testutil::Exists;
using testutil::WriteFileMkdirs;

namespace {

class CStepRecorder : public IUnInstallCallBack {
 public:
  void OnUnInstallStep(int step, const std::wstring& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    steps.push_back(step);
    if (!text.empty()) files.push_back(text);
  }
  std::vector<int> steps;
  std::vector<std::wstring> files;

 private:
  std::mutex mutex_;
};

const char kSetup[] = R"(<setup>
  <uninstall>
    <reg>
      <item key="HKEY_CURRENT_USER" subkey="Software\TarrowTest" subkeyname="Uninstall"/>
    </reg>
    <file>
      <item path="$INSTDIR\$VERSION"/>
      <item path="$INSTDIR\Corvo.exe"/>
      <item path="$INSTDIR\data\"/>
      <item path="$INSTDIR\missing.txt"/>
    </file>
    <uninstallflag file="uninstall.flag"/>
  </uninstall>
</setup>)";

// An installed tree: root files, a version folder with setup.xml, an old
// version folder, and a folder of user data.
class UninstallEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.path() + L"Tarrow\\";
    appData_ = tmp_.path() + L"AppData";
    appDataOverride_ =
        std::make_unique<UtilFunc::CSpecialFolderOverride>(UtilFunc::SpecialFolder::RoamingAppData, appData_);
    Write(L"Corvo.ini", "[Common]\r\nVersion=10.01.07C\r\n");
    Write(L"Corvo.exe", "main");
    Write(L"Uninstall.exe", "self");
    Write(L"keep.txt", "not listed");
    Write(L"10.01.07C\\setup.xml", kSetup);
    Write(L"10.01.07C\\bin\\tool.dll", "lib");
    // Empty folders the package created go with their version folder.
    CreateDirectoryW((root_ + L"10.01.07C\\plugins").c_str(), nullptr);
    CreateDirectoryW((root_ + L"10.01.07C\\bin\\empty").c_str(), nullptr);
    Write(L"9.12.03N\\old.dll", "old");
    Write(L"{Removing}2\\bin\\old.dll", "set aside by a stopped install");
    Write(L"data\\cache.bin", "cache");
    WriteFileMkdirs(appData_ + L"\\Corvo\\10.01.07C\\user.db", "u");
    WriteFileMkdirs(appData_ + L"\\Corvo\\9.12.03N\\user.db", "other version");
    HKEY key;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\TarrowTest\\Uninstall\\Deep\\Er", 0, nullptr, 0,
                    KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr);
    RegCloseKey(key);
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TarrowTest"); }

  void Write(const std::wstring& rel, const std::string& bytes) { ASSERT_TRUE(WriteFileMkdirs(root_ + rel, bytes)); }
  void Run(CUninstall& engine) {
    engine.SetInstallRoot(root_);
    ASSERT_EQ(engine.StartUnInstall(1), 1);
  }
  static bool KeyExists(const wchar_t* subkey) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  CTempDir tmp_;
  std::wstring root_, appData_;
  std::unique_ptr<UtilFunc::CSpecialFolderOverride> appDataOverride_;
};

TEST_F(UninstallEngine, RemovesWhatTheDocumentListsAndEveryVersionFolder) {
  CUninstall engine;
  CStepRecorder steps;
  engine.SetCallBack(&steps);
  engine.AddSkipPath(root_ + L"Uninstall.exe");
  Run(engine);

  EXPECT_EQ(engine.LeftBehind(), 0);
  EXPECT_FALSE(Exists(root_ + L"10.01.07C"));
  EXPECT_FALSE(Exists(root_ + L"9.12.03N"));
  EXPECT_FALSE(Exists(root_ + L"{Removing}2"));
  EXPECT_FALSE(Exists(root_ + L"Corvo.exe"));
  EXPECT_FALSE(Exists(root_ + L"data"));
  EXPECT_TRUE(Exists(root_ + L"Uninstall.exe"));
  EXPECT_TRUE(Exists(root_ + L"keep.txt"));
  EXPECT_TRUE(Exists(root_ + L"Corvo.ini"));  // not listed
  EXPECT_FALSE(KeyExists(L"Software\\TarrowTest\\Uninstall"));
  EXPECT_TRUE(KeyExists(L"Software\\TarrowTest"));
  EXPECT_FALSE(Exists(appData_ + L"\\Corvo\\10.01.07C"));
  EXPECT_TRUE(Exists(appData_ + L"\\Corvo\\9.12.03N\\user.db"));
  EXPECT_EQ(engine.UninstallFlagFile(), L"uninstall.flag");

  // Step 1, the user data file, the file phase, the files inside folders, step 3.
  ASSERT_GE(steps.steps.size(), 4u);
  EXPECT_EQ(steps.steps.front(), StepBegin);
  EXPECT_EQ(steps.steps.back(), StepDone);
  EXPECT_EQ(engine.LastStep(), StepDone);
  auto has = [&](const std::wstring& f) {
    return std::find(steps.files.begin(), steps.files.end(), f) != steps.files.end();
  };
  EXPECT_TRUE(has(appData_ + L"\\Corvo\\10.01.07C\\user.db"));
  EXPECT_TRUE(has(root_ + L"10.01.07C\\bin\\tool.dll"));
  EXPECT_TRUE(has(root_ + L"9.12.03N\\old.dll"));
  EXPECT_FALSE(has(root_ + L"Corvo.exe"));  // top-level files are not reported
}

TEST_F(UninstallEngine, WithoutCallbackTheSameResult) {
  CUninstall engine;
  Run(engine);
  EXPECT_FALSE(Exists(root_ + L"10.01.07C"));
  EXPECT_EQ(engine.LastStep(), StepDone);
}

TEST_F(UninstallEngine, SkipPathsIgnoreCaseAndTrailingBackslashes) {
  CUninstall engine;
  std::wstring upper = root_ + L"10.01.07C\\BIN\\TOOL.DLL";
  engine.AddSkipPath(upper + L"\\\\");
  engine.AddSkipPath(root_ + L"CORVO.EXE");
  Run(engine);
  EXPECT_TRUE(Exists(root_ + L"10.01.07C\\bin\\tool.dll"));
  EXPECT_TRUE(Exists(root_ + L"Corvo.exe"));
  EXPECT_FALSE(Exists(root_ + L"10.01.07C\\setup.xml"));
}

// The engine is destroyed while its worker is inside the first report: the
// destructor must stop the worker and wait for it, so that nothing of the
// engine is used once it is gone and nothing further is removed.
TEST_F(UninstallEngine, DestructionCancelsAndWaitsForTheWorker) {
  class CHeldInFirstStep : public IUnInstallCallBack {
   public:
    void OnUnInstallStep(int step, const std::wstring&) override {
      if (destroyed) lateCalls++;
      if (step != StepBegin) return;
      SetEvent(entered.get());
      // Held until the destructor asks the worker to stop; the bound only
      // keeps a broken engine from hanging the test.
      for (int i = 0; i < 1000 && !engine->Cancelled(); ++i) Sleep(10);
      sawCancel = engine->Cancelled();
    }
    UtilFunc::CHandle entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CUninstall* engine = nullptr;
    std::atomic<bool> destroyed{false}, sawCancel{false};
    std::atomic<int> lateCalls{0};
  } callback;

  auto engine = std::make_unique<CUninstall>();
  callback.engine = engine.get();
  engine->SetCallBack(&callback);
  engine->SetInstallRoot(root_);
  ASSERT_EQ(engine->StartUnInstall(0), 1);
  ASSERT_EQ(WaitForSingleObject(callback.entered.get(), 30000), WAIT_OBJECT_0);
  engine.reset();
  callback.destroyed = true;

  EXPECT_TRUE(callback.sawCancel);
  EXPECT_EQ(callback.lateCalls, 0);
  EXPECT_TRUE(Exists(root_ + L"10.01.07C\\bin\\tool.dll"));
  EXPECT_TRUE(Exists(appData_ + L"\\Corvo\\10.01.07C\\user.db"));
}

// A stop asked in the middle of the deletions is heard there: nothing after
// it goes and no end is reported. An exception on the worker ends the
// sequence with the failed step and one line instead of the process.
TEST_F(UninstallEngine, StopOrExceptionMidwayTable) {
  struct Case {
    const char* name;
    bool emptyText;  // the report that acts: the file phase's start, or the first removed file
    bool stop;       // else throws
    int lastStep;
    const char* line;
  } cases[] = {
      {"stop at the first file", false, true, StepDeleting, "卸载已取消"},
      {"stop at the file phase", true, true, StepDeleting, "卸载已取消"},
      {"allocation failure", true, false, StepFailed, "卸载失败,原因:内存不足"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    class CActor : public IUnInstallCallBack {
     public:
      explicit CActor(const Case& c) : c_(c) {}
      void OnUnInstallStep(int step, const std::wstring& text) override {
        steps.push_back(step);
        if (step != StepDeleting || text.empty() != c_.emptyText || acted) return;
        acted = true;
        if (!c_.stop) throw std::bad_alloc();
        engine->Cancel();
      }
      CUninstall* engine = nullptr;
      std::vector<int> steps;
      bool acted = false;

     private:
      const Case& c_;
    } actor(c);
    CUninstall engine;
    actor.engine = &engine;
    engine.SetCallBack(&actor);
    const size_t log = testutil::LogSize();
    Run(engine);
    EXPECT_TRUE(actor.acted);
    EXPECT_EQ(engine.LastStep(), c.lastStep);
    EXPECT_EQ(std::count(actor.steps.begin(), actor.steps.end(), StepDone), 0);
    EXPECT_NE(testutil::LogTail(log).find(c.line), std::string::npos);
    EXPECT_TRUE(Exists(root_ + L"Corvo.exe"));
    EXPECT_TRUE(Exists(root_ + L"10.01.07C\\bin\\tool.dll"));
  }
}

TEST_F(UninstallEngine, SecondStartIsRefused) {
  CUninstall engine;
  Run(engine);
  EXPECT_EQ(engine.StartUnInstall(1), 0);
}

TEST_F(UninstallEngine, DocumentThatStopsMidwayKeepsTheEntriesBeforeIt) {
  Write(L"10.01.07C\\setup.xml", R"(<setup><uninstall><file>
      <item path="$INSTDIR\Corvo.exe"/>
      <item path="$INSTDIR\data"/>
      <!-- a comment counts as an entry without attributes -->
      <item path="$INSTDIR\keep.txt"/>
    </file></uninstall></setup>)");
  CUninstall engine;
  Run(engine);
  EXPECT_FALSE(Exists(root_ + L"Corvo.exe"));
  EXPECT_FALSE(Exists(root_ + L"data"));
  EXPECT_TRUE(Exists(root_ + L"keep.txt"));
  EXPECT_EQ(engine.LastStep(), StepDone);
}

// A running program's module can be renamed but not deleted.
TEST_F(UninstallEngine, ModuleInUseIsParkedUnderItsTmpName) {
  const std::wstring held = root_ + L"10.01.07C\\bin\\held.dll";
  ASSERT_TRUE(CopyFileW((testutil::ModuleDir() + L"tarrow_testdll.dll").c_str(), held.c_str(), FALSE));
  HMODULE module = LoadLibraryW(held.c_str());
  ASSERT_NE(module, nullptr);
  CUninstall engine;
  CStepRecorder steps;
  engine.SetCallBack(&steps);
  Run(engine);
  EXPECT_FALSE(Exists(held));
  EXPECT_TRUE(Exists(held + L".tmp"));
  EXPECT_TRUE(Exists(root_ + L"10.01.07C\\bin"));  // its folder stays
  EXPECT_NE(std::find(steps.files.begin(), steps.files.end(), held), steps.files.end());
  EXPECT_EQ(engine.LeftBehind(), 1);  // the version folder, for the finish page to tell
  FreeLibrary(module);
}

TEST_F(UninstallEngine, HostileOrEmptyVersionNeverWidensTheDeletion) {
  for (const char* ini :
       {"[Common]\r\nVersion=..\\..\r\n", "[Common]\r\nVersion=\r\n", "", "[Common]\r\nVersion=C:\r\n"}) {
    SCOPED_TRACE(ini);
    Write(L"Corvo.ini", ini);
    Write(L"9.12.03N\\old.dll", "old");
    CUninstall engine;
    Run(engine);
    EXPECT_TRUE(Exists(root_ + L"keep.txt"));
    EXPECT_TRUE(Exists(root_ + L"10.01.07C\\setup.xml"));  // no document was run
    EXPECT_FALSE(Exists(root_ + L"9.12.03N"));             // version folders still go
    EXPECT_TRUE(Exists(appData_ + L"\\Corvo\\9.12.03N\\user.db"));
    EXPECT_TRUE(Exists(appData_ + L"\\Corvo\\10.01.07C\\user.db"));
    EXPECT_TRUE(Exists(tmp_.path() + L"Tarrow"));
    EXPECT_EQ(engine.LastStep(), StepDone);
  }
}

TEST_F(UninstallEngine, ListedPathsOutsideTheRootAreSkipped) {
  ASSERT_TRUE(WriteFileMkdirs(tmp_.path() + L"outside.txt", "x"));
  std::string doc = R"(<setup><uninstall><file>
      <item path="$INSTDIR\..\outside.txt"/>
      <item path=")" +
                    UtilFunc::LogText(tmp_.path()) + R"(outside.txt"/>
      <item path="$INSTDIR"/>
      <item path="$INSTDIR\."/>
      <item path="C:\"/>
    </file></uninstall></setup>)";
  Write(L"10.01.07C\\setup.xml", doc);
  size_t log = testutil::LogSize();
  CUninstall engine;
  Run(engine);
  EXPECT_TRUE(Exists(tmp_.path() + L"outside.txt"));
  EXPECT_TRUE(Exists(root_ + L"keep.txt"));
  EXPECT_TRUE(Exists(L"C:\\windows"));
  EXPECT_NE(testutil::LogTail(log).find("ERROR"), std::string::npos);
}

// A folder link inside a version folder, and a user-data folder that is a
// link: the links go, what they point at stays.
TEST(UninstallLinks, AreRemovedNotFollowed) {
  const char* fixture = std::getenv("TARROW_UNINSTALL_LINKS");
  if (!fixture) GTEST_SKIP() << "no link fixture";
  std::wstring base = L"Z:" + testutil::Widen(fixture);
  std::replace(base.begin(), base.end(), L'/', L'\\');
  DWORD attrs = GetFileAttributesW((base + L"\\root\\10.01.07C\\link").c_str());
  ASSERT_NE(attrs, INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(attrs & FILE_ATTRIBUTE_REPARSE_POINT);

  CUninstall engine;
  engine.SetInstallRoot(base + L"\\root\\");
  UtilFunc::CSpecialFolderOverride appData(UtilFunc::SpecialFolder::RoamingAppData, base + L"\\appdata");
  ASSERT_EQ(engine.StartUnInstall(1), 1);
  EXPECT_TRUE(Exists(base + L"\\outside\\keep.txt"));
  EXPECT_FALSE(Exists(base + L"\\root\\10.01.07C\\a.txt"));
}

TEST(SelfDelete, BatchTextIsExact) {
  EXPECT_EQ(SelfDeleteBatchText(L"My Uninstall.exe", 60),
            "set tries=0\r\n:Repeat\t\ndel \"My Uninstall.exe\"\r\nif not exist \"My Uninstall.exe\" goto Done\r\n"
            "set /a tries+=1\r\nif %tries% geq 60 goto Done\r\nping -n 2 127.0.0.1 >nul\r\ngoto Repeat\r\n"
            ":Done\r\ndel deleteSelf.bat");
}

// A program file that can never be deleted (held open without delete
// sharing): the batch gives up after its tries and removes only itself.
TEST(SelfDelete, GivesUpOnAFileThatCannotGo) {
  CTempDir dir;
  const std::wstring program = dir / L"Uninstall.exe";
  ASSERT_TRUE(WriteFileMkdirs(program, "x"));
  UtilFunc::CHandle held(CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  ASSERT_TRUE(WriteAndStartSelfDelete(program, 2));
  for (int i = 0; i < 300 && Exists(dir / L"deleteSelf.bat"); ++i) Sleep(100);
  EXPECT_FALSE(Exists(dir / L"deleteSelf.bat"));
  EXPECT_TRUE(Exists(program));
}

// The batch waits for the program's process to end, deletes it, then itself,
// also when the program file is read-only.
TEST(SelfDelete, RemovesTheProgramOnceItHasEnded) {
  CTempDir dir;
  const std::wstring folder = dir / L"with blank\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring program = folder + L"Un install.exe";
  wchar_t cmd[MAX_PATH] = {};
  GetSystemDirectoryW(cmd, MAX_PATH);
  ASSERT_TRUE(CopyFileW((std::wstring(cmd) + L"\\cmd.exe").c_str(), program.c_str(), FALSE));
  SetFileAttributesW(program.c_str(), FILE_ATTRIBUTE_READONLY);

  // The "uninstaller" runs for a moment while the batch starts.
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  std::wstring line = L"\"" + program + L"\" /c ping -n 2 127.0.0.1 >nul";
  ASSERT_TRUE(CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                             folder.c_str(), &si, &pi));
  ASSERT_TRUE(WriteAndStartSelfDelete(program));
  WaitForSingleObject(pi.hProcess, 20000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  for (int i = 0; i < 200 && (Exists(program) || Exists(folder + L"deleteSelf.bat")); ++i) Sleep(100);
  EXPECT_FALSE(Exists(program));
  EXPECT_FALSE(Exists(folder + L"deleteSelf.bat"));
}

// The engine's end as a silent uninstall meets it.
class CEndedEngine : public IUnInstall {
 public:
  CEndedEngine(int started, int lastStep) : started_(started), lastStep_(lastStep) {}
  int SetCallBack(IUnInstallCallBack*) override { return 1; }
  void AddSkipPath(const std::wstring&) override {}
  int StartUnInstall(int) override { return started_; }
  int LastStep() const override { return lastStep_; }

 private:
  int started_, lastStep_;
};

// Only a finished uninstall deletes the uninstaller; one stopped part way
// (the wait limit passed) keeps it, so the user can run it again.
TEST(SilentUninstall, DeletesItselfOnlyWhenFinished) {
  const struct {
    const char* name;
    int started, lastStep, exitCode;
    bool stays;
  } cases[] = {
      {"finished", 1, StepDone, 0, false},
      {"stopped while deleting", 0, StepDeleting, 1, true},
      {"stopped before the files", 0, StepBegin, 1, true},
  };
  for (const auto& c : cases) {
    CTempDir dir;
    const std::wstring self = dir / L"Uninstall.exe";
    ASSERT_TRUE(WriteFileMkdirs(self, "x"));
    CEndedEngine engine(c.started, c.lastStep);
    EXPECT_EQ(UninstallSilent(engine, self), c.exitCode) << c.name;
    // A batch started deletes the file within its first try.
    for (int i = 0; i < 300 && (Exists(self) || Exists(dir / L"deleteSelf.bat")) && !c.stays; ++i) Sleep(100);
    EXPECT_EQ(Exists(self), c.stays) << c.name;
    EXPECT_FALSE(Exists(dir / L"deleteSelf.bat")) << c.name;
  }
}

}  // namespace
