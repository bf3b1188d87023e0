// One decoder and two over the same packages: the same tree, the same
// failures, the same reports.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "libinstall/7zdecompress.h"
#include "libinstall/failurecause.h"
#include "libinstall/packageextract.h"
#include "payloadfixture.h"
#include "support/testutil.h"

namespace {

using payloadtest::ExpectedGoodTree;
using payloadtest::FilesOf;
using payloadtest::Fixture;
using payloadtest::ReadTree;
using payloadtest::Tree;

const unsigned kDecoders[] = {1, 2};

// The "many" package extracted into inst\stage\ (root items into inst\).
Tree ExpectedManyTree() {
  Tree tree{{L"inst\\", std::string()}, {L"inst\\stage\\", std::string()}};
  for (const auto& e : ReadTree(Fixture(L"many\\root\\"))) tree[L"inst\\" + e.first] = e.second;
  for (const auto& e : ReadTree(Fixture(L"many\\files\\"))) tree[L"inst\\stage\\" + e.first] = e.second;
  return tree;
}

Tree ExpectedGood() {
  Tree tree{{L"inst\\", std::string()}};
  for (const auto& e : ExpectedGoodTree(L"stage\\")) tree[L"inst\\" + e.first] = e.second;
  return tree;
}

// Reports may come from several threads; each phase must count up by one.
class CRecorder : public IPackageExtractProgressCallBack {
 public:
  void OnExtractProgress(int type, uint32_t total, uint32_t index) override {
    std::lock_guard<std::mutex> guard(lock_);
    indices[type == ExtractTypeBuffered ? 0 : 1].push_back(index);
    totals.push_back(total);
    if (cancelAtFirst) extract->Cancel();
  }
  void OnPackageSize(uint32_t) override {}
  std::vector<uint32_t> indices[2];
  std::vector<uint32_t> totals;
  bool cancelAtFirst = false;
  CPackageExtract* extract = nullptr;

