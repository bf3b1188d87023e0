#pragma once
// The package behind the installer's image: the PE header's TimeDateStamp
// holds the file offset P of a nine-byte header ("App.", a reserved byte,
// the total unpacked size), and the 7z archive follows at P + 9.
#include <cstdint>

namespace UtilFunc {

struct PackageHeader {
  uint64_t archiveStart = 0;  // P + 9
  uint32_t unpackedSize = 0;  // informational: shown to the user
};

// Checks the image bytes; false unless e_lfanew, the time stamp and the
// whole header lie inside the image and the magic matches.
bool ParsePackageHeader(const uint8_t* image, uint64_t size, PackageHeader* header);

}  // namespace UtilFunc
