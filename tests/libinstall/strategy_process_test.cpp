/*
 * Tests CSetupStrategyForProcess by copying a helper program under several names into a temporary
 * install folder, loading process items from XML with LoadKind, and running them. The helper
 * writes its command line, show state and working folder to "<exe>.txt", and Field reads these
 * back as key=value lines. The first test checks command lines, show values and waits that end in
 * turn. The second checks that a bounded wait, or no wait, leaves the program running, then ends
 * the programs itself.
 */
#include <gtest/gtest.h>

#include "common/utilfunc.h"
#include "common/xmlfile.h"
#include "libinstall/installstrategyprocess.h"
#include "strategy_testutil.h"
#include "support/testutil.h"

using strategytest::CMacroScope;
using strategytest::LoadKind;
using testutil::CTempDir;

namespace {

// The helper of the common tests records its command line, show state and
// folder in "<exe>.txt" (tests/common/helper/testhelper.cpp).
std::wstring CopyHelper(const std::wstring& to) {
  // FALSE lets the copy replace an existing file of that name.
  CopyFileW((testutil::ModuleDir() + L"tarrow_testhelper.exe").c_str(), to.c_str(), FALSE);
  return to;
}

std::string Field(const std::wstring& exe, const std::string& key) {
  std::string rec;
  // No record file means the program never started, which is how a skipped item shows.
  if (!testutil::ReadFile(exe + L".txt", &rec)) return "<not started>";
  size_t pos = rec.find(key + "=");
  if (pos == std::string::npos) return "<missing>";
  pos += key.size() + 1;
  // If no newline follows, find gives npos and substr takes the rest of the record.
  return rec.substr(pos, rec.find('\n', pos) - pos);
}

bool GoneWithin10s(const std::wstring& exe) {
  // Polls every 50 ms, at most 200 times, so 10 s in all.
  for (int i = 0; i < 200 && UtilFunc::IsPathFileRunning(exe); ++i) Sleep(50);
  return !UtilFunc::IsPathFileRunning(exe);
}

}  // namespace

TEST(ProcessStrategy, RunsItemsInOrderWithTheirCommandLines) {
  CTempDir dir;
  CMacroScope macros(dir.path() + L"root", L"1.02.03");
  CreateDirectoryW((dir / L"root").c_str(), nullptr);
  const std::wstring a = CopyHelper(dir / L"root\\a.exe");
  const std::wstring b = CopyHelper(dir / L"root\\b.exe");
  const std::wstring c = CopyHelper(dir / L"root\\c.exe");
  // Waits that end early, an endless wait (-1) on a short program, a missing
  // program in between: every item runs, each after the one before ended.
  CSetupStrategyForProcess proc;
  LoadKind(proc,
           u8"<process>"
           "<item path=\"$INSTDIR\\missing.exe\" wait=\"60000\"/>"
           "<item path=\"$INSTDIR\\a.exe\" param=\"--exit=1 '$INSTDIR\\x y' '$VERSION'\""
           " wait=\"60000\" show=\"1\"/>"
           "<item path=\"$INSTDIR\\b.exe\" wait=\"-1\" show=\"0\"/>"
           "<item path=\"$INSTDIR\\c.exe\" param=\"\" wait=\"60000\" show=\"\"/>"
           "</process>");
  proc.Install();

  const std::wstring root = dir.path() + L"root";
  // The expected command line is the program path in double quotes, a space, then the param with
  // its single quotes turned into double quotes around the expanded text.
  EXPECT_EQ(Field(a, "cmd"), UtilFunc::WideToUtf8(L"\"" + a + L"\" --exit=1 \"" + root + L"\\x y\" \"1.02.03\""));
  // show="1" and an empty show both record 10, while show="0" records 0.
  EXPECT_EQ(Field(a, "show"), "10");
  // An absent or empty param still leaves the space after the quoted path.
  EXPECT_EQ(Field(b, "cmd"), UtilFunc::WideToUtf8(L"\"" + b + L"\" "));
  EXPECT_EQ(Field(b, "show"), "0");
  EXPECT_EQ(Field(c, "cmd"), UtilFunc::WideToUtf8(L"\"" + c + L"\" "));
  EXPECT_EQ(Field(c, "show"), "10");
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  // The program runs in the test process's current folder, not in the install folder.
  EXPECT_EQ(Field(c, "cwd"), UtilFunc::WideToUtf8(cwd));
  // All waited for: none is still running.
  EXPECT_EQ(UtilFunc::IsExeRunning(L"a.exe") + UtilFunc::IsExeRunning(L"b.exe") + UtilFunc::IsExeRunning(L"c.exe"), 0);
}

TEST(ProcessStrategy, WaitIsBoundedAndNoWaitGoesOn) {
  CTempDir dir;
  CMacroScope macros(dir.path() + L"root", L"");
  CreateDirectoryW((dir / L"root").c_str(), nullptr);
  const std::wstring bounded = CopyHelper(dir / L"root\\bounded.exe");
  const std::wstring nowait = CopyHelper(dir / L"root\\nowait.exe");
  CSetupStrategyForProcess proc;
  LoadKind(proc,
           "<process>"
           "<item path=\"$INSTDIR\\bounded.exe\" param=\"--sleep=60000\" wait=\"300\"/>"
           "<item path=\"$INSTDIR\\nowait.exe\" param=\"--sleep=60000\"/>"
           "</process>");
  // An item without a wait attribute gets a wait of 0.
  EXPECT_EQ(proc.Items().back().wait, 0u);
  // Uninstall also runs the items; the 300 ms wait ends long before the helper's 60 s sleep does.
  proc.Uninstall();
  // Both outlived the run and still run; the strategy ends nothing.
  EXPECT_EQ(UtilFunc::IsPathFileRunning(bounded), 1);
  EXPECT_EQ(UtilFunc::IsPathFileRunning(nowait), 1);
  // The strategy leaves both programs running, so the test ends them itself.
  UtilFunc::TerminatePathFileProcesses(bounded);
  UtilFunc::TerminatePathFileProcesses(nowait);
  EXPECT_TRUE(GoneWithin10s(bounded));
  EXPECT_TRUE(GoneWithin10s(nowait));
}