 private:
  std::mutex lock_;
};

struct Outcome {
  HRESULT hr;
  Tree tree;
  std::string log;
};

// `blocked`: a folder made where that file must go, so that it cannot be written.
Outcome Extract(const wchar_t* image, bool preload, unsigned decoders, CRecorder* rec = nullptr, uint64_t window = 0,
                const wchar_t* blocked = nullptr) {
  testutil::CTempDir dir;
  if (blocked) EXPECT_TRUE(testutil::WriteFileMkdirs(dir.path() + blocked + L"\\x", "x"));
  const size_t logStart = testutil::LogSize();
  HRESULT hr;
  {
    CPackageExtract extract;
    extract.SetDecoderCount(decoders);
    if (window) extract.SetMappingWindow(window);
    extract.SetImagePath(Fixture(image));
    if (rec) rec->extract = &extract;
    if (preload) extract.StartPreload(rec);
    hr = extract.ExtractTo(dir.path() + L"inst\\stage");
  }
  return {hr, ReadTree(dir.path()), testutil::LogTail(logStart)};
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(ParallelExtract, EveryDecoderCountGivesTheSameTreeAndRisingReports) {
  struct Case {
    const wchar_t* image;
    Tree expected;
  };
  const Case cases[] = {{L"many.exe", ExpectedManyTree()}, {L"good.exe", ExpectedGood()}};
  for (const Case& c : cases) {
    for (unsigned decoders : kDecoders) {
      for (bool preload : {true, false}) {
        SCOPED_TRACE(testing::PrintToString(c.image) + " decoders " + std::to_string(decoders) + " preload " +
                     std::to_string(preload));
        CRecorder rec;
        const int priority = GetThreadPriority(GetCurrentThread());
        Outcome run = Extract(c.image, preload, decoders, &rec);
        EXPECT_EQ(S_OK, run.hr);
        // Decoders yield to the writer and the window; the thread that
        // decoded beside them (here, without a preload) gets its own back.
        EXPECT_EQ(priority, GetThreadPriority(GetCurrentThread()));
        EXPECT_EQ(c.expected, run.tree);
        // Buffered and written items each count 0, 1, 2, ... whatever decoder had them.
        for (const auto& phase : rec.indices) {
          if (!preload) {
            EXPECT_TRUE(phase.empty());
          }
          for (size_t i = 0; i < phase.size(); ++i) EXPECT_EQ(i, phase[i]);
        }
        if (preload) {
          EXPECT_EQ(rec.indices[0].size(), rec.indices[1].size());
        }
      }
    }
  }
}

// Each decoder sees the package through a view of 4 KiB beside the byte it
// reads: the views move hundreds of times, the tree is the same.
TEST(ParallelExtract, ATinyMappingWindowGivesTheSameTree) {
  const uint64_t window = 4096;
  struct Case {
    const wchar_t* image;
    Tree expected;
  };
  const Case cases[] = {{L"many.exe", ExpectedManyTree()}, {L"good.exe", ExpectedGood()}};
  for (const Case& c : cases) {
    std::string image;
    ASSERT_TRUE(testutil::ReadFile(Fixture(c.image), &image));
    ASSERT_GT(image.size(), 16 * window);
    for (unsigned decoders : kDecoders) {
      for (bool preload : {true, false}) {
        SCOPED_TRACE(testing::PrintToString(c.image) + " decoders " + std::to_string(decoders) + " preload " +
                     std::to_string(preload));
        Outcome run = Extract(c.image, preload, decoders, nullptr, window);
        EXPECT_EQ(S_OK, run.hr);
        EXPECT_EQ(c.expected, run.tree);
      }
    }
  }
}

// A file that cannot be written before a damaged item in the archive: the
// write failure is the cause, whichever decoder got where first.
TEST(ParallelExtract, AnEarlierWriteFailureBeatsALaterDamagedItem) {
  const wchar_t* const blocked[] = {L"inst\\stage\\p02.bin", L"inst\\stage\\p12.bin"};
  for (const wchar_t* file : blocked) {
    // What writing that file fails with, in the undamaged package.
    const HRESULT writeError = Extract(L"many.exe", false, 1, nullptr, 0, file).hr;
    ASSERT_TRUE(FAILED(writeError));
    ASSERT_NE(HRESULT_FROM_WIN32(ERROR_CRC), writeError);
    for (unsigned decoders : kDecoders) {
      for (bool preload : {true, false}) {
        SCOPED_TRACE(testing::PrintToString(file) + " decoders " + std::to_string(decoders) + " preload " +
                     std::to_string(preload));
        EXPECT_EQ(writeError, Extract(L"damaged-second.exe", preload, decoders, nullptr, 0, file).hr);
      }
    }
  }
}

TEST(ParallelExtract, DamagedBlockInEitherHalfFailsWithItsCrcAndIsNamedOnce) {
  struct Case {
    const wchar_t* image;
    const wchar_t* item;
    const char* name;
  };
  const Case cases[] = {{L"damaged-first.exe", L"inst\\stage\\p03.bin", "p03.bin"},
                        {L"damaged-second.exe", L"inst\\stage\\p14.bin", "p14.bin"}};
  const Tree good = FilesOf(ExpectedManyTree());
  for (const Case& c : cases) {
    for (unsigned decoders : kDecoders) {
      for (bool preload : {true, false}) {
        SCOPED_TRACE(testing::PrintToString(c.image) + " decoders " + std::to_string(decoders) + " preload " +
                     std::to_string(preload));
        Outcome run = Extract(c.image, preload, decoders);
        EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_CRC), run.hr);
        EXPECT_EQ(0u, run.tree.count(c.item));
        // The damage stops the decoding: one decoder never reaches the last block.
        if (decoders == 1) {
          EXPECT_EQ(0u, run.tree.count(L"inst\\stage\\p17big.txt"));
        }
        for (const auto& file : FilesOf(run.tree)) {
          ASSERT_EQ(1u, good.count(file.first)) << testing::PrintToString(file.first);
          EXPECT_EQ(good.at(file.first), file.second) << testing::PrintToString(file.first);
        }
        EXPECT_EQ(1u, Occurrences(run.log, "解压文件失败")) << run.log;
        EXPECT_EQ(1u, Occurrences(run.log, c.name)) << run.log;
      }
    }
  }
}

