#pragma once
// Buffers for decoded bytes, kept for reuse once their file is written.
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

// Fresh memory costs a page fault for every page the decoders fill, and a
// buffer given back to the heap comes back fresh. Buffers are kept in
// power-of-two classes from 4 KiB to 1 MiB (a decoder writes at most 256 KiB
// at once), up to a limit on what lies unused; larger ones are not kept.
class CChunkPool {
 public:
  static constexpr uint64_t kDefaultKeep = 32ull << 20;
  explicit CChunkPool(uint64_t keepBytes = kDefaultKeep) : keep_(keepBytes) {}

  // What a buffer for `size` bytes holds: its whole class, or just the size.
  static uint64_t HeldFor(size_t size);
  // A buffer holding a copy of `size` bytes; throws std::bad_alloc.
  std::vector<uint8_t> Take(const uint8_t* data, size_t size);
  // Back for reuse; what is over the limit is freed.
  void Give(std::list<std::vector<uint8_t>>* chunks);

  // The most that is kept from now on; what is kept beyond it is freed now.
  void Keep(uint64_t bytes);

  uint64_t KeptBytes();

 private:
  static constexpr unsigned kClasses = 9;  // 4 KiB << 0 .. 8
  static int ClassOf(size_t capacity);     // -1: not kept

  std::mutex lock_;
  std::vector<std::vector<uint8_t>> free_[kClasses];
  uint64_t kept_ = 0;
  uint64_t keep_;
};
