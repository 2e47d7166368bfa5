/*
 * Checks the SHA-1 and CRC-32 routines against fixed reference values, then against themselves.
 * One-shot calls are compared with known digests first, so the piecewise test can take a one-shot
 * result over the same bytes as its expected value. The last test needs no hashing: it fills a
 * digest by hand and looks only at its text form.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gba/digest/crc32.h"
#include "gba/digest/sha1.h"

namespace {

// Bytes (i*7+3) mod 256: the lengths straddle the one- and two-block padding paths.
std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  // The cast keeps the low 8 bits. As 7 is odd, the bytes repeat only after 256, so neighbouring
  // 64-byte blocks differ and a skipped or swapped block changes the digest.
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return v;
}

struct DigestCase {
  std::size_t length;
  const char* sha1;
  std::uint32_t crc;
};

// Reference values computed with sha1sum and zlib.crc32.
const DigestCase kPatternCases[] = {
    {0, "da39a3ee5e6b4b0d3255bfef95601890afd80709", 0x00000000u},
    {55, "ddf57317ef34bfee3b6df83d359098930eb278bc", 0x30c94412u},
    {56, "a0d492bb0fc889d0eca3bc137066ab6f4f74f369", 0xcb5e10b8u},
    {63, "c55856749bef509bdfe6bfebfc7bf4e793e82132", 0xb7350c2au},
    {64, "bede92be29c3874e1b54ddc77988d606fc857a8e", 0xcbd9ecf0u},
    {65, "b05a80522b053d6dc7e0a517d0e70212c7dad11f", 0x6d195777u},
    {1000, "4231a8a50a10fa9758db8ec71fdef855b751048a", 0x17bc2a46u},
};

// SHA-1 padding adds a 0x80 byte and an 8-byte length: 55 + 9 = 64 still fits one block, while 56
// spills into a second.
TEST(Digest, PatternLengthsAroundPaddingBoundaries) {
  for (const auto& c : kPatternCases) {
    auto bytes = pattern(c.length);
    EXPECT_EQ(gba::sha1(bytes.data(), bytes.size()).hex(), c.sha1) << "length " << c.length;
    EXPECT_EQ(gba::crc32(bytes.data(), bytes.size()), c.crc) << "length " << c.length;
  }
}

TEST(Digest, PublishedVectors) {
  const std::string abc = "abc";
  EXPECT_EQ(gba::sha1(abc.data(), abc.size()).hex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
  const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(gba::sha1(two_blocks.data(), two_blocks.size()).hex(), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // A million bytes are exactly 15625 blocks, so the padding gets a block of its own.
  const std::string million(1000000, 'a');
  EXPECT_EQ(gba::sha1(million.data(), million.size()).hex(), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  EXPECT_EQ(gba::crc32(million.data(), million.size()), 0xdc25bfbcu);
  const std::string check = "123456789";
  EXPECT_EQ(gba::crc32(check.data(), check.size()), 0xcbf43926u);
}

// Data fed in pieces gives the digest of the whole: pieces that fill, straddle and skip the
// 64-byte blocks, and empty ones.
TEST(Digest, PiecesGiveTheDigestOfTheWhole) {
  const auto bytes = pattern(5000);
  const std::string whole_sha1 = gba::sha1(bytes.data(), bytes.size()).hex();
  const std::uint32_t whole_crc = gba::crc32(bytes.data(), bytes.size());
  for (const std::size_t piece : {1u, 7u, 55u, 63u, 64u, 65u, 128u, 1000u, 4999u}) {
    gba::Sha1Stream sha1;
    std::uint32_t crc = 0;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      const std::size_t n = std::min(piece, bytes.size() - at);
      // The last piece may be short: with pieces of 4999, one byte remains.
      sha1.update(bytes.data() + at, n);
      // On the last round this pointer is one past the end, so an empty update must not read from
      // it.
      sha1.update(bytes.data() + at + n, 0);
      // The finished CRC of the earlier pieces seeds the next call; 0 is the CRC of no data.
      crc = gba::crc32(bytes.data() + at, n, crc);
    }
    EXPECT_EQ(sha1.finish().hex(), whole_sha1) << "pieces of " << piece;
    EXPECT_EQ(crc, whole_crc) << "pieces of " << piece;
  }
}

TEST(Digest, HexKeepsLeadingZeros) {
  gba::Sha1Digest d;
  d.bytes.fill(0);
  d.bytes[0] = 0x05;
  d.bytes[19] = 0xA0;
  const std::string hex = d.hex();
  ASSERT_EQ(hex.size(), 40u);
  EXPECT_EQ(hex.substr(0, 2), "05");
  EXPECT_EQ(hex.substr(38, 2), "a0");
}

}  // namespace
