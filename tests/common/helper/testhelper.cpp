// A stand-in for the programs the setup starts: it writes what it was given
// (command line, show state, working folder) to "<its own path>.txt", then
// sleeps and exits as its arguments say: --sleep=<ms> --exit=<code>.
// --lock=<name> first takes the setup programs' single-instance lock (exit 3
// when refused; the record says lock=1 or lock=0); --waitfor=<path> waits
// until that file exists before the sleep (a gate the tests open);
// --hold=<path> keeps that file open meanwhile, sharing reads only (the
// record says held=1 or held=0).
#include <windows.h>

#include <cstdlib>
#include <string>

#include "common/singleinstance.h"

namespace {

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &out[0], n, nullptr, nullptr);
  return out;
}

DWORD Option(const std::wstring& cmd, const wchar_t* name, DWORD fallback) {
  size_t pos = cmd.find(name);
  if (pos == std::wstring::npos) return fallback;
  return static_cast<DWORD>(_wtoi(cmd.c_str() + pos + wcslen(name)));
}

// A text option: up to the next blank.
std::wstring TextOption(const std::wstring& cmd, const wchar_t* name) {
  size_t pos = cmd.find(name);
  if (pos == std::wstring::npos) return std::wstring();
  pos += wcslen(name);
  return cmd.substr(pos, cmd.find(L' ', pos) - pos);
}

}  // namespace

int main() {
  std::wstring cmd = GetCommandLineW();
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  GetStartupInfoW(&si);
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);

  const std::wstring lockName = TextOption(cmd, L"--lock=");
  CSingleInstance lock(lockName);
  const bool refused = !lockName.empty() && !lock.Acquire();

  // Open before the record is written: a test waiting for the record finds
  // the file held.
  const std::wstring holdPath = TextOption(cmd, L"--hold=");
  HANDLE held = holdPath.empty() ? INVALID_HANDLE_VALUE
                                 : CreateFileW(holdPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                               FILE_ATTRIBUTE_NORMAL, nullptr);

  std::string rec = "cmd=" + Utf8(cmd) + "\n";
  if (!holdPath.empty()) rec += std::string("held=") + (held != INVALID_HANDLE_VALUE ? "1" : "0") + "\n";
  if (!lockName.empty()) rec += std::string("lock=") + (refused ? "0" : "1") + "\n";
  rec += "show=" + std::to_string((si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : -1) + "\n";
  rec += "cwd=" + Utf8(cwd) + "\n";
  std::wstring out = std::wstring(self) + L".txt";
  HANDLE h =
      CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    ::WriteFile(h, rec.data(), static_cast<DWORD>(rec.size()), &written, nullptr);
    CloseHandle(h);
  }
  if (refused) return 3;
  const std::wstring gate = TextOption(cmd, L"--waitfor=");
  // Two minutes at most: a test that never opens the gate must not hang here.
  for (int i = 0; !gate.empty() && i < 2400 && GetFileAttributesW(gate.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(50);
  Sleep(Option(cmd, L"--sleep=", 0));
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  return static_cast<int>(Option(cmd, L"--exit=", 0));
}
