/*
 * Checks how a run ends. This covers the code a /RESTARTEXITCODE switch yields, the exit code
 * FinishRun chooses and logs, which switches are logged as unknown, and where the log copy goes
 * and how its lines are written.
 */
#include <gtest/gtest.h>

#include "common/commandline.h"
#include "common/exitcodes.h"
#include "common/log.h"
#include "common/logcopy.h"
#include "support/testutil.h"

namespace {

TEST(RunEnd, RestartExitCodeTakesOnlyANumberFrom1To65535) {
  struct {
    const wchar_t* line;
    int code;
  } cases[] = {
      {L"/S", 0},
      {L"/RESTARTEXITCODE=3010", 3010},
      {L"/RESTARTEXITCODE=1", 1},
      {L"/RESTARTEXITCODE=65535", 65535},
      {L"/RESTARTEXITCODE=65536", 0},
      {L"/RESTARTEXITCODE=0", 0},
      {L"/RESTARTEXITCODE=-5", 0},
      {L"/RESTARTEXITCODE=30x", 0},
      {L"/RESTARTEXITCODE=", 0},
      {L"/RESTARTEXITCODE", 0},  // bare: no number was given
      {L"/RESTARTEXITCODE=99999999999", 0},
  };
  // Only a plain decimal from 1 to 65535 is taken. Zero, a sign, trailing letters, an empty value,
  // a bare switch and a number too large all give 0.
  for (const auto& c : cases) {
    CCommandLine cl;
    cl.Parse(c.line);
    EXPECT_EQ(RestartExitCode(cl), c.code) << testing::PrintToString(std::wstring(c.line));
  }
}

TEST(RunEnd, OnlyASuccessWithFilesLeftTakesTheRestartCode) {
  struct {
    int code;
    bool left;
    int restart;
    int exit;
  } cases[] = {
      {ExitCode::Success, true, 3010, 3010}, {ExitCode::Success, false, 3010, 0},     {ExitCode::Success, true, 0, 0},
      {ExitCode::Failure, true, 3010, 1},    {ExitCode::Cancelled, true, 3010, 1602},
  };
  // The restart code replaces the result only for a success with files left and a non-zero restart
  // code. A failure gives 1 and a cancellation 1602 whatever the restart code is, and each
  // result's number appears in the log after the "退出码:" label.
  for (const auto& c : cases) {
    const size_t before = testutil::LogSize();
    EXPECT_EQ(FinishRun(c.code, c.left, c.restart), c.exit);
    // The run's last line names the code it ends with.
    const std::string tail = testutil::LogTail(before);
    EXPECT_NE(tail.find(std::string("退出码:") + std::to_string(c.exit)), std::string::npos) << tail;
  }
}

TEST(RunEnd, UnknownSwitchesAreLoggedAndKnownOnesNot) {
  CCommandLine cl;
  // Known names are given without the slash, and the list ends with null. Each unknown switch
  // becomes its own log line ending in ":" and its name, so /Q and /silent are logged while /S and
  // /D are not.
  cl.Parse(L"/S /Q /D=C:\\x /silent");
  static const wchar_t* const known[] = {L"S", L"D", nullptr};
  const size_t before = testutil::LogSize();
  LogUnknownSwitches(cl, known);
  const std::string tail = testutil::LogTail(before);
  EXPECT_NE(tail.find(":Q\r\n"), std::string::npos) << tail;
  EXPECT_NE(tail.find(":silent\r\n"), std::string::npos) << tail;
  EXPECT_EQ(tail.find(":S\r\n"), std::string::npos) << tail;
  EXPECT_EQ(tail.find(":D\r\n"), std::string::npos) << tail;
}

TEST(LogCopy, PathFromTheSwitch) {
  SYSTEMTIME t = {};
  t.wYear = 2026, t.wMonth = 3, t.wDay = 4, t.wHour = 5, t.wMinute = 6, t.wSecond = 7;
  // The default file name is "Tarrow-", the given name, "-", the date digits, "-" and the time
  // digits, with every field zero-padded, so the seconds value 7 becomes "07".
  const std::wstring def = DefaultLogCopyPath(L"Setup", t);
  EXPECT_EQ(def.substr(def.find_last_of(L'\\') + 1), L"Tarrow-Setup-20260304-050607.log");

  struct {
    const wchar_t* line;
    const wchar_t* path;  // null: the default place
  } cases[] = {
      {L"/LOG=C:\\logs\\a.log", L"C:\\logs\\a.log"},
      {L"/LOG=\"C:\\my logs\\a.log\"", L"C:\\my logs\\a.log"},
      {L"/LOG", nullptr},
      {L"/LOG=", nullptr},
      {L"/S", L""},
  };
  // A quoted path loses its quotes. A bare or empty /LOG falls back to the default place, and a
  // line without /LOG gives an empty path.
  for (const auto& c : cases) {
    CCommandLine cl;
    cl.Parse(c.line);
    const std::wstring path = LogCopyPath(cl, L"Setup");
    if (c.path) {
      EXPECT_EQ(path, c.path);
    } else {
      EXPECT_NE(path.find(L"\\Tarrow-Setup-"), std::wstring::npos) << testing::PrintToString(path);
    }
  }
}

TEST(LogCopy, LinesAsUtf8WithOneLineEnding) {
  // Each line is converted to UTF-8 and ends with exactly one "\r\n": a bare "\n" is widened and
  // an existing "\r\n" is kept as it is.
  EXPECT_EQ(LogCopyLine("\xbf\xaa\xca\xbc\n"), "\xe5\xbc\x80\xe5\xa7\x8b\r\n");  // 开始
  EXPECT_EQ(LogCopyLine("a\r\n"), "a\r\n");
}

TEST(LogCopy, ReplacesTheFileAndCreatesItsFolder) {
  testutil::CTempDir dir;
  const std::wstring path = dir / L"new\\deeper\\run.log";
  ASSERT_TRUE(testutil::WriteFileMkdirs(path, "old content that goes\r\n"));
  // StartLogCopy creates the missing folders and replaces the earlier content. Records logged
  // afterwards appear in the copy as UTF-8.
  ASSERT_TRUE(StartLogCopy(path));
  TLOG_INFO << "开始安装";
  std::string bytes;
  ASSERT_TRUE(testutil::ReadFile(path, &bytes));
  EXPECT_EQ(bytes.find("old content"), std::string::npos);
  EXPECT_NE(bytes.find("\xe5\xbc\x80\xe5\xa7\x8b\xe5\xae\x89\xe8\xa3\x85\r\n"), std::string::npos) << bytes;

  // A path that cannot be written is one line in the shared log.
  const size_t before = testutil::LogSize();
  ASSERT_TRUE(testutil::WriteFile(dir / L"afile", "x"));
  // "afile" is a file, so no folder can be made under it. StartLogCopy returns false and the
  // shared log line names the path.
  EXPECT_FALSE(StartLogCopy(dir / L"afile\\run.log"));
  EXPECT_NE(testutil::LogTail(before).find("afile"), std::string::npos);
}

}  // namespace
