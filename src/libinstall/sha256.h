#pragma once
// SHA-256 by the archive library's code, with the processor's SHA
// instructions where it has them: a patch hashes the whole base version.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class CSha256 {
 public:
  CSha256();
  ~CSha256();
  CSha256(const CSha256&) = delete;
  CSha256& operator=(const CSha256&) = delete;

  void Update(const void* data, size_t size);
  // The digest; the object takes no more data after it.
  std::array<uint8_t, 32> Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
