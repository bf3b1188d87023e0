// Times one extraction of a packaged installer with CPackageExtract and
// reports the process's peak working set.
//   extractbench.exe INSTALLER OUTFOLDER preload|direct
#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "common/log.h"
#include "libinstall/packageextract.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Notes when the write-out begins and when the last item was buffered; the
// two overlap, so they come from different threads.
class CWatch : public IPackageExtractProgressCallBack {
 public:
  void OnExtractProgress(int type, uint32_t total, uint32_t) override {
    items = total;
    if (type == 1) {
      lastBuffered = Clock::now();
    } else if (!writing) {
      writing = true;
      writeStart = Clock::now();
    }
  }
  void OnPackageSize(uint32_t total) override { size = total; }
  std::atomic<bool> writing{false};
  Clock::time_point writeStart;
  Clock::time_point lastBuffered;
  std::atomic<uint32_t> items{0};
  uint32_t size = 0;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: extractbench INSTALLER OUTFOLDER preload|direct\n");
    return 2;
  }
  UtilFunc::InitLogging();
  el::Loggers::reconfigureAllLoggers(el::ConfigurationType::ToStandardOutput, "false");
  const bool preload = std::wstring(argv[3]) == L"preload";
  CWatch watch;
  const auto start = Clock::now();
  HRESULT hr;
  {
    CPackageExtract extract;
    extract.SetImagePath(argv[1]);
    if (preload) extract.StartPreload(&watch);
    hr = extract.ExtractTo(argv[2]);
  }
  const auto end = Clock::now();
  PROCESS_MEMORY_COUNTERS pmc = {};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  std::printf("mode=%s hr=0x%08lX total_ms=%.0f", preload ? "preload" : "direct", static_cast<unsigned long>(hr),
              Ms(start, end));
  if (preload && watch.writing)
    std::printf(" first_write_ms=%.0f last_buffered_ms=%.0f", Ms(start, watch.writeStart),
                Ms(start, watch.lastBuffered));
  std::printf(" peak_working_set_mb=%.1f\n", pmc.PeakWorkingSetSize / 1048576.0);
  return hr == S_OK ? 0 : 1;
}
