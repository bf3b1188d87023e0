// A program that is its own installer stub: packaged by mkpackage, it finds
// the package behind its own image, checks it and extracts it, then compares
// the result with the tree it was packed from. Exit code 0 on success.
#include <windows.h>

#include <cstdio>

#include "common/log.h"
#include "libinstall/packageextract.h"
#include "payloadfixture.h"
#include "support/testutil.h"

namespace {

class CSizeRecorder : public IPackageExtractProgressCallBack {
 public:
  void OnExtractProgress(int, uint32_t, uint32_t) override { ++reports; }
  void OnPackageSize(uint32_t total) override { size = total; }
  int reports = 0;
  uint32_t size = 0;
};

int Check(bool preload) {
  testutil::CTempDir dir;
  CSizeRecorder rec;
  HRESULT hr;
  {
    CPackageExtract extract;  // no image path: the running program itself
    if (preload) extract.StartPreload(&rec);
    hr = extract.ExtractTo(dir.path() + L"stage\\");
  }
  if (hr != S_OK) {
    std::printf("extraction failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    return 1;
  }
  if (payloadtest::ReadTree(dir.path()) != payloadtest::ExpectedGoodTree(L"stage\\")) {
    std::printf("extracted tree differs from the packed tree\n");
    return 1;
  }
  if (preload && (rec.size == 0 || rec.reports == 0)) {
    std::printf("no size or progress reported\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main() {
  UtilFunc::InitLogging();
  el::Loggers::reconfigureAllLoggers(el::ConfigurationType::ToStandardOutput, "false");
  const int failures = Check(true) + Check(false);
  std::printf(failures ? "FAILED\n" : "OK\n");
  return failures;
}
