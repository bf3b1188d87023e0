/*
 * Tests ParsePackageHeader on executables built in memory. In each, e_lfanew at 0x3C points to the
 * PE header, and the time stamp field 8 bytes past it holds P. At P sit a four-byte magic, a
 * reserved byte and a 32-bit unpacked size, followed by the archive or, for a patch, a
 * length-prefixed list. Cases put each bound exactly at, one byte inside and one byte outside the
 * image, and include sums that wrap in 32 bits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "libinstall/packageheader.h"

namespace {

// An image of `size` bytes with e_lfanew, P and a header "App." at P.
std::string Image(size_t size, uint32_t lfanew, uint32_t p, const char* magic = "App.", unsigned char reserved = 0) {
  // Zero-filled, so any field left unwritten reads as zero.
  std::string img(size, '\0');
  auto put = [&img](uint64_t at, uint32_t v) {
    // Writes v little-endian and drops bytes past the end, which is how cases get cut-off fields.
    for (int i = 0; i < 4 && at + i < img.size(); ++i) img[at + i] = static_cast<char>(v >> 8 * i);
  };
  img[0] = 'M';
  img[1] = 'Z';
  put(0x3C, lfanew);
  put(static_cast<uint64_t>(lfanew) + 8, p);
  // The header is placed only if all nine bytes fit, summed in 64 bits so that 0xFFFFFFF8 cannot
  // wrap.
  if (static_cast<uint64_t>(p) + 9 <= size) {
    std::memcpy(&img[p], magic, 4);
    img[p + 4] = static_cast<char>(reserved);
    put(static_cast<uint64_t>(p) + 5, 0x01020304);
  }
  return img;
}

struct Case {
  const char* what;
  std::string image;
  bool ok;
};

TEST(PackageHeader, AcceptsOnlyAHeaderInsideTheImage) {
  const Case cases[] = {
      {"regular", Image(0x100, 0x40, 0x60), true},
      {"header ends exactly at the end", Image(0x69, 0x40, 0x60), true},
      {"archive part empty but header whole", Image(0x100, 0x40, 0x100 - 9), true},
      {"header one byte short", Image(0x100, 0x40, 0x100 - 8), false},
      {"time stamp points past the end", Image(0x100, 0x40, 0x200), false},
      {"P + 9 wraps in 32 bits", Image(0x100, 0x40, 0xFFFFFFF8u), false},
      {"wrong magic", Image(0x100, 0x40, 0x60, "APP."), false},
      {"e_lfanew past the end", Image(0x100, 0x1000, 0x60), false},
      {"e_lfanew + 12 wraps in 32 bits", Image(0x100, 0xFFFFFFFCu, 0x60), false},
      {"time stamp field cut by the end", Image(0x4A, 0x40, 0), false},
      {"shorter than a DOS header", std::string("MZ"), false},
      {"reserved byte 0x7F", Image(0x100, 0x40, 0x60, "App.", 0x7F), true},
      {"reserved byte 0xFF", Image(0x100, 0x40, 0x60, "App.", 0xFF), true},
  };
  for (const auto& c : cases) {
    UtilFunc::PackageHeader h;
    const bool ok = UtilFunc::ParsePackageHeader(reinterpret_cast<const uint8_t*>(c.image.data()), c.image.size(), &h);
    EXPECT_EQ(c.ok, ok) << c.what;
    if (ok && c.ok) {
      // P is read back from 0x40 + 8, and only its low two bytes are taken, which is enough for
      // every accepted P here.
      const uint32_t p = static_cast<unsigned char>(c.image[0x48]) | static_cast<unsigned char>(c.image[0x49]) << 8;
      EXPECT_EQ(p + 9u, h.archiveStart) << c.what;
      EXPECT_EQ(0x01020304u, h.unpackedSize) << c.what;
    }
  }
}

// A patch: "Pch.", the size, then the list's length and the list before the archive.
std::string PatchImage(size_t size, uint32_t p, uint32_t listSize) {
  std::string img = Image(size, 0x40, p, "Pch.");
  // The list length follows the nine-byte header at P + 9.
  for (int i = 0; i < 4 && p + 9 + i < img.size(); ++i) img[p + 9 + i] = static_cast<char>(listSize >> 8 * i);
  return img;
}

TEST(PackageHeader, APatchIsToldApartAndItsListLiesInsideTheImage) {
  const struct {
    const char* what;
    std::string image;
    bool ok;
  } cases[] = {
      {"list and archive", PatchImage(0x100, 0x60, 0x20), true},
      {"list up to the end", PatchImage(0x100, 0x60, 0x100 - 0x60 - 13), true},
      {"list one byte past the end", PatchImage(0x100, 0x60, 0x100 - 0x60 - 12), false},
      {"length cut by the end", PatchImage(0x6B, 0x60, 0), false},
      {"length wraps in 32 bits", PatchImage(0x100, 0x60, 0xFFFFFFFFu), false},
  };
  for (const auto& c : cases) {
    UtilFunc::PackageHeader h;
    const bool ok = UtilFunc::ParsePackageHeader(reinterpret_cast<const uint8_t*>(c.image.data()), c.image.size(), &h);
    EXPECT_EQ(c.ok, ok) << c.what;
    if (!ok) continue;
    EXPECT_TRUE(h.patch) << c.what;
    EXPECT_EQ(h.listStart, 0x60u + 13) << c.what;
    EXPECT_EQ(h.archiveStart, h.listStart + h.listSize) << c.what;
    EXPECT_EQ(0x01020304u, h.unpackedSize) << c.what;
  }
  UtilFunc::PackageHeader full;
  const std::string image = Image(0x100, 0x40, 0x60);
  ASSERT_TRUE(UtilFunc::ParsePackageHeader(reinterpret_cast<const uint8_t*>(image.data()), image.size(), &full));
  // An "App." header must not be taken for a patch.
  EXPECT_FALSE(full.patch);
}

}  // namespace
