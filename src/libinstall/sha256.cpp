#include "libinstall/sha256.h"

#include <mutex>

// The library names its state as this class is named.
#define CSha256 CSha256State
#include "../C/Sha256.h"
#undef CSha256

struct CSha256::State {
  CSha256State sha;
};

CSha256::CSha256() : state_(new State) {
  // Picks the fastest code this processor runs, once.
  static std::once_flag once;
  std::call_once(once, [] { Sha256Prepare(); });
  Sha256_Init(&state_->sha);
}

CSha256::~CSha256() = default;

void CSha256::Update(const void* data, size_t size) {
  Sha256_Update(&state_->sha, static_cast<const Byte*>(data), size);
}

std::array<uint8_t, 32> CSha256::Finish() {
  std::array<uint8_t, 32> digest;
  Sha256_Final(&state_->sha, digest.data());
  state_.reset();
  return digest;
}
