#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "libinstall/packageheader.h"

namespace {

// An image of `size` bytes with e_lfanew, P and a header "App." at P.
std::string Image(size_t size, uint32_t lfanew, uint32_t p, const char* magic = "App.", unsigned char reserved = 0) {
  std::string img(size, '\0');
  auto put = [&img](uint64_t at, uint32_t v) {
    for (int i = 0; i < 4 && at + i < img.size(); ++i) img[at + i] = static_cast<char>(v >> 8 * i);
  };
  img[0] = 'M';
  img[1] = 'Z';
  put(0x3C, lfanew);
  put(static_cast<uint64_t>(lfanew) + 8, p);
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
      const uint32_t p = static_cast<unsigned char>(c.image[0x48]) | static_cast<unsigned char>(c.image[0x49]) << 8;
      EXPECT_EQ(p + 9u, h.archiveStart) << c.what;
      EXPECT_EQ(0x01020304u, h.unpackedSize) << c.what;
    }
  }
}

}  // namespace
