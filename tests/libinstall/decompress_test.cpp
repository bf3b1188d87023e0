#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <string>

#include "libinstall/7zdecompress.h"
#include "libinstall/sha256.h"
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

// The archive as mkpackage packs it: "Sum." and its SHA-256 right behind it.
std::string WithDigest(const std::string& archive) {
  CSha256 sha;
  sha.Update(archive.data(), archive.size());
  const std::array<uint8_t, 32> digest = sha.Finish();
  return archive + "Sum." + std::string(digest.begin(), digest.end());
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

// With the installed version named before the decoding, an item whose
// installed file has its size and CRC is not decoded when the archive's
// digest vouches for it: the writer lists it as unchanged and writes only
// what changed (in the same size) or is missing. A digest that does not
// match (damage in a block never decoded) fails the extraction.
TEST(Decompress, ItemsTheInstalledVersionHoldsAreNotDecoded) {
  const std::string plain = GoodArchive();
  std::string wrong = WithDigest(plain);
  wrong.back() ^= 1;
  const struct {
    const char* what;
    std::string archive;
    bool skips;
    HRESULT result;
  } cases[] = {
      {"with its digest", WithDigest(plain), true, S_OK},
      {"without a digest", plain, false, S_OK},
      {"with a digest that does not match", wrong, true, HRESULT_FROM_WIN32(ERROR_CRC)},
  };
  const Tree files = payloadtest::FilesOf(ExpectedGoodTree(L"old\\"));
  for (const auto& c : cases) {
    for (const unsigned decoders : {1u, 2u}) {
      SCOPED_TRACE(std::string(c.what) + ", decoders " + std::to_string(decoders));
      testutil::CTempDir dir;
      // The good tree installed in "old" (its root items beside it), one file
      // changed and one gone.
      Tree written;
      size_t empty = 0;
      for (const auto& file : files) {
        const bool inFolder = file.first.compare(0, 4, L"old\\") == 0 && !file.second.empty();
        if (inFolder && written.size() < 2) {
          written[L"stage\\" + file.first.substr(4)] = file.second;
          if (written.size() == 2) continue;
          std::string other = file.second;
          other[0] ^= 1;
          ASSERT_TRUE(testutil::WriteFileMkdirs(dir.path() + file.first, other));
          continue;
        }
        empty += file.second.empty() ? 1 : 0;
        ASSERT_TRUE(testutil::WriteFileMkdirs(dir.path() + file.first, file.second));
      }
      ASSERT_EQ(written.size(), 2u);
      C7zDecompressImpl dec;
      dec.SetDecoderCount(decoders);
      dec.SetCompareFolders({dir.path() + L"old\\"});
      ASSERT_EQ(c.result, dec.DecompressToMemory(c.archive.data(), c.archive.size()));
      // Empty files cost nothing to decode; the writer compares them.
      EXPECT_EQ(dec.LastDecodeStats().skipped, c.skips ? files.size() - 2 - empty : 0u);
      EXPECT_EQ(c.result, dec.WriteMemoryFiles(dir.path() + L"new\\stage\\"));
      if (FAILED(c.result)) continue;
      EXPECT_EQ(payloadtest::FilesOf(ReadTree(dir.path() + L"new\\")), written);
      EXPECT_EQ(dec.TakeUnchangedFiles().size(), files.size() - 2);
    }
  }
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
