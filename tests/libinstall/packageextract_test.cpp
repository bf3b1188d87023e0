#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "libinstall/packageextract.h"
#include "payloadfixture.h"
#include "support/testutil.h"

namespace {

using payloadtest::ExpectedGoodTree;
using payloadtest::FilesOf;
using payloadtest::Fixture;
using payloadtest::ReadTree;
using payloadtest::Tree;

const wchar_t kStage[] = L"stage\\";

struct Progress {
  int type;
  uint32_t total;
  uint32_t index;
};

class CRecorder : public IPackageExtractProgressCallBack {
 public:
  void OnExtractProgress(int type, uint32_t total, uint32_t index) override {
    calls.push_back({type, total, index});
  }
  void OnPackageSize(uint32_t total) override {
    ++sizeReports;
    size = total;
  }
  std::vector<Progress> calls;
  int sizeReports = 0;
  uint32_t size = 0;
};

// One extraction of `image` into <root>\inst\stage\ with or without preload.
struct RunResult {
  HRESULT hr;
  Tree tree;  // everything below the temp root, "inst\" included
};

RunResult Extract(const std::wstring& image, bool preload, IPackageExtractProgressCallBack* cb = nullptr) {
  testutil::CTempDir dir;
  HRESULT hr;
  {
    CPackageExtract extract;
    extract.SetImagePath(image);
    if (preload) extract.StartPreload(cb);
    hr = extract.ExtractTo(dir.path() + L"inst\\stage");
  }
  return {hr, ReadTree(dir.path())};
}

Tree InInst(const Tree& tree) {
  Tree out{{L"inst\\", std::string()}};
  for (const auto& e : tree) out[L"inst\\" + e.first] = e.second;
  return out;
}

struct ArchiveCase {
  const wchar_t* image;
  HRESULT hr;  // S_OK, or the failure expected
};

TEST(PackageExtract, GoodPackageGivesTheSameTreeInBothModes) {
  const Tree expected = InInst(ExpectedGoodTree(kStage));
  for (bool preload : {true, false}) {
    RunResult run = Extract(Fixture(L"good.exe"), preload);
    EXPECT_EQ(S_OK, run.hr) << preload;
    EXPECT_EQ(expected, run.tree) << "preload " << preload;
  }
  // The zero-length item and the non-ANSI names are part of that tree.
  EXPECT_EQ(1u, expected.count(L"inst\\stage\\empty.dat"));
  EXPECT_EQ(1u, expected.count(L"inst\\stage\\\x6587\x6863\\\x8bf4\x660e.txt"));
  EXPECT_EQ(1u, expected.count(L"inst\\Uninstall.exe"));
}

TEST(PackageExtract, BadPackagesFailAlikeInBothModes) {
  const ArchiveCase cases[] = {
      {L"stub.exe", HRESULT_FROM_WIN32(ERROR_BAD_FORMAT)},  // no package at all
      {L"empty.exe", E_FAIL},
      {L"truncated.exe", E_FAIL},
      {L"flipped.exe", HRESULT_FROM_WIN32(ERROR_CRC)},
      {L"lzma2.exe", E_NOTIMPL},
  };
  const Tree good = FilesOf(InInst(ExpectedGoodTree(kStage)));
  for (const auto& c : cases) {
    const size_t logStart = testutil::LogSize();
    RunResult memory = Extract(Fixture(c.image), true);
    RunResult direct = Extract(Fixture(c.image), false);
    EXPECT_EQ(c.hr, memory.hr) << testing::PrintToString(c.image);
    EXPECT_EQ(c.hr, direct.hr) << testing::PrintToString(c.image);
    EXPECT_EQ(memory.tree, direct.tree) << testing::PrintToString(c.image);
    EXPECT_NE(std::string::npos, testutil::LogTail(logStart).find("ERROR"))
        << testing::PrintToString(c.image);
    // Whatever was written is whole: each file is the source's file.
    for (const auto& file : FilesOf(direct.tree)) {
      ASSERT_EQ(1u, good.count(file.first)) << testing::PrintToString(file.first);
      EXPECT_EQ(good.at(file.first), file.second) << testing::PrintToString(file.first);
    }
  }
  // The damaged block costs its own item only; LZMA2 leaves just the empty item.
  RunResult flipped = Extract(Fixture(L"flipped.exe"), false);
  EXPECT_EQ(good.size() - 1, FilesOf(flipped.tree).size());
  EXPECT_EQ(0u, FilesOf(flipped.tree).count(L"inst\\stage\\bin\\random.bin"));
  RunResult lzma2 = Extract(Fixture(L"lzma2.exe"), true);
  EXPECT_EQ((Tree{{L"inst\\stage\\empty.dat", std::string()}}), FilesOf(lzma2.tree));
}

TEST(PackageExtract, NamesLeavingTheRootFailBeforeAnythingIsWritten) {
  std::string count;
  ASSERT_TRUE(testutil::ReadFile(Fixture(L"escape-count.txt"), &count));
  const int n = std::stoi(count);
  ASSERT_GT(n, 0);
  for (int i = 1; i <= n; ++i) {
    const std::wstring image = Fixture(L"escape" + std::to_wstring(i) + L".exe");
    for (bool preload : {true, false}) {
      RunResult run = Extract(image, preload);
      EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_NAME), run.hr) << i << " preload " << preload;
      EXPECT_TRUE(FilesOf(run.tree).empty()) << i << " preload " << preload;
    }
  }
}

