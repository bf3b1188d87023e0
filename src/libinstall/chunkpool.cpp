#include "libinstall/chunkpool.h"

#include <new>

namespace {

constexpr size_t kSmallest = 4096;

}  // namespace

int CChunkPool::ClassOf(size_t capacity) {
  for (unsigned c = 0; c < kClasses; ++c)
    if (capacity <= (kSmallest << c)) return static_cast<int>(c);
  return -1;
}

uint64_t CChunkPool::HeldFor(size_t size) {
  const int c = ClassOf(size);
  return c < 0 ? size : kSmallest << c;
}

std::vector<uint8_t> CChunkPool::Take(const uint8_t* data, size_t size) {
  std::vector<uint8_t> chunk;
  const int c = ClassOf(size);
  if (c >= 0) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      auto& list = free_[c];
      if (!list.empty()) {
        chunk = std::move(list.back());
        list.pop_back();
        kept_ -= chunk.capacity();
      }
    }
    // A new buffer gets its class's whole size, so that it can serve any
    // write of that class later.
    if (chunk.capacity() == 0) chunk.reserve(kSmallest << c);
  }
  chunk.assign(data, data + size);
  return chunk;
}

void CChunkPool::Give(std::list<std::vector<uint8_t>>* chunks) {
  std::lock_guard<std::mutex> lock(lock_);
  for (auto& chunk : *chunks) {
    const int c = ClassOf(chunk.capacity());
    // Only buffers of a class's exact size are kept: Take relies on it.
    if (c < 0 || chunk.capacity() != (kSmallest << c) || kept_ + chunk.capacity() > keep_) continue;
    try {
      free_[c].push_back(std::move(chunk));
    } catch (const std::bad_alloc&) {
      continue;  // not kept, freed with the list
    }
    free_[c].back().clear();
    kept_ += free_[c].back().capacity();
  }
  chunks->clear();
}

void CChunkPool::Keep(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(lock_);
  keep_ = bytes;
  for (auto& list : free_) {
    while (kept_ > keep_ && !list.empty()) {
      kept_ -= list.back().capacity();
      list.pop_back();
    }
  }
}

uint64_t CChunkPool::KeptBytes() {
  std::lock_guard<std::mutex> lock(lock_);
  return kept_;
}
