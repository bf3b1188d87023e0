#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "common/handles.h"
#include "common/singleinstance.h"
#include "common/stringtable.h"
#include "common/utilfunc.h"
#include "support/testutil.h"

using testutil::CTempDir;

namespace {

// A name of this test run's own, so that nothing else running is disturbed.
std::wstring LockName() { return L"TarrowTest{" + std::to_wstring(GetCurrentProcessId()) + L"}"; }

// Takes the lock on a thread of its own (a mutex is owned per thread) and
// says whether it got it.
bool AcquireElsewhere(const std::wstring& name) {
  bool got = false;
  std::thread([&] {
    CSingleInstance other(name);
    got = other.Acquire();
  }).join();
  return got;
}

// A copy of the helper program that takes the lock (--lock) and then waits
// for `gate` to exist.
std::wstring CopyHelper(const CTempDir& dir) {
  const std::wstring to = dir / L"lock helper.exe";
  CopyFileW((testutil::ModuleDir() + L"tarrow_testhelper.exe").c_str(), to.c_str(), FALSE);
  return to;
}

// The helper's "lock=" field once its record is written ("" if it never is).
std::string LockField(const std::wstring& exe) {
  std::string s;
  for (int i = 0; i < 400; ++i) {
    if (testutil::ReadFile(exe + L".txt", &s) && s.find("cwd=") != std::string::npos) {
      const size_t pos = s.find("\nlock=");
      return pos == std::string::npos ? "<missing>" : s.substr(pos + 6, 1);
    }
    Sleep(50);
  }
  return std::string();
}

// Lets the helper end before its folder goes.
void WaitGone(const std::wstring& exe) {
  for (int i = 0; i < 200 && UtilFunc::IsPathFileRunning(exe); ++i) Sleep(50);
}

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstReleases) {
  CSingleInstance first(LockName());
  ASSERT_TRUE(first.Acquire());
  EXPECT_TRUE(first.Held());
  EXPECT_FALSE(AcquireElsewhere(LockName()));
  EXPECT_TRUE(AcquireElsewhere(L"TarrowTest{other}"));  // another name is another lock
  first.Release();
  EXPECT_FALSE(first.Held());
  EXPECT_TRUE(AcquireElsewhere(LockName()));
}

TEST(SingleInstance, AnotherProcessHoldsItUntilItEnds) {
  CTempDir dir;
  const std::wstring exe = CopyHelper(dir);
  const std::wstring gate = dir / L"gate";
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  std::wstring line = L"\"" + exe + L"\" --lock=" + LockName() + L" --waitfor=" + gate;
  ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  UtilFunc::CHandle process(pi.hProcess), thread(pi.hThread);
  const std::string held = LockField(exe);
  if (held != "1") TerminateProcess(process.get(), 9);
  ASSERT_EQ(held, "1");

  CSingleInstance mine(LockName());
  EXPECT_FALSE(mine.Acquire());
  // A holder that dies without releasing leaves the lock to the next one.
  TerminateProcess(process.get(), 9);
  WaitForSingleObject(process.get(), INFINITE);
  EXPECT_TRUE(mine.Acquire());
}

TEST(SingleInstance, RetryStartsASuccessorThatIsNotRefused) {
  CTempDir dir;
  const std::wstring exe = CopyHelper(dir);
  CSingleInstance ending(LockName());
  ASSERT_TRUE(ending.Acquire());

  // Started plainly while the lock is held, the new instance is refused ...
  ASSERT_TRUE(UtilFunc::RunProcess(exe, L"--lock=" + LockName(), nullptr, 0, 0));
  EXPECT_EQ(LockField(exe), "0");
  WaitGone(exe);
  DeleteFileW((exe + L".txt").c_str());

  // ... started as the retry button does, it gets the lock.
  ASSERT_EQ(ending.StartSuccessor(exe, L"--lock=" + LockName()), 1);
  EXPECT_FALSE(ending.Held());
  EXPECT_EQ(LockField(exe), "1");
  WaitGone(exe);
}

// The entries' refusal: a silent one only logs, a shown one tells the user;
// both end with "another setup is running".
std::vector<std::wstring> g_notices;
void RecordNotice(const std::wstring& text) { g_notices.push_back(text); }

TEST(SingleInstance, RefusalTellsTheUserOnlyWhenNotSilent) {
  ASSERT_TRUE(LoadStringTableXml("<strings><string id=\"notoneinstace\">busy</string></strings>"));
  g_notices.clear();
  EXPECT_EQ(RefuseSecondInstance(true, RecordNotice), 1618);
  EXPECT_TRUE(g_notices.empty());
  EXPECT_EQ(RefuseSecondInstance(false, RecordNotice), 1618);
  EXPECT_EQ(g_notices, std::vector<std::wstring>{L"busy"});
}

}  // namespace
