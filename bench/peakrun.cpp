// Runs a program, waits for it and prints its wall time, exit code and peak
// working set (GetProcessMemoryInfo on the child; asked while it runs too,
// since Wine may know nothing of a process that has ended).
//   peakrun.exe PROGRAM [ARGS...]
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: peakrun PROGRAM [ARGS...]\n");
    return 2;
  }
  std::wstring cmd;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) cmd += L' ';
    const std::wstring arg = argv[i];
    cmd += arg.find(L' ') == std::wstring::npos ? arg : L"\"" + arg + L"\"";
  }
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  const auto start = std::chrono::steady_clock::now();
  if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "CreateProcess failed: %lu\n", GetLastError());
    return 2;
  }
  SIZE_T peak = 0;
  auto sample = [&] {
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    if (GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc) && pmc.PeakWorkingSetSize > peak)
      peak = pmc.PeakWorkingSetSize;
  };
  while (WaitForSingleObject(pi.hProcess, 100) == WAIT_TIMEOUT) sample();
  const auto end = std::chrono::steady_clock::now();
  sample();
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  std::printf("wall_ms=%.0f exit=%lu peak_working_set_mb=%.1f\n",
              std::chrono::duration<double, std::milli>(end - start).count(), static_cast<unsigned long>(code),
              peak / 1048576.0);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 0;
}
