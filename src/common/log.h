#pragma once
// The shared install log: all-users documents\TarrowData\installlog.log,
// appended to by both programs. Texts are GBK narrow strings.
#include <easylogging++.h>
#include <string>

namespace UtilFunc {

// Configures easylogging++ once per process: the default logger "trivial",
// the record formats and the file above. Safe to call more than once.
void InitLogging();

// Path of the log file (for tests and for messages to the user).
std::wstring LogFilePath();

// Wide text (paths) as the narrow text the log holds: the current ANSI code page.
std::string LogText(const std::wstring& text);

}  // namespace UtilFunc

// Every statement names the logger, so that the calling function and line are
// passed along as the library expects.
#define TLOG_INFO CLOG(INFO, "trivial")
#define TLOG_ERROR CLOG(ERROR, "trivial")
