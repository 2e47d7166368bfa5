// The launcher's digests against the system's own tools (sha1sum, sha256sum, Python's zlib) on
// lengths around the padding boundaries: 55 bytes fit one tail block, 56..63 need two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "launcher/media/sha256_stream.h"
#include "launcher/media/vantroui_digest.h"
#include "support/temp_dir.h"

namespace {

// The digests are checked in three ways: against fixed values, against command-line tools reading
// a file with the same bytes, and in pieces against the whole. For the tools, the test bytes go to
// a temporary file, a shell command prints the digest, and its first word is compared. A pipe that
// cannot be opened gives an empty string, which no expected digest equals, so the comparison
// fails.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  return out;
}

// sha1sum and sha256sum print the file's name after the digest. Without a space or newline the
// search gives npos, and substr returns the whole text.
std::string first_word(const std::string& text) { return text.substr(0, text.find_first_of(" \n")); }

std::string hex(const std::uint8_t* bytes, std::size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += kHex[bytes[i] >> 4];
    s += kHex[bytes[i] & 0xF];
  }
  return s;
}

std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  // i * 31 + 7 alone repeats every 256 bytes; the i >> 8 term shifts each run, so byte 0 is 7 and
  // byte 256 is 8.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7 + (i >> 8));
  return bytes;
}

TEST(LauncherDigest, Crc32CheckValues) {
  EXPECT_EQ(vantroui_crc32_compute("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(vantroui_crc32_compute(nullptr, 0), 0u);
}

TEST(LauncherDigest, MatchesSystemToolsAroundBlockBoundaries) {
  gbavantro::testing::TempDir dir;
  // Padding adds at least nine bytes, a marker and an 8-byte length: 55 + 9 = 64 fills one block,
  // 56 + 9 = 65 spills over.
  for (const std::size_t n : {0u, 55u, 56u, 63u, 64u, 65u, 1000000u}) {
    SCOPED_TRACE(n);
    const auto bytes = pattern(n);
    const std::string path = dir.write("data.bin", bytes);

    std::uint8_t sha1[20];
    vantroui_sha1_compute(bytes.data(), bytes.size(), sha1);
    char sha1_text[41];
    vantroui_sha1_hex(sha1, sha1_text);
    EXPECT_EQ(std::string(sha1_text), first_word(run("sha1sum '" + path + "'")));

    std::uint8_t sha256[32];
    vantroui_sha256_compute(bytes.data(), bytes.size(), sha256);
    EXPECT_EQ(hex(sha256, 32), first_word(run("sha256sum '" + path + "'")));

    // Python prints the checksum in decimal, hence std::to_string below instead of hex.
    const std::string zlib = run("python3 -c \"import zlib,sys; print(zlib.crc32(open(sys.argv[1],'rb').read()))\" '" + path + "'");
    EXPECT_EQ(std::to_string(vantroui_crc32_compute(bytes.data(), bytes.size())), first_word(zlib));
  }
}

// A game file is hashed a piece at a time: any split gives the digest of the whole.
TEST(LauncherDigest, Sha256InPiecesIsTheDigestOfTheWhole) {
  const auto bytes = pattern(3000);
  std::uint8_t whole[32];
  vantroui_sha256_compute(bytes.data(), bytes.size(), whole);
  for (const std::size_t piece : {1u, 55u, 56u, 64u, 65u, 999u}) {
    vantroui::Sha256Stream stream;
    // The last piece may be short: 3000 bytes in pieces of 999 leave 3.
    for (std::size_t at = 0; at < bytes.size(); at += piece) stream.update(bytes.data() + at, std::min(piece, bytes.size() - at));
    std::uint8_t out[32];
    stream.finish(out);
    EXPECT_EQ(hex(out, 32), hex(whole, 32)) << "pieces of " << piece;
  }
}

TEST(LauncherDigest, Sha1HexIsFortyLowerCaseDigitsAndANul) {
  std::uint8_t digest[20];
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<std::uint8_t>(0xA0 + i);
  char out[42];
  // Forty digits and the NUL fill out[0] to out[40]; this marker shows a write one byte too far.
  out[41] = 'X';
  vantroui_sha1_hex(digest, out);
  EXPECT_EQ(std::string(out), "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3");
  EXPECT_EQ(out[41], 'X');
}

}  // namespace
