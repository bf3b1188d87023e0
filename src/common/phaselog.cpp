/*
 * Appends timed phase marks to the file named by TARROW_PHASE_LOG. The path is read once and
 * cached. Each mark measures milliseconds since process creation, then opens the file, appends one
 * line and closes it again.
 */
#include "common/phaselog.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "common/handles.h"

namespace UtilFunc {
namespace {

const std::wstring& PhaseLogPath() {
  // Read once per process. A value of MAX_PATH characters or more does not fit, and
  // GetEnvironmentVariableW then returns the size it needs, so n >= MAX_PATH turns marking off
  // just like an unset variable.
  static const std::wstring path = [] {
    wchar_t buf[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"TARROW_PHASE_LOG", buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
  }();
  return path;
}

double MsSinceCreation() {
  FILETIME created, exited, kernel, user, now;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& ft) {
    return static_cast<long long>((static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  };
  // FILETIME counts 100-ns units, so dividing by 10000 gives milliseconds: 15,000,000 ticks
  // between creation and now give 1500.0.
  return (ticks(now) - ticks(created)) / 10000.0;
}

}  // namespace

void MarkPhase(const char* name) {
  const std::wstring& path = PhaseLogPath();
  if (path.empty()) return;
  char line[128];
  const int n = std::snprintf(line, sizeof(line), "%s %.1f\n", name, MsSinceCreation());
  if (n <= 0) return;
  CHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (file) WriteFile(file.get(), line, static_cast<DWORD>(n), &written, nullptr);
}

}  // namespace UtilFunc
