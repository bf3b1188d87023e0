/*
 * Finds the package that follows the installer's PE image. e_lfanew leads to the PE header, whose
 * time stamp holds the header offset P, and the nine bytes at P give the magic and the unpacked
 * size. The core parser reads through an ImageReader, so the same checks run over an open file
 * (positioned ReadFile calls) and over bytes already in memory. ReadPackageHeader opens the file,
 * parses it and, for a patch, reads the list bytes as well.
 */
#include "libinstall/packageheader.h"

#include <windows.h>

#include <cstring>

#include "common/handles.h"

namespace UtilFunc {

namespace {

const uint64_t kLfanewOffset = 0x3C;
// The four signature bytes come first, then the two-byte machine and section count fields, so
// TimeDateStamp is 8 bytes in.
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
  const bool full = std::memcmp(head, "App.", 4) == 0;
  if (!full && std::memcmp(head, "Pch.", 4) != 0) return false;
  // Byte 4 is the reserved one, so the size starts at byte 5.
  header->unpackedSize = ReadLe32(head + 5);
  header->patch = !full;
  header->listStart = header->listSize = 0;
  // For P = 0x1000 a full package's archive starts at 0x1009. For a patch with L = 200, this is
  // overwritten below with 0x100D + 200.
  header->archiveStart = p + kHeaderSize;
  if (full) return true;
  if (p + kHeaderSize + 4 > size || !read(p + kHeaderSize, field, 4)) return false;
  const uint32_t listSize = ReadLe32(field);
  // The list size is bounded first, so the 64-bit sum cannot come near wrapping and
  // ReadPackageHeader never sizes a string past the cap.
  if (listSize > kMaxPatchListSize || p + kHeaderSize + 4 + listSize > size) return false;
  header->listStart = p + kHeaderSize + 4;
  header->listSize = listSize;
  header->archiveStart = header->listStart + listSize;
  return true;
}

ImageReader FileImageReader(HANDLE file) {
  return [file](uint64_t offset, uint8_t* out, uint32_t n) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    // A short read counts as failure, so a header that runs past the end of the file is refused
    // rather than left half filled.
    return ReadFile(file, out, n, &done, &at) && done == n;
  };
}

bool ReadPackageHeader(const std::wstring& image, PackageHeader* header, std::string* list) {
  CHandle file(CreateFileW(image.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr));
  LARGE_INTEGER size = {};
  if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0) return false;
  const ImageReader read = FileImageReader(file.get());
  if (!ParsePackageHeader(read, static_cast<uint64_t>(size.QuadPart), header)) return false;
  list->clear();
  if (!header->listSize) return true;
  list->resize(header->listSize);
  return read(header->listStart, reinterpret_cast<uint8_t*>(&(*list)[0]), header->listSize);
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
