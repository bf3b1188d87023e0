/*
 * Checks CSha256 against four published digests: empty input, "abc", the 56-byte message and a
 * million 'a's. Each input is fed in pieces of 1, 63, 65 and 2^20 bytes, so Update must carry
 * partial 64-byte blocks across calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "libinstall/sha256.h"

namespace {

std::string Hex(const std::array<uint8_t, 32>& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : digest) {
    // High nibble first, giving the lowercase hex the table uses.
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

// Known digests, the data fed in pieces that straddle the 64-byte blocks.
TEST(Sha256, KnownDigestsWhateverThePieces) {
  const struct {
    std::string data;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    for (const size_t piece : {size_t(1), size_t(63), size_t(65), size_t(1) << 20}) {
      CSha256 hash;
      // The last piece is cut to what remains. Empty data makes no Update call, so Finish alone
      // must give the empty-input digest.
      for (size_t at = 0; at < c.data.size(); at += piece)
        hash.Update(c.data.data() + at, std::min(piece, c.data.size() - at));
      EXPECT_EQ(Hex(hash.Finish()), c.digest) << c.data.size() << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
