#include "libinstall/packageheader.h"

#include <cstring>

namespace UtilFunc {

namespace {

const uint64_t kLfanewOffset = 0x3C;
const uint64_t kTimeStampOffset = 8;  // from the PE signature
const uint64_t kHeaderSize = 9;

uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool ParsePackageHeader(const uint8_t* image, uint64_t size, PackageHeader* header) {
  // All sums in 64 bits: a 32-bit P near 4 GiB must not wrap past the checks.
  if (!image || size < kLfanewOffset + 4) return false;
  const uint64_t lfanew = ReadLe32(image + kLfanewOffset);
  if (lfanew + kTimeStampOffset + 4 > size) return false;
  const uint64_t p = ReadLe32(image + lfanew + kTimeStampOffset);
  if (p + kHeaderSize > size) return false;
  if (std::memcmp(image + p, "\x41\x70\x70\x2E", 4) != 0) return false;  // "App."
  header->unpackedSize = ReadLe32(image + p + 5);
  header->archiveStart = p + kHeaderSize;
  return true;
}

}  // namespace UtilFunc
