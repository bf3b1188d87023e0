#pragma once
// SHA-256 through the system's cryptography provider.
#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>

class CSha256 {
 public:
  CSha256();
  ~CSha256();
  CSha256(const CSha256&) = delete;
  CSha256& operator=(const CSha256&) = delete;

  // False once anything failed (no provider, for one); the hash is then unusable.
  bool Ok() const { return hash_ != nullptr; }
  bool Update(const void* data, size_t size);
  // The digest; the object takes no more data after it.
  bool Finish(std::array<uint8_t, 32>* digest);

 private:
  void* hash_ = nullptr;  // BCRYPT_HASH_HANDLE
};
