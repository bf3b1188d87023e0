/*
 * Checks that FindArchiveDigest accepts the magic "Sum." plus 32 digest bytes only when they
 * follow a complete 7z archive directly, whatever comes after them. On success it must report the
 * archive's length and the digest bytes. Each case is built in memory from a fixture and read
 * through a bounds-checked reader.
 */
#include "libinstall/archivedigest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "payloadfixture.h"
#include "support/testutil.h"

namespace {

// Refuses any read past the end. Testing n > size - offset only after checking offset keeps offset
// + n from overflowing; for example, size 100, offset 90 and n 20 gives 20 > 10, so the read is
// refused. The lambda captures bytes by reference, so the string must outlive the reader.
UtilFunc::ImageReader ReaderOf(const std::string& bytes) {
  return [&bytes](uint64_t offset, uint8_t* out, uint32_t n) {
    if (offset > bytes.size() || n > bytes.size() - offset) return false;
    memcpy(out, bytes.data() + offset, n);
    return true;
  };
}

// Found only right behind a whole 7z archive, whole itself.
TEST(ArchiveDigest, FoundOnlyRightBehindTheArchive) {
  std::string plain;
  ASSERT_TRUE(testutil::ReadFile(payloadtest::Fixture(L"good.7z"), &plain));
  const std::string sum(32, '\x5A');
  std::string notSevenZip = plain;
  notSevenZip[0] = 'M';
  const struct {
    const char* what;
    std::string bytes;
    bool found;
  } cases[] = {
      {"digest behind the archive", plain + "Sum." + sum, true},
      {"and a signature block behind it", plain + "Sum." + sum + std::string(700, '\1'), true},
      {"no digest", plain, false},
      {"a digest cut short", plain + "Sum." + sum.substr(1), false},
      {"another magic", plain + "Sig." + sum, false},
      {"bytes between the archive and the digest", plain + "x" + "Sum." + sum, false},
      {"no 7z archive", notSevenZip + "Sum." + sum, false},
      {"an archive cut short", plain.substr(0, plain.size() - 40) + "Sum." + sum, false},
  };
  for (const auto& c : cases) {
    UtilFunc::ArchiveDigest digest;
    ASSERT_EQ(c.found, UtilFunc::FindArchiveDigest(ReaderOf(c.bytes), c.bytes.size(), &digest)) << c.what;
    if (!c.found) continue;
    EXPECT_EQ(digest.length, plain.size()) << c.what;
    EXPECT_EQ(std::string(digest.sha256.begin(), digest.sha256.end()), sum) << c.what;
  }
}

}  // namespace
