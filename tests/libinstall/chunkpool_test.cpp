// Written files' buffers serve the next ones, within the limit on what is kept.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "libinstall/chunkpool.h"

namespace {

// n bytes all set to value, so each Take's copy is easy to compare.
std::vector<uint8_t> Bytes(size_t n, uint8_t value) { return std::vector<uint8_t>(n, value); }

// A 5000-byte take sits in an 8192-byte buffer, so giving it back keeps 8192 bytes. A 7000-byte
// take falls in the same 8 KiB class and receives that very buffer, filled with the new bytes,
// leaving nothing kept.
TEST(ChunkPool, AGivenBufferServesTheNextTakeOfItsClassWithTheNewBytes) {
  CChunkPool pool;
  const auto first = Bytes(5000, 1);
  std::list<std::vector<uint8_t>> chunks;
  chunks.push_back(pool.Take(first.data(), first.size()));
  const uint8_t* buffer = chunks.front().data();
  EXPECT_EQ(first, chunks.front());
  pool.Give(&chunks);
  EXPECT_TRUE(chunks.empty());
  EXPECT_EQ(8192u, pool.KeptBytes());

  const auto second = Bytes(7000, 2);  // the same 8 KiB class
  const std::vector<uint8_t> again = pool.Take(second.data(), second.size());
  EXPECT_EQ(buffer, again.data());
  EXPECT_EQ(second, again);
  EXPECT_EQ(0u, pool.KeptBytes());
}

TEST(ChunkPool, KeepsNoMoreThanItsLimitAndNoOversizedBuffer) {
  CChunkPool pool(12288);
  // Four 4096-byte chunks against a 12288-byte limit: three are kept and the fourth is freed. The
  // 2 MiB chunk is never kept.
  const auto small = Bytes(4096, 3), big = Bytes(2 << 20, 4);
  std::list<std::vector<uint8_t>> chunks;
  for (int i = 0; i < 4; ++i) chunks.push_back(pool.Take(small.data(), small.size()));
  chunks.push_back(pool.Take(big.data(), big.size()));
  EXPECT_EQ(big, chunks.back());
  pool.Give(&chunks);
  EXPECT_EQ(12288u, pool.KeptBytes());  // three of the four, not the 2 MiB one
}

TEST(ChunkPool, KeepingNothingFreesWhatIsKeptAndWhatIsGivenLater) {
  CChunkPool pool;
  const auto bytes = Bytes(4096, 5);
  std::list<std::vector<uint8_t>> chunks;
  chunks.push_back(pool.Take(bytes.data(), bytes.size()));
  chunks.push_back(pool.Take(bytes.data(), bytes.size()));
  std::list<std::vector<uint8_t>> later;
  // Moves the first chunk into later, so it is given back only after the limit drops to 0.
  later.splice(later.end(), chunks, chunks.begin());
  pool.Give(&chunks);
  EXPECT_EQ(4096u, pool.KeptBytes());
  pool.Keep(0);
  EXPECT_EQ(0u, pool.KeptBytes());
  pool.Give(&later);
  EXPECT_EQ(0u, pool.KeptBytes());
  // Raising the limit again lets the pool keep buffers once more.
  pool.Keep(CChunkPool::kDefaultKeep);  // the next decoding keeps again
  chunks.push_back(pool.Take(bytes.data(), bytes.size()));
  pool.Give(&chunks);
  EXPECT_EQ(4096u, pool.KeptBytes());
}

}  // namespace
