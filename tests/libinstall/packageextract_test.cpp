#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "libinstall/packageextract.h"
#include "payloadfixture.h"
#include "support/testutil.h"

namespace {

using payloadtest::ExpectedGoodTree;
using payloadtest::FilesOf;
using payloadtest::Fixture;
using payloadtest::ItemCount;
using payloadtest::ItemsOf;
using payloadtest::ReadTree;
using payloadtest::Tree;

const wchar_t kStage[] = L"stage\\";

struct Progress {
  int type;
  uint32_t total;
  uint32_t index;
  DWORD thread;
};

// Reports come from the preload thread and the writing thread at once.
class CRecorder : public IPackageExtractProgressCallBack {
 public:
  void OnExtractProgress(int type, uint32_t total, uint32_t index) override {
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back({type, total, index, GetCurrentThreadId()});
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return calls.size();
  }
  std::vector<Progress> OfType(int type) const {
    std::vector<Progress> out;
    for (const auto& c : calls)
      if (c.type == type) out.push_back(c);
    return out;
  }
  // Each phase reports items 0..n-1 in order, the write-out all of it on
  // one thread of its own, and an item is written only after it was buffered.
  void ExpectEachItemOncePerPhase(uint32_t n) const {
    ASSERT_EQ(2 * n, calls.size());
    const std::vector<Progress> buffered = OfType(ExtractTypeBuffered);
    const std::vector<Progress> written = OfType(ExtractTypeWritten);
    ASSERT_EQ(n, buffered.size());
    ASSERT_EQ(n, written.size());
    for (uint32_t i = 0; i < n; ++i) {
      EXPECT_EQ(i, buffered[i].index);
      EXPECT_EQ(n, buffered[i].total);
      EXPECT_NE(written[0].thread, buffered[i].thread);
      EXPECT_EQ(i, written[i].index);
      EXPECT_EQ(n, written[i].total);
      EXPECT_EQ(written[0].thread, written[i].thread);
    }
    for (uint32_t i = 0; i < n; ++i) EXPECT_LT(Position(ExtractTypeBuffered, i), Position(ExtractTypeWritten, i)) << i;
  }
  size_t Position(int type, uint32_t index) const {
    for (size_t p = 0; p < calls.size(); ++p)
      if (calls[p].type == type && calls[p].index == index) return p;
    return calls.size();
  }
  std::mutex lock;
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

RunResult Extract(const std::wstring& image, bool preload, IPackageExtractProgressCallBack* cb = nullptr,
                  unsigned decoders = 1) {
  testutil::CTempDir dir;
  HRESULT hr;
  {
    CPackageExtract extract;
    extract.SetDecoderCount(decoders);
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
  // The zero-length item, the non-ANSI names and the empty folders (in the
  // stage and in the root) are part of that tree.
  EXPECT_EQ(1u, expected.count(L"inst\\stage\\empty.dat"));
  EXPECT_EQ(1u, expected.count(L"inst\\stage\\plugins\\"));
  EXPECT_EQ(1u, expected.count(L"inst\\stage\\logs\\archive\\"));
  EXPECT_EQ(1u, expected.count(L"inst\\cache\\"));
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
    // The same files; a direct extraction may leave the damaged item's folder.
    EXPECT_EQ(FilesOf(memory.tree), FilesOf(direct.tree)) << testing::PrintToString(c.image);
    EXPECT_NE(std::string::npos, testutil::LogTail(logStart).find("ERROR")) << testing::PrintToString(c.image);
    // Whatever was written is whole: each file is the source's file.
    for (const auto& file : FilesOf(direct.tree)) {
      ASSERT_EQ(1u, good.count(file.first)) << testing::PrintToString(file.first);
      EXPECT_EQ(good.at(file.first), file.second) << testing::PrintToString(file.first);
    }
  }
  // The damaged block stops the extraction there; LZMA2 leaves just the empty item.
  RunResult flipped = Extract(Fixture(L"flipped.exe"), false);
  EXPECT_LT(FilesOf(flipped.tree).size(), good.size());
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
  // An empty folder is an item like a file.
  const uint32_t n = ItemCount(ExpectedGoodTree(kStage));
  ASSERT_EQ(files.size() + 3, n);

  CRecorder rec;
  ASSERT_EQ(S_OK, Extract(Fixture(L"good.exe"), true, &rec).hr);
  EXPECT_EQ(1, rec.sizeReports);
  EXPECT_EQ(unpacked, rec.size);
  rec.ExpectEachItemOncePerPhase(n);
}

// Holds the preload at the report of item `holdAt` until the writer has
// reported item `holdAt - 2` written: only a write-out that overlaps the
// preload gets there. With `cancelAtWritten` set, the writer's report of that
// item waits for the preload to be held there, cancels and lets it go.
class CGate : public CRecorder {
 public:
  CGate() : held(CreateEventW(nullptr, TRUE, FALSE, nullptr)), released(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~CGate() override {
    CloseHandle(held);
    CloseHandle(released);
  }
  void OnExtractProgress(int type, uint32_t total, uint32_t index) override {
    CRecorder::OnExtractProgress(type, total, index);
    if (type == ExtractTypeBuffered && index == holdAt) {
      SetEvent(held);
      overlapped = WaitForSingleObject(released, 20000) == WAIT_OBJECT_0;
    }
    if (type == ExtractTypeWritten && index == cancelAtWritten) {
      overlapped = WaitForSingleObject(held, 20000) == WAIT_OBJECT_0;
      extract->Cancel();
      SetEvent(released);
    } else if (type == ExtractTypeWritten && index + 2 == holdAt) {
      SetEvent(released);
    }
  }
  HANDLE held;
  HANDLE released;
  uint32_t holdAt = 4;
  uint32_t cancelAtWritten = UINT32_MAX;
  std::atomic<bool> overlapped{false};
  CPackageExtract* extract = nullptr;
};

void OverlapWithTheSameResult(unsigned decoders);
void CancelDuringTheOverlap(unsigned decoders);

TEST(PackageExtract, WriteOutOverlapsThePreloadWithTheSameResult) {
  for (unsigned decoders : {1u, 2u}) {
    SCOPED_TRACE(decoders);
    OverlapWithTheSameResult(decoders);
  }
}

void OverlapWithTheSameResult(unsigned decoders) {
  const uint32_t n = ItemCount(ExpectedGoodTree(kStage));
  ASSERT_GT(n, 6u);
  CGate gate;
  testutil::CTempDir dir;
  HRESULT hr;
  {
    CPackageExtract extract;
    extract.SetDecoderCount(decoders);
    gate.extract = &extract;
    extract.SetImagePath(Fixture(L"good.exe"));
    extract.StartPreload(&gate);
    hr = extract.ExtractTo(dir.path() + L"inst\\stage");
  }
  EXPECT_EQ(S_OK, hr);
  EXPECT_TRUE(gate.overlapped);
  EXPECT_EQ(InInst(ExpectedGoodTree(kStage)), ReadTree(dir.path()));
  gate.ExpectEachItemOncePerPhase(n);
}

TEST(PackageExtract, CancelDuringTheOverlapStopsBothSides) {
  for (unsigned decoders : {1u, 2u}) {
    SCOPED_TRACE(decoders);
    CancelDuringTheOverlap(decoders);
  }
}

void CancelDuringTheOverlap(unsigned decoders) {
  const Tree good = FilesOf(InInst(ExpectedGoodTree(kStage)));
  const Tree items = ItemsOf(InInst(ExpectedGoodTree(kStage)));
  const uint32_t n = static_cast<uint32_t>(items.size());
  CGate gate;
  gate.cancelAtWritten = 1;
  testutil::CTempDir dir;
  {
    CPackageExtract extract;
    extract.SetDecoderCount(decoders);
    gate.extract = &extract;
    extract.SetImagePath(Fixture(L"good.exe"));
    extract.StartPreload(&gate);
    EXPECT_EQ(E_ABORT, extract.ExtractTo(dir.path() + L"inst\\stage"));
  }
  EXPECT_TRUE(gate.overlapped);
  // The writer stopped at its cancel, the preload soon after its hold.
  EXPECT_EQ(2u, gate.OfType(ExtractTypeWritten).size());
  EXPECT_LT(gate.OfType(ExtractTypeBuffered).size(), n);
  // Exactly the two items written are there (files or empty folders).
  const Tree onDisk = ReadTree(dir.path());
  size_t present = 0;
  for (const auto& entry : onDisk) present += items.count(entry.first);
  EXPECT_EQ(2u, present);
  for (const auto& file : FilesOf(onDisk)) {
    ASSERT_EQ(1u, good.count(file.first)) << testing::PrintToString(file.first);
    EXPECT_EQ(good.at(file.first), file.second) << testing::PrintToString(file.first);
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
    if (Count() == 1) extract->Cancel();
  }
  CPackageExtract* extract = nullptr;
};

TEST(PackageExtract, CancelStopsThePreload) {
  testutil::CTempDir dir;
  CCancelAtFirst rec;
  CPackageExtract extract;
  extract.SetDecoderCount(1);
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
