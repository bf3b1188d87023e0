#pragma once
// The package behind the installer's image: the PE header's TimeDateStamp
// holds the file offset P of a nine-byte header ("App.", a reserved byte,
// the total unpacked size), and the 7z archive follows at P + 9.
#include <cstdint>
#include <functional>

namespace UtilFunc {

struct PackageHeader {
  uint64_t archiveStart = 0;  // P + 9
  uint32_t unpackedSize = 0;  // informational: shown to the user
};

// Checks the image bytes; false unless e_lfanew, the time stamp and the
// whole header lie inside the image and the magic matches.
bool ParsePackageHeader(const uint8_t* image, uint64_t size, PackageHeader* header);
// The same over an image read piecemeal: `read` fills `n` bytes at `offset`.
using ImageReader = std::function<bool(uint64_t offset, uint8_t* out, uint32_t n)>;
bool ParsePackageHeader(const ImageReader& read, uint64_t size, PackageHeader* header);

}  // namespace UtilFunc
