#pragma once
// A packed archive vouched for as a whole: mkpackage writes "Sum." and the
// SHA-256 of the 7z archive right behind it, where readers of the archive
// pass over trailing bytes. With it the decoders may leave out items the
// installed version holds already: damage in their blocks still shows.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "libinstall/packageheader.h"

namespace UtilFunc {

struct ArchiveDigest {
  uint64_t length = 0;  // of the archive, from its start header
  std::array<uint8_t, 32> sha256{};
};

// The digest behind the 7z archive at the start of the `size` bytes that
// `read` reads; false when there is none.
bool FindArchiveDigest(const ImageReader& read, uint64_t size, ArchiveDigest* digest);

// Whether the archive's bytes hash to `digest`: S_OK, ERROR_CRC as an
// HRESULT when they do not (or cannot be read), E_ABORT once `stop` is set.
HRESULT CheckArchiveDigest(const ImageReader& read, const ArchiveDigest& digest, const std::atomic<bool>& stop);

// CheckArchiveDigest on a thread of its own, started at most once, beside
// the decoders; joined by Wait or on destruction.
class CArchiveDigestCheck {
 public:
  CArchiveDigestCheck() = default;
  ~CArchiveDigestCheck() { Wait(); }
  CArchiveDigestCheck(const CArchiveDigestCheck&) = delete;
  CArchiveDigestCheck& operator=(const CArchiveDigestCheck&) = delete;

  // Any thread; the first call starts the check over the reader `open`
  // gives, later ones do nothing. False while no check runs (`open` gave no
  // reader). `stop` must outlive the check.
  bool Start(const std::function<ImageReader()>& open, const ArchiveDigest& digest, const std::atomic<bool>* stop);
  // The check's outcome: S_OK when it was never started.
  HRESULT Wait();

 private:
  std::mutex lock_;
  bool started_ = false;
  std::thread thread_;
  HRESULT result_ = S_OK;
};

}  // namespace UtilFunc