TEST(ParallelExtract, CancelStopsEveryDecoderAndIsNoError) {
  for (unsigned decoders : kDecoders) {
    SCOPED_TRACE(decoders);
    CRecorder rec;
    rec.cancelAtFirst = true;
    Outcome run = Extract(L"many.exe", true, decoders, &rec);
    EXPECT_EQ(E_ABORT, run.hr);
    EXPECT_EQ(1u, rec.totals.size());
    EXPECT_TRUE(FilesOf(run.tree).empty());
    EXPECT_EQ(std::string::npos, run.log.find("ERROR")) << run.log;
    EXPECT_NE(std::string::npos, run.log.find("解压已取消")) << run.log;
  }
}

TEST(ParallelExtract, BlockBeyondTheBudgetDecodesAlone) {
  // The random blocks (24 KiB) fit two at a time; the large one does not fit at all.
  const uint64_t budget = 64 * 1024;
  std::string archive;
  ASSERT_TRUE(testutil::ReadFile(Fixture(L"many.7z"), &archive));
  for (bool memory : {true, false}) {
    SCOPED_TRACE(memory);
    testutil::CTempDir dir;
    C7zDecompressImpl dec;
    dec.SetDecoderCount(2);
    dec.SetDecoderBudget(budget);
    if (memory) {
      ASSERT_EQ(S_OK, dec.DecompressToMemory(archive.data(), archive.size()));
      ASSERT_EQ(S_OK, dec.WriteMemoryFiles(dir.path() + L"inst\\stage"));
    } else {
      ASSERT_EQ(S_OK, dec.DecompressBuffer(archive.data(), archive.size(), dir.path() + L"inst\\stage"));
    }
    EXPECT_EQ(ExpectedManyTree(), ReadTree(dir.path()));
    const DecodeStats stats = dec.LastDecodeStats();
    EXPECT_EQ(2u, stats.decoders);
    EXPECT_LE(stats.peakSharedCost, budget);
  }
}

// Faults where memory runs short: a helper that cannot start or open its
// reader leaves fewer decoders; one that fails while decoding fails the
// extraction with its cause, and nothing ends the process.
TEST(ParallelExtract, FaultsInTheDecodersEndAsResults) {
  using Point = C7zDecompressImpl::FaultPoint;
  struct Case {
    Point point;
    bool badAlloc;  // else another std::exception
    HRESULT hr;
    unsigned decoders;  // that ran; 0: as the timing has it
  };
  const Case cases[] = {
      {Point::HelperStart, true, S_OK, 1},     {Point::HelperStart, false, S_OK, 1},
      {Point::HelperOpen, true, S_OK, 1},      {Point::Decode, true, E_OUTOFMEMORY, 0},
      {Point::Decode, false, E_UNEXPECTED, 0},
  };
  std::string archive;
  ASSERT_TRUE(testutil::ReadFile(Fixture(L"many.7z"), &archive));
  for (const Case& c : cases) {
    for (bool memory : {true, false}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(c.point)) + " bad_alloc " + std::to_string(c.badAlloc) + " memory " +
                   std::to_string(memory));
      testutil::CTempDir dir;
      const size_t logStart = testutil::LogSize();
      C7zDecompressImpl dec;
      dec.SetDecoderCount(2);
      std::atomic<bool> thrown{false};
      dec.SetFaultHook([&](Point point) {
        if (point != c.point || thrown.exchange(true)) return;
        if (c.badAlloc) throw std::bad_alloc();
        throw std::runtime_error("fault");
      });
      HRESULT hr;
      if (memory) {
        hr = dec.DecompressToMemory(archive.data(), archive.size());
        const HRESULT written = dec.WriteMemoryFiles(dir.path() + L"inst\\stage");
        if (SUCCEEDED(hr)) hr = written;
      } else {
        hr = dec.DecompressBuffer(archive.data(), archive.size(), dir.path() + L"inst\\stage");
      }
      EXPECT_EQ(c.hr, hr);
      EXPECT_TRUE(thrown);
      if (SUCCEEDED(c.hr)) {
        EXPECT_EQ(ExpectedManyTree(), ReadTree(dir.path()));
      } else {
        EXPECT_EQ(1u, Occurrences(testutil::LogTail(logStart), "解码安装包失败")) << testutil::LogTail(logStart);
      }
      if (c.decoders) {
        EXPECT_EQ(c.decoders, dec.LastDecodeStats().decoders);
      }
    }
  }
  EXPECT_EQ(FailureCause::OutOfMemory, CauseOfResult(E_OUTOFMEMORY));
}

