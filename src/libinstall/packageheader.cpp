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

bool ParsePackageHeader(const ImageReader& read, uint64_t size, PackageHeader* header) {
  // All sums in 64 bits: a 32-bit P near 4 GiB must not wrap past the checks.
  uint8_t field[4];
  if (size < kLfanewOffset + 4 || !read(kLfanewOffset, field, 4)) return false;
  const uint64_t lfanew = ReadLe32(field);
  if (lfanew + kTimeStampOffset + 4 > size || !read(lfanew + kTimeStampOffset, field, 4)) return false;
  const uint64_t p = ReadLe32(field);
  uint8_t head[kHeaderSize];
  if (p + kHeaderSize > size || !read(p, head, kHeaderSize)) return false;
  if (std::memcmp(head, "\x41\x70\x70\x2E", 4) != 0) return false;  // "App."
  header->unpackedSize = ReadLe32(head + 5);
  header->archiveStart = p + kHeaderSize;
  return true;
}

bool ParsePackageHeader(const uint8_t* image, uint64_t size, PackageHeader* header) {
  if (!image) return false;
  return ParsePackageHeader(
      [image](uint64_t offset, uint8_t* out, uint32_t n) {
        std::memcpy(out, image + offset, n);
        return true;
      },
      size, header);
}

}  // namespace UtilFunc