TEST(PackageExtract, ProgressCoversEachItemOncePerPhase) {
  const Tree files = FilesOf(ExpectedGoodTree(kStage));
  uint32_t unpacked = 0;
  for (const auto& f : files) unpacked += static_cast<uint32_t>(f.second.size());
  const uint32_t n = static_cast<uint32_t>(files.size());

  CRecorder rec;
  ASSERT_EQ(S_OK, Extract(Fixture(L"good.exe"), true, &rec).hr);
  EXPECT_EQ(1, rec.sizeReports);
  EXPECT_EQ(unpacked, rec.size);
  ASSERT_EQ(2 * n, rec.calls.size());
  for (uint32_t i = 0; i < n; ++i) {
    EXPECT_EQ(ExtractTypeBuffered, rec.calls[i].type);
    EXPECT_EQ(i, rec.calls[i].index);
    EXPECT_EQ(n, rec.calls[i].total);
    EXPECT_EQ(ExtractTypeWritten, rec.calls[n + i].type);
    EXPECT_EQ(i, rec.calls[n + i].index);
    EXPECT_EQ(n, rec.calls[n + i].total);
  }
}

TEST(PackageExtract, OutOfMemoryOnPreloadFallsBackToDirectExtraction) {
  testutil::CTempDir dir;
  const size_t logStart = testutil::LogSize();
  HRESULT hr;
  {
    CPackageExtract extract;
    extract.SetImagePath(Fixture(L"good.exe"));
    extract.SetPreloadLimit(1024);
    extract.StartPreload(nullptr);
    hr = extract.ExtractTo(dir.path() + L"inst\\stage\\");
  }
  EXPECT_EQ(S_OK, hr);
  EXPECT_EQ(InInst(ExpectedGoodTree(kStage)), ReadTree(dir.path()));
  EXPECT_NE(std::string::npos, testutil::LogTail(logStart).find("预解压内存不足"));
}

TEST(PackageExtract, FailedWriteIsReportedAndTheRestWritten) {
  Tree trees[2];
  HRESULT results[2];
  for (int preload = 0; preload < 2; ++preload) {
    testutil::CTempDir dir;
    // A folder where a file must go: the file cannot be created.
    ASSERT_TRUE(testutil::WriteFileMkdirs(dir.path() + L"inst\\stage\\readme.txt\\x", "x"));
    CPackageExtract extract;
    extract.SetImagePath(Fixture(L"good.exe"));
    if (preload) extract.StartPreload(nullptr);
    results[preload] = extract.ExtractTo(dir.path() + L"inst\\stage\\");
    trees[preload] = ReadTree(dir.path());
  }
  EXPECT_TRUE(FAILED(results[0]));
  EXPECT_TRUE(FAILED(results[1]));
  EXPECT_EQ(trees[0], trees[1]);
  Tree expected = InInst(ExpectedGoodTree(kStage));
  expected.erase(L"inst\\stage\\readme.txt");
  expected[L"inst\\stage\\readme.txt\\"] = std::string();
  expected[L"inst\\stage\\readme.txt\\x"] = "x";
  EXPECT_EQ(expected, trees[1]);
}

// Stops the preload from inside its first report.
class CCancelAtFirst : public CRecorder {
 public:
  void OnExtractProgress(int type, uint32_t total, uint32_t index) override {
    CRecorder::OnExtractProgress(type, total, index);
    if (calls.size() == 1) extract->Cancel();
  }
  CPackageExtract* extract = nullptr;
};

TEST(PackageExtract, CancelStopsThePreload) {
  testutil::CTempDir dir;
  CCancelAtFirst rec;
  CPackageExtract extract;
  rec.extract = &extract;
  extract.SetImagePath(Fixture(L"good.exe"));
  extract.StartPreload(&rec);
  EXPECT_EQ(E_ABORT, extract.ExtractTo(dir.path() + L"stage\\"));
  EXPECT_EQ(1u, rec.calls.size());
  EXPECT_TRUE(FilesOf(ReadTree(dir.path())).empty());
}

// Reports slowly and tells when the first report arrived.
class CSlowRecorder : public IPackageExtractProgressCallBack {
 public:
  CSlowRecorder() : first(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~CSlowRecorder() override { CloseHandle(first); }
  void OnExtractProgress(int, uint32_t, uint32_t) override {
    if (++count == 1) SetEvent(first);
    Sleep(50);
  }
  void OnPackageSize(uint32_t) override {}
  HANDLE first;
  std::atomic<int> count{0};
};

TEST(PackageExtract, DestroyingDuringPreloadCancelsAndWaits) {
  CSlowRecorder rec;
  auto extract = std::make_unique<CPackageExtract>();
  extract->SetImagePath(Fixture(L"good.exe"));
  extract->StartPreload(&rec);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(rec.first, 60000));
  extract.reset();  // must stop the thread and wait for it before freeing
  const int after = rec.count;
  EXPECT_LT(after, static_cast<int>(FilesOf(ExpectedGoodTree(kStage)).size()));
  Sleep(100);
  EXPECT_EQ(after, rec.count);  // the thread is gone: no report after destruction
}

}  // namespace
