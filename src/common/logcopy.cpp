/*
 * Mirrors the install log into an extra UTF-8 file when /LOG is given. LogCopyPath picks the file:
 * an explicit value, or a timestamped name in the temp folder. StartLogCopy opens that file and
 * installs the dispatch callback. From then on, each normal record is rebuilt, converted by
 * LogCopyLine from GBK to UTF-8 with CRLF endings, and written under copyLock.
 */
#include "common/logcopy.h"

#include <shlobj.h>

#include <cstdio>
#include <mutex>

#include "common/commandline.h"
#include "common/handles.h"
#include "common/log.h"
#include "common/textconv.h"

namespace {

// The program's narrow texts are compiled as GBK.
constexpr unsigned kLogCodePage = 936;

// Guards copyFile, because handle runs on whichever thread logs while StartLogCopy may replace the
// handle.
std::mutex copyLock;
UtilFunc::CHandle copyFile;

// The library makes its callbacks itself, so the file lives beside it.
class CLogCopyCallback : public el::LogDispatchCallback {
 protected:
  void handle(const el::LogDispatchData* data) override {
    // Only NormalLog dispatches are copied.
    if (data->dispatchAction() != el::base::DispatchAction::NormalLog) return;
    const el::LogMessage* message = data->logMessage();
    const std::string line = LogCopyLine(message->logger()->logBuilder()->build(message, true));
    std::lock_guard<std::mutex> guard(copyLock);
    DWORD written = 0;
    // Before StartLogCopy succeeds the handle is empty and records are not copied.
    if (copyFile) WriteFile(copyFile.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
};

}  // namespace

std::wstring DefaultLogCopyPath(const wchar_t* program, const SYSTEMTIME& now) {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  // A failed or overlong temp path leaves the name relative to the current directory.
  std::wstring folder = n && n <= MAX_PATH ? std::wstring(temp, n) : std::wstring();
  wchar_t name[96];
  swprintf(name, 96, L"Tarrow-%ls-%04u%02u%02u-%02u%02u%02u.log", program, now.wYear, now.wMonth, now.wDay, now.wHour,
           now.wMinute, now.wSecond);
  return folder + name;
}

std::wstring LogCopyPath(const CCommandLine& commandLine, const wchar_t* program) {
  if (!commandLine.Has(L"LOG")) return std::wstring();
  const std::wstring value = commandLine.Get(L"LOG");
  // Bare "/LOG" and "/LOG=" both fall to the default path.
  if (commandLine.HasValue(L"LOG") && !value.empty()) return value;
  SYSTEMTIME now;
  GetLocalTime(&now);
  return DefaultLogCopyPath(program, now);
}

std::string LogCopyLine(const std::string& gbkLine) {
  std::string line = UtilFunc::WideToUtf8(UtilFunc::CodePageToWide(gbkLine, kLogCodePage));
  // One line ending for the whole file, whatever the library wrote.
  if (!line.empty() && line.back() == '\n' && (line.size() < 2 || line[line.size() - 2] != '\r'))
    line.insert(line.size() - 1, 1, '\r');
  return line;
}

bool StartLogCopy(const std::wstring& path) {
  std::wstring full = path;
  wchar_t buf[MAX_PATH * 2];
  const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, buf, nullptr);
  // On failure the path is used as given.
  if (n && n < MAX_PATH * 2) full.assign(buf, n);
  const size_t slash = full.find_last_of(L'\\');
  // slash > 2 skips the drive root itself, as in "C:\x.log".
  if (slash != std::wstring::npos && slash > 2) SHCreateDirectoryExW(nullptr, full.substr(0, slash).c_str(), nullptr);
  // CREATE_ALWAYS truncates an existing copy; others may read it while it is open.
  UtilFunc::CHandle file(CreateFileW(full.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    TLOG_ERROR << "无法写入日志文件:" << UtilFunc::LogText(full) << ",错误码:" << GetLastError();
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(copyLock);
    copyFile = std::move(file);
  }
  // Installed after the handle is stored, so the next line is the first one copied.
  el::Helpers::installLogDispatchCallback<CLogCopyCallback>("TarrowLogCopy");
  TLOG_INFO << "日志副本:" << UtilFunc::LogText(full);
  return true;
}
