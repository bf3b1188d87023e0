/*
 * Turns a run's result into its exit code and its log lines. RestartExitCode reads the optional
 * /RESTARTEXITCODE switch, and FinishRun uses that code in place of Success when files were left
 * for the next restart, then logs the result. LogUnknownSwitches reports each switch a program
 * does not list as known.
 */
#include "common/exitcodes.h"

#include <cwchar>

#include "common/commandline.h"
#include "common/log.h"

namespace {

// Codes with no case of their own, Failure included, fall to the generic failure text.
const char* ResultText(int code, bool leftForRestart) {
  switch (code) {
    case ExitCode::Success:
      return leftForRestart ? "成功,部分文件重启后处理" : "成功";
    case ExitCode::FileInUse:
      return "文件被占用";
    case ExitCode::BadFolder:
      return "安装目录无效";
    case ExitCode::DiskFull:
      return "磁盘空间不足";
    case ExitCode::Cancelled:
      return "用户取消";
    case ExitCode::AnotherSetup:
      return "另一个安装或卸载程序正在运行";
    case ExitCode::BaseMissing:
      return "缺少更新所需的版本";
    default:
      return "失败";
  }
}

}  // namespace

int RestartExitCode(const CCommandLine& commandLine) {
  if (!commandLine.Has(L"RESTARTEXITCODE")) return 0;
  // Written bare, the switch reads "1": no code was given.
  const std::wstring text = commandLine.Get(L"RESTARTEXITCODE");
  long value = 0;
  // At most five characters, so the loop cannot overflow `value`; "99999" then fails the range
  // check, as does "0", and a bare switch fails HasValue.
  bool digits = commandLine.HasValue(L"RESTARTEXITCODE") && !text.empty() && text.size() <= 5;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') {
      digits = false;
      break;
    }
    value = value * 10 + (c - L'0');
  }
  if (!digits || value < 1 || value > 65535) {
    TLOG_ERROR << "忽略无效的RESTARTEXITCODE:" << UtilFunc::LogText(text);
    return 0;
  }
  return static_cast<int>(value);
}

int FinishRun(int code, bool leftForRestart, int restartCode) {
  // Example: Success, files left, restartCode 3010 gives exit 3010, while the logged text still
  // names Success; a failure keeps its own code even with files left.
  const int exitCode = code == ExitCode::Success && leftForRestart && restartCode ? restartCode : code;
  const std::string line =
      std::string("运行结束,结果:") + ResultText(code, leftForRestart) + ",退出码:" + std::to_string(exitCode);
  // A user's cancel is no error.
  if (code == ExitCode::Success || code == ExitCode::Cancelled)
    TLOG_INFO << line;
  else
    TLOG_ERROR << line;
  return exitCode;
}

void LogUnknownSwitches(const CCommandLine& commandLine, const wchar_t* const* known) {
  for (const auto& entry : commandLine.Switches()) {
    bool found = false;
    // `known` must end with a null pointer; the match is case-sensitive, so "log" is reported
    // unless listed as such.
    for (const wchar_t* const* k = known; *k && !found; ++k) found = entry.first == *k;
    if (!found) TLOG_INFO << "忽略未知的命令行参数:" << UtilFunc::LogText(entry.first);
  }
}
