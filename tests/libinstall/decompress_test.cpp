#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "libinstall/7zdecompress.h"
#include "payloadfixture.h"
#include "support/testutil.h"

namespace {

using payloadtest::ExpectedGoodTree;
using payloadtest::Fixture;
using payloadtest::ReadTree;
using payloadtest::Tree;

std::string GoodArchive() {
  std::string bytes;
  EXPECT_TRUE(testutil::ReadFile(Fixture(L"good.7z"), &bytes));
  return bytes;
}

TEST(Decompress, ArchiveFileIntoAMissingFolderWithoutBackslash) {
  testutil::CTempDir dir;
  C7zDecompressImpl dec;
  EXPECT_EQ(S_OK, dec.DecompressFile(Fixture(L"good.7z"), dir.path() + L"a\\b\\stage"));
  Tree expected;
  for (const auto& e : ExpectedGoodTree(L"stage\\")) expected[L"a\\b\\" + e.first] = e.second;
  expected[L"a\\"] = expected[L"a\\b\\"] = std::string();
  EXPECT_EQ(expected, ReadTree(dir.path()));
}

// Files are made new; one already at a target, longer than the item, is
// replaced whole by either way of writing.
TEST(Decompress, FilesAlreadyThereAreReplacedWhole) {
  const std::string archive = GoodArchive();
  for (const bool viaMemory : {false, true}) {
    testutil::CTempDir dir;
    const Tree expected = ExpectedGoodTree(L"stage\\");
    for (const auto& file : payloadtest::FilesOf(expected))
      ASSERT_TRUE(testutil::WriteFileMkdirs(dir.path() + file.first, file.second + std::string(70000, 'x')));
    C7zDecompressImpl dec;
    if (viaMemory) {
      ASSERT_EQ(S_OK, dec.DecompressToMemory(archive.data(), archive.size()));
      EXPECT_EQ(S_OK, dec.WriteMemoryFiles(dir.path() + L"stage\\"));
    } else {
      EXPECT_EQ(S_OK, dec.DecompressFile(Fixture(L"good.7z"), dir.path() + L"stage"));
    }
    EXPECT_EQ(expected, ReadTree(dir.path())) << (viaMemory ? "through memory" : "straight to disk");
  }
}

TEST(Decompress, WriteWithoutMemoryModeFailsAndTouchesNothing) {
  testutil::CTempDir dir;
  C7zDecompressImpl dec;
  EXPECT_EQ(E_FAIL, dec.WriteMemoryFiles(dir.path() + L"stage\\"));
  EXPECT_FALSE(testutil::Exists(dir.path() + L"stage"));
}

// Each buffered file is given back as soon as it is on disk.
class CBufferWatch : public I7zDecompressProgressCallBack {
 public:
  void OnDecompressProgress(int type, uint32_t, uint32_t, const std::wstring& name) override {
    if (type != ExtractTypeWritten) return;
    std::string bytes;
    std::wstring path = folder + name;
    for (auto& c : path)
      if (c == L'/') c = L'\\';
    if (testutil::IsDir(path)) return;  // an empty folder holds no bytes
    ASSERT_TRUE(testutil::ReadFile(path, &bytes)) << testing::PrintToString(path);
    written += bytes.size();
    // The buffers held at least the file's bytes (each a whole size class).
    const uint64_t now = dec->BufferedBytes();
    EXPECT_GE(held - now, bytes.size()) << testing::PrintToString(name);
    held = now;
  }
  C7zDecompressImpl* dec = nullptr;
  std::wstring folder;
  uint64_t held = 0;
  uint64_t written = 0;
};

TEST(Decompress, WriteOutFreesEachFileOnceWritten) {
  testutil::CTempDir dir;
  const std::string archive = GoodArchive();
  C7zDecompressImpl dec;
  CBufferWatch watch;
  watch.dec = &dec;
  watch.folder = dir.path() + L"stage\\";
  dec.SetProgressCallBack(&watch);
  ASSERT_EQ(S_OK, dec.DecompressToMemory(archive.data(), archive.size()));
  const uint64_t start = watch.held = dec.BufferedBytes();
  EXPECT_GT(start, 65536u);
  EXPECT_EQ(S_OK, dec.WriteMemoryFiles(watch.folder));
  EXPECT_GE(start, watch.written);
  EXPECT_EQ(0u, dec.BufferedBytes());
}

TEST(Decompress, MemoryLimitActsAsAllocationFailureAndFreesTheBuffers) {
  const std::string archive = GoodArchive();
  C7zDecompressImpl dec;
  dec.SetMemoryLimit(4096);
  EXPECT_EQ(E_OUTOFMEMORY, dec.DecompressToMemory(archive.data(), archive.size()));
  EXPECT_EQ(0u, dec.BufferedBytes());
}

TEST(Decompress, MemoryFileOf4GiBIsRefusedWithoutAFile) {
  testutil::CTempDir dir;
  MemoryFile big;
  big.size = 0x100000000ull;  // would map as 0 bytes through a 32-bit size
  big.complete = true;
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), UtilFunc::WriteMemoryFile(dir.path() + L"big.bin", big));
  EXPECT_FALSE(testutil::Exists(dir.path() + L"big.bin"));

  MemoryFile empty;
  empty.complete = true;
  EXPECT_EQ(S_OK, UtilFunc::WriteMemoryFile(dir.path() + L"empty.bin", empty));
  std::string bytes = "x";
  EXPECT_TRUE(testutil::ReadFile(dir.path() + L"empty.bin", &bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST(InMemStream, ReadAndSeekAtAndBeyondTheEnd) {
  const char data[] = "0123456789";
  CMyComPtr<IInStream> s(new CInMemStream(data, 10, nullptr));
  char buf[16] = {};
  UInt32 got = 99;
  UInt64 pos = 0;
  ASSERT_EQ(S_OK, s->Seek(8, STREAM_SEEK_SET, &pos));
  EXPECT_EQ(8u, pos);
  EXPECT_EQ(S_OK, s->Read(buf, 16, &got));
  EXPECT_EQ(2u, got);
  EXPECT_EQ('8', buf[0]);
  EXPECT_EQ(S_OK, s->Read(buf, 16, &got));  // exactly at the end
  EXPECT_EQ(0u, got);
  ASSERT_EQ(S_OK, s->Seek(2, STREAM_SEEK_END, &pos));  // beyond the end is allowed
  EXPECT_EQ(12u, pos);
  EXPECT_EQ(E_FAIL, s->Read(buf, 1, &got));
  ASSERT_EQ(S_OK, s->Seek(-5, STREAM_SEEK_CUR, &pos));
  EXPECT_EQ(7u, pos);
  EXPECT_EQ(STG_E_INVALIDFUNCTION, s->Seek(0, 3, &pos));
  std::atomic<bool> cancel{true};
  CMyComPtr<IInStream> cancelled(new CInMemStream(data, 10, &cancel));
  EXPECT_EQ(E_ABORT, cancelled->Read(buf, 1, &got));
}

}  // namespace
