#pragma once
// The package behind the installer's image: the PE header's TimeDateStamp
// holds the file offset P of a nine-byte header ("App.", a reserved byte,
// the total unpacked size), and the 7z archive follows at P + 9.
// A patch has "Pch." instead, so that a stub that knows only full packages
// refuses it; its header goes on with a 32-bit length L and the list of the
// files to take from the installed base (L bytes), and its archive follows.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace UtilFunc {

struct PackageHeader {
  uint64_t archiveStart = 0;  // P + 9, a patch's P + 13 + L
  uint32_t unpackedSize = 0;  // informational: shown to the user
  bool patch = false;
  uint64_t listStart = 0;  // a patch's base list: P + 13, L bytes
  uint32_t listSize = 0;
};

// A patch's list is read whole; a longer one is no list of ours.
constexpr uint32_t kMaxPatchListSize = 64u << 20;

// Checks the image bytes; false unless e_lfanew, the time stamp and the
// whole header lie inside the image and the magic matches.
bool ParsePackageHeader(const uint8_t* image, uint64_t size, PackageHeader* header);
// The same over an image read piecemeal: `read` fills `n` bytes at `offset`.
using ImageReader = std::function<bool(uint64_t offset, uint8_t* out, uint32_t n)>;
bool ParsePackageHeader(const ImageReader& read, uint64_t size, PackageHeader* header);
// Reads an open file at any offset; `file` must outlive the reader.
ImageReader FileImageReader(HANDLE file);
// The header of the installer file at `image`, and a patch's list bytes
// (left empty for a full package).
bool ReadPackageHeader(const std::wstring& image, PackageHeader* header, std::string* list);

}  // namespace UtilFunc
