/*
 * Finds a SHA-256 trailer written after a 7z archive and checks the archive's bytes against it,
 * reading them in 1 MiB pieces through an ImageReader. FindArchiveDigest takes the archive's
 * length from its start header. CArchiveDigestCheck runs the check at most once, on its own
 * thread, and Wait returns the result.
 */
#include "libinstall/archivedigest.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

#include "libinstall/sha256.h"

namespace UtilFunc {

namespace {

const uint8_t k7zSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
const char kDigestMagic[4] = {'S', 'u', 'm', '.'};
const uint32_t kStartHeaderSize = 32;

// Little-endian: the bytes are folded in from the last to the first.
uint64_t Le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

}  // namespace

bool FindArchiveDigest(const ImageReader& read, uint64_t size, ArchiveDigest* digest) {
  uint8_t start[kStartHeaderSize];
  if (size < kStartHeaderSize || !read(0, start, kStartHeaderSize) || memcmp(start, k7zSignature, 6) != 0) return false;
  // The start header's next-header offset and size give the archive's end.
  const uint64_t left = size - kStartHeaderSize, offset = Le64(start + 12), length = Le64(start + 20);
  // Both tests avoid overflow: with size 1000, left is 968, so offset 900 and length 60 pass and
  // the archive ends at 992.
  if (offset > left || length > left - offset) return false;
  const uint64_t end = kStartHeaderSize + offset + length;
  uint8_t trailer[4 + 32];
  // 36 bytes must follow the archive; with the archive ending at 992 in 1000 bytes only 8 remain,
  // so there is no digest.
  if (size - end < sizeof trailer || !read(end, trailer, sizeof trailer) ||
      memcmp(trailer, kDigestMagic, sizeof kDigestMagic) != 0)
    return false;
  digest->length = end;
  std::copy(trailer + 4, trailer + sizeof trailer, digest->sha256.begin());
  return true;
}

HRESULT CheckArchiveDigest(const ImageReader& read, const ArchiveDigest& digest, const std::atomic<bool>& stop) {
  const uint32_t kPiece = 1u << 20;
  std::vector<uint8_t> buffer(kPiece);
  CSha256 sha;
  for (uint64_t at = 0; at < digest.length; at += kPiece) {
    // The stop flag is checked before each piece, so a cancel waits for at most one 1 MiB read.
    if (stop) return E_ABORT;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kPiece, digest.length - at));
    if (!read(at, buffer.data(), n)) return HRESULT_FROM_WIN32(ERROR_CRC);
    sha.Update(buffer.data(), n);
  }
  return sha.Finish() == digest.sha256 ? S_OK : HRESULT_FROM_WIN32(ERROR_CRC);
}

bool CArchiveDigestCheck::Start(const std::function<ImageReader()>& open, const ArchiveDigest& digest,
                                const std::atomic<bool>* stop) {
  std::lock_guard<std::mutex> lock(lock_);
  if (started_) return true;
  const ImageReader read = open();
  // Without a reader, started_ stays false, so a later call may try again.
  if (!read) return false;
  started_ = true;
  try {
    // The reader and the digest are copied into the thread; only stop is shared, which is why it
    // must outlive the check.
    thread_ = std::thread([this, read, digest, stop] { result_ = CheckArchiveDigest(read, digest, *stop); });
  } catch (const std::system_error&) {
    result_ = CheckArchiveDigest(read, digest, *stop);  // no thread: checked here instead
  }
  return true;
}

HRESULT CArchiveDigestCheck::Wait() {
  std::lock_guard<std::mutex> lock(lock_);
  // result_ is read only after the join, so the thread's write is visible. A second Wait finds
  // nothing to join and returns the same result.
  if (thread_.joinable()) thread_.join();
  return result_;
}

}  // namespace UtilFunc
