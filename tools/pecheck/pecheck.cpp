// Checks the deliverables' PE headers: 32-bit x86, Windows GUI subsystem, and
// an embedded manifest asking for administrator rights, DPI awareness and
// common controls 6.
//   pecheck FILE.exe...
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads a little-endian 32-bit value; a read past the end yields 0, so a truncated file fails the
// checks below instead of reading out of range.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return at + 4 <= b.size() ? b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24 : 0;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return at + 2 <= b.size() ? uint16_t(b[at] | b[at + 1] << 8) : 0;
}

bool Check(const char* path) {
  std::ifstream in(path, std::ios::binary);
  // An unopenable path gives an empty buffer, which the size check then reports.
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto fail = [&](const char* why) {
    std::printf("FAIL %s: %s\n", path, why);
    return false;
  };
  if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') return fail("not an executable");
  // Offset 0x3C holds the file offset of the "PE\0\0" signature, which reads as 0x00004550
  // little-endian.
  const size_t pe = U32(b, 0x3C);
  if (U32(b, pe) != 0x00004550) return fail("no PE signature");
  const size_t coff = pe + 4;
  if (U16(b, coff) != 0x14C) return fail("machine is not i386 (0x14c)");
  // The section count is at +2 and the optional-header size at +16; the optional header follows
  // the 20-byte COFF header.
  const size_t sections = U16(b, coff + 2), optSize = U16(b, coff + 16), opt = coff + 20;
  if (U16(b, opt) != 0x10B) return fail("not a PE32 optional header");
  if (U16(b, opt + 68) != 2) return fail("subsystem is not Windows GUI (2)");

  // The manifest must sit in the resource section.
  std::string rsrc;
  for (size_t i = 0; i < sections; ++i) {
    // Section headers are 40 bytes each, with raw size at +16 and raw file offset at +20.
    const size_t s = opt + optSize + i * 40;
    if (std::memcmp(&b[s], ".rsrc", 5) == 0) {
      const size_t raw = U32(b, s + 20), size = U32(b, s + 16);
      // A section reaching past the file end is skipped; a later .rsrc header replaces an earlier
      // one.
      if (raw + size <= b.size()) rsrc.assign(b.begin() + raw, b.begin() + raw + size);
    }
  }
  if (rsrc.empty()) return fail("no resource section");
  // These are plain substring searches over the raw section bytes, so spacing and quoting must
  // match exactly.
  for (const char* need : {"level=\"requireAdministrator\"", "<dpiAware", ">true</dpiAware>",
                           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""}) {
    if (rsrc.find(need) == std::string::npos) return fail((std::string("manifest lacks ") + need).c_str());
  }
  std::printf("ok   %s\n", path);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pecheck FILE.exe...\n");
    return 2;
  }
  int failed = 0;
  // Every file is checked even after a failure, and each failure adds 1.
  for (int i = 1; i < argc; ++i) failed += !Check(argv[i]);
  std::printf("%d passed, %d failed\n", argc - 1 - failed, failed);
  return failed ? 1 : 0;
}
