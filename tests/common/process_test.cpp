/*
 * Drives the process helpers against copies of the helper program placed under chosen names in a
 * temporary folder. The helper writes a record next to itself with the command line, show state
 * and working folder it was given, and the tests read that record back. The running checks and
 * termination are then confirmed by polling, because a process may outlive the call that ends it
 * by a short time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/handles.h"
#include "common/utilfunc.h"
#include "support/testutil.h"

using testutil::CTempDir;

namespace {

// A copy of the helper program (see helper/testhelper.cpp) under `name`.
std::wstring CopyHelper(const std::wstring& dir, const std::wstring& name) {
  std::wstring to = dir + name;
  // The helper must sit beside the test module. A copy under its own name and folder lets each
  // test find its process by that exact path.
  CopyFileW((testutil::ModuleDir() + L"tarrow_testhelper.exe").c_str(), to.c_str(), FALSE);
  return to;
}

// The helper's record of its start; waits for it to be written.
std::string Record(const std::wstring& exe) {
  std::string s;
  // 400 tries of 50 ms allow about 20 seconds. The record counts only once "cwd=" is present,
  // because a read between the file's creation and its write sees it empty.
  for (int i = 0; i < 400; ++i) {
    if (testutil::ReadFile(exe + L".txt", &s) && s.find("cwd=") != std::string::npos) return s;
    Sleep(50);
  }
  return std::string();
}

std::string Field(const std::string& record, const std::string& key) {
  // An absent key yields "<missing>", so it never matches an expected empty value. A value runs to
  // the next newline, or to the end of the record if no newline follows.
  size_t pos = record.find(key + "=");
  if (pos == std::string::npos) return "<missing>";
  pos += key.size() + 1;
  return record.substr(pos, record.find('\n', pos) - pos);
}

std::string Utf8(const std::wstring& w) {
  // Three bytes per UTF-16 unit plus one cover any UTF-8 output. The -1 length also converts the
  // terminating null, which n counts, hence the n - 1.
  std::string out(w.size() * 3 + 1, '\0');
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &out[0], static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(n > 0 ? n - 1 : 0);
  return out;
}

std::wstring Upper(std::wstring s) {
  std::transform(s.begin(), s.end(), s.begin(), towupper);
  return s;
}

bool GoneWithin10s(const std::wstring& exe) {
  // 200 polls of 50 ms give about 10 seconds.
  for (int i = 0; i < 200; ++i) {
    if (!UtilFunc::IsPathFileRunning(exe)) return true;
    Sleep(50);
  }
  return false;
}

std::wstring CurrentFolder() {
  wchar_t buf[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, buf);
  return buf;
}

}  // namespace

TEST(RunProcess, CommandLineShowStateAndExitCode) {
  CTempDir dir;
  std::wstring exe = CopyHelper(dir.path(), L"run helper.exe");
  struct Case {
    int show;
    const wchar_t* params;
    const char* showState;
  } cases[] = {
      {1, L"--exit=7 \"C:\\a b\"", "10"},  // SW_SHOWDEFAULT
      {0, L"--exit=7", "0"},               // SW_HIDE
      {0, L"", "0"},
  };
  // The earlier record is deleted first, so Record cannot return the previous case's text. A 60 s
  // wait lets RunProcess fill in the exit code.
  for (const Case& c : cases) {
    DeleteFileW((exe + L".txt").c_str());
    DWORD code = 12345;
    ASSERT_EQ(UtilFunc::RunProcess(exe, c.params, &code, c.show, 60000), 1);
    std::string rec = Record(exe);
    // The helper sees the quoted path, a space and the parameters, so even an empty parameter list
    // leaves a trailing space.
    EXPECT_EQ(Field(rec, "cmd"), Utf8(L"\"" + exe + L"\" " + c.params));
    EXPECT_EQ(Field(rec, "show"), c.showState);
    EXPECT_EQ(Field(rec, "cwd"), Utf8(CurrentFolder()));
    // Only the cases with "--exit=7" have non-empty parameters; the helper exits 0 when no --exit
    // is given.
    EXPECT_EQ(code, *c.params ? 7u : 0u);
  }
}

TEST(RunProcess, MissingProgramIsNotStarted) {
  CTempDir dir;
  DWORD code = 12345;
  size_t before = testutil::LogSize();
  // A missing program makes RunProcess return 0, leave the exit code untouched and log
  // CreateProcess error 2.
  EXPECT_EQ(UtilFunc::RunProcess(dir / L"missing.exe", L"", &code, 0, 1000), 0);
  EXPECT_EQ(code, 12345u);
  std::string log = testutil::LogTail(before);
  EXPECT_NE(log.find("CreateProcess失败,last error:2 "), std::string::npos) << log;
}

// One long-running helper: the bounded wait leaves it running, the running
// checks find it by path and by name, termination ends it.
TEST(Processes, BoundedWaitRunningChecksAndTermination) {
  CTempDir dir;
  std::wstring exe = CopyHelper(dir.path(), L"TarrowSleeper.exe");
  CreateDirectoryW((dir / L"other").c_str(), nullptr);
  std::wstring twin = CopyHelper(dir / L"other\\", L"TarrowSleeper.exe");

  DWORD code = 12345;
  // The 200 ms wait ends long before the helper's 60 s sleep. RunProcess still reports a start
  // with 1 but leaves the exit code untouched.
  ASSERT_EQ(UtilFunc::RunProcess(exe, L"--sleep=60000 --exit=3", &code, 0, 200), 1);
  EXPECT_EQ(code, 12345u);
  ASSERT_FALSE(Record(exe).empty());

  EXPECT_EQ(UtilFunc::IsPathFileRunning(exe), 1);
  EXPECT_EQ(UtilFunc::IsPathFileRunning(Upper(exe)), 1);
  // The twin has the same file name in another folder. The path check therefore tells processes
  // apart by full path, ignoring case, while IsExeRunning matches the file name with its
  // extension, also ignoring case.
  EXPECT_EQ(UtilFunc::IsPathFileRunning(twin), 0);
  EXPECT_EQ(UtilFunc::IsPathFileRunning(L""), 0);
  EXPECT_EQ(UtilFunc::IsExeRunning(L"tarrowsleeper.EXE"), 1);
  EXPECT_EQ(UtilFunc::IsExeRunning(L"TarrowSleeper"), 0);

  // Ending processes by the twin's path must not touch the process started from the other folder.
  UtilFunc::TerminatePathFileProcesses(twin);
  EXPECT_EQ(UtilFunc::IsPathFileRunning(exe), 1);
  UtilFunc::TerminatePathFileProcesses(Upper(exe));
  EXPECT_TRUE(GoneWithin10s(exe));
  EXPECT_EQ(UtilFunc::IsExeRunning(L"TarrowSleeper.exe"), 0);
}

TEST(RunProcess, NoWaitReturnsWhileTheProgramRuns) {
  CTempDir dir;
  std::wstring exe = CopyHelper(dir.path(), L"nowait.exe");
  DWORD code = 12345;
  // A wait of 0 returns right after the start, with the exit code left as it was.
  ASSERT_EQ(UtilFunc::RunProcess(exe, L"--sleep=60000", &code, 0, 0), 1);
  EXPECT_EQ(code, 12345u);
  ASSERT_FALSE(Record(exe).empty());
  EXPECT_EQ(UtilFunc::IsPathFileRunning(exe), 1);
  UtilFunc::TerminatePathFileProcesses(exe);
  EXPECT_TRUE(GoneWithin10s(exe));
}

TEST(EnableDebugPrivilege, ResultMatchesTheToken) {
  int result = UtilFunc::EnableDebugPrivilege();
  LUID luid;
  ASSERT_TRUE(LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &luid));
  UtilFunc::CHandle token;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive()));
  PRIVILEGE_SET set = {};
  set.PrivilegeCount = 1;
  set.Control = PRIVILEGE_SET_ALL_NECESSARY;
  set.Privilege[0].Luid = luid;
  BOOL enabled = FALSE;
  ASSERT_TRUE(PrivilegeCheck(token.get(), &set, &enabled));
  // The privilege need not be granted; the return value must only agree with what the token
  // reports.
  EXPECT_EQ(result != 0, enabled != FALSE);
}

// Wine has no integrity levels, so only the start in the given folder can be
// seen here, not the lowered label.
TEST(LaunchUnelevated, StartsInTheWorkingFolder) {
  CTempDir dir;
  std::wstring exe = CopyHelper(dir.path(), L"launched.exe");
  std::wstring work = dir / L"work";
  CreateDirectoryW(work.c_str(), nullptr);
  // A non-zero result means the program was started; the record then shows it ran in the given
  // folder.
  ASSERT_NE(UtilFunc::LaunchUnelevated(exe, work), 0);
  std::string rec = Record(exe);
  EXPECT_EQ(Field(rec, "cwd"), Utf8(work));
  EXPECT_TRUE(GoneWithin10s(exe));
}
