#include "libinstall/sha256.h"

#include <bcrypt.h>

namespace {

// One provider for the process: opening one costs more than hashing a small file.
class CProvider {
 public:
  CProvider() {
    if (BCryptOpenAlgorithmProvider(&alg_, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) alg_ = nullptr;
  }
  ~CProvider() {
    if (alg_) BCryptCloseAlgorithmProvider(alg_, 0);
  }
  BCRYPT_ALG_HANDLE get() const { return alg_; }

 private:
  BCRYPT_ALG_HANDLE alg_ = nullptr;
};

BCRYPT_ALG_HANDLE Provider() {
  static CProvider provider;
  return provider.get();
}

}  // namespace

CSha256::CSha256() {
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (Provider() && BCryptCreateHash(Provider(), &hash, nullptr, 0, nullptr, 0, 0) == 0) hash_ = hash;
}

CSha256::~CSha256() {
  if (hash_) BCryptDestroyHash(hash_);
}

bool CSha256::Update(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (hash_ && size) {
    const ULONG n = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    if (BCryptHashData(hash_, const_cast<PUCHAR>(p), n, 0) != 0) {
      BCryptDestroyHash(hash_);
      hash_ = nullptr;
    }
    p += n;
    size -= n;
  }
  return hash_ != nullptr;
}

bool CSha256::Finish(std::array<uint8_t, 32>* digest) {
  if (!hash_) return false;
  const bool ok = BCryptFinishHash(hash_, digest->data(), 32, 0) == 0;
  BCryptDestroyHash(hash_);
  hash_ = nullptr;
  return ok;
}