// The package's blocks are 24 KiB, but each names dictionaries of several
// hundred KiB, as a package whose dictionary was not reduced to its files
// does: that is what a decoder takes, and what the budget must count.
TEST(ParallelExtract, TheBudgetCountsEachBlocksDictionaries) {
  std::string archive;
  ASSERT_TRUE(testutil::ReadFile(Fixture(L"many.7z"), &archive));
  struct Case {
    uint64_t budget;
    unsigned peakRuns;  // 0: not checked
  };
  // Below one block's dictionaries every run decodes alone; a large budget
  // lets both decoders run, and still holds what they hold together.
  const Case cases[] = {{1u << 20, 1}, {1ull << 30, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    testutil::CTempDir dir;
    C7zDecompressImpl dec;
    dec.SetDecoderCount(2);
    dec.SetDecoderBudget(c.budget);
    ASSERT_EQ(S_OK, dec.DecompressBuffer(archive.data(), archive.size(), dir.path() + L"inst\\stage"));
    EXPECT_EQ(ExpectedManyTree(), ReadTree(dir.path()));
    const DecodeStats stats = dec.LastDecodeStats();
    EXPECT_EQ(2u, stats.decoders);
    EXPECT_LE(stats.peakSharedCost, c.budget);
    if (c.peakRuns) {
      EXPECT_EQ(c.peakRuns, stats.peakRuns);
    }
  }
}

TEST(BlockPlan, CoderMemoryIsTheSumOfTheLzmaDictionaries) {
  const struct {
    const wchar_t* method;
    uint64_t bytes;
  } cases[] = {
      {L"BCJ2 LZMA:27 LZMA:20 LZMA:20", (1ull << 27) + (2ull << 20)},
      {L"LZMA:768k", 768ull << 10},
      {L"LZMA:3m:lc4", 3ull << 20},
      {L"LZMA:4100b", 4100},
      {L"LZMA2:24", 0},
      {L"Copy", 0},
      {L"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.bytes, UtilFunc::CoderMemory(c.method)) << testing::PrintToString(c.method);
  // A run costs its largest block's dictionaries and bytes.
  const std::vector<UtilFunc::ItemBlock> items = {{0, 100, 4096}, {1, 50, 8192}, {1, 70, 8192}};
  const auto runs = UtilFunc::PlanBatches(items, 1);
  uint64_t cost = 0;
  for (const auto& run : runs) cost = std::max(cost, run.cost);
  EXPECT_EQ(8192u + 120u, cost);
}

TEST(BlockPlan, RunsHoldWholeBlocksInOrderWithTheDatalessItemsFirst) {
  using UtilFunc::ItemBlock;
  using UtilFunc::kNoBlock;
  // Block 1 has two items; items 2 and 5 have no data.
  const std::vector<ItemBlock> items = {{0, 100}, {1, 50}, {kNoBlock, 0}, {1, 70}, {2, 10}, {kNoBlock, 0}, {3, 500}};
  EXPECT_EQ(4u, UtilFunc::CountBlocks(items));
  const auto runs = UtilFunc::PlanBatches(items, 2);
  const std::vector<std::vector<uint32_t>> expected = {{2, 5}, {0}, {1, 3}, {4}, {6}};
  const std::vector<uint64_t> costs = {0, 100, 120, 10, 500};
  ASSERT_EQ(expected.size(), runs.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    EXPECT_EQ(expected[r], runs[r].items) << r;
    EXPECT_EQ(costs[r], runs[r].cost) << r;
  }
  EXPECT_EQ(1u, UtilFunc::DecoderCount(16, 0, 1));
  EXPECT_EQ(4u, UtilFunc::DecoderCount(4, 0, 700));
  EXPECT_EQ(2u, UtilFunc::DecoderCount(16, 2, 700));
  EXPECT_EQ(1u, UtilFunc::DecoderCount(0, 0, 700));
  // Never more than a 32-bit process can hold beside the payload.
  EXPECT_EQ(UtilFunc::kMaxDecoders, UtilFunc::DecoderCount(16, 256, 700));
}

TEST(BlockPlan, RunsStartLargeAndShrinkToASmallTail) {
  // 64 blocks of one item each, the same size, shared by two decoders.
  std::vector<UtilFunc::ItemBlock> items;
  for (uint32_t b = 0; b < 64; ++b) items.push_back({b, 1000});
  const auto runs = UtilFunc::PlanBatches(items, 2);
  std::vector<uint32_t> order;
  for (const auto& run : runs) order.insert(order.end(), run.items.begin(), run.items.end());
  std::vector<uint32_t> all(64);
  for (uint32_t i = 0; i < 64; ++i) all[i] = i;
  EXPECT_EQ(all, order);
  // Few set-ups: the first run takes a quarter, far fewer runs than 16 a decoder.
  EXPECT_EQ(16u, runs.front().items.size());
  EXPECT_LT(runs.size(), 16u);
  // A small tail: the last run holds at most a 16th of a decoder's share.
  EXPECT_LE(runs.back().items.size(), 2u);
  for (size_t r = 1; r < runs.size(); ++r) EXPECT_LE(runs[r].items.size(), runs[r - 1].items.size()) << r;
}

// The longest runs start first, so that the decoders end together; what a
// run takes to decode follows its packed bytes more than its output.
TEST(BlockPlan, LongestRunsStartFirstAfterTheDatalessOnes) {
  using UtilFunc::ItemBlock;
  using UtilFunc::kNoBlock;
  // Item 0 has no data; blocks 1 to 5, one item each: size, packed.
  const std::vector<ItemBlock> items = {{kNoBlock, 0},    {1, 1000, 0, 100}, {2, 1000, 0, 1000},
                                        {3, 300, 0, 300}, {4, 1000, 0, 100}, {5, 8000, 0, 200}};
  const auto runs = UtilFunc::PlanBatches(items, 64);  // a run a block
  ASSERT_EQ(6u, runs.size());
  std::vector<uint32_t> firsts;
  for (size_t run : UtilFunc::StartOrder(runs)) firsts.push_back(runs[run].items.front());
  EXPECT_EQ((std::vector<uint32_t>{0, 5, 2, 3, 1, 4}), firsts);
}

// After a failure in the run at archive position 3, later positions are
// refused at their turn and earlier ones still start, in start order.
TEST(BlockPlan, TheGateRefusesOnlyRunsAfterAStop) {
  UtilFunc::CDecoderGate gate(100);
  ASSERT_TRUE(gate.Enter(0, 5, 10));
  gate.StopAfter(3);
  gate.Leave(10);
  EXPECT_FALSE(gate.Enter(1, 7, 10));
  EXPECT_TRUE(gate.Enter(2, 1, 10));
  gate.Leave(10);
  EXPECT_TRUE(gate.Enter(3, 3, 10));
  gate.Leave(10);
  EXPECT_FALSE(gate.Stopped());
  gate.Stop();
  EXPECT_FALSE(gate.Enter(4, 0, 10));
  EXPECT_TRUE(gate.Stopped());
}

}  // namespace
