/*
 * Writes synthetic images to a temporary directory, loads them through GbaBios::load_from_file and
 * checks the result, the error text and the state left in the object. A load passes two gates: an
 * exact size of 16384 bytes and then, if the caller gives one, a SHA-1 digest that must match
 * letter for letter. Reads are compared with the bytes written, and a refused or unloaded BIOS
 * reads as zero.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gba/cart/gba_bios.h"
#include "gba/digest/sha1.h"
#include "support/temp_dir.h"

namespace {

using gba::GbaBios;
using gbavantro::testing::TempDir;

// The shift adds one per 256-byte page, so neighbouring pages differ although i * 7 repeats every
// 256 bytes: offset 0x10 gives 0x70 and offset 0x110 gives 0x71.
std::vector<std::uint8_t> pattern_image(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  return bytes;
}

TEST(GbaBios, RefusesEveryFileThatIsNotExactly16KiB) {
  TempDir dir;
  const struct {
    std::size_t size;
    const char* error;
  } cases[] = {
      {16383, "BIOS size mismatch: expected 16384 bytes, got 16383"},
      {16385, "BIOS size mismatch: expected 16384 bytes, got 16385"},
      {0, "read failed: {path}: empty"},
  };
  for (const auto& c : cases) {
    GbaBios bios;
    std::string error;
    const std::string path = dir.write("bios.bin", pattern_image(c.size));
    EXPECT_FALSE(bios.load_from_file(path, "", &error)) << c.size;
    std::string expected = c.error;
    // The empty-file message carries the path, which is known only at run time, so the table holds
    // a six-character marker for it.
    if (const std::size_t at = expected.find("{path}"); at != std::string::npos) expected.replace(at, 6, path);
    EXPECT_EQ(error, expected);
    EXPECT_FALSE(bios.loaded);
    // A size refusal leaves no digest behind, while a digest refusal keeps the computed one for
    // the caller to show.
    EXPECT_TRUE(bios.sha1_hex.empty());
  }
}

TEST(GbaBios, MissingFileNamesThePath) {
  TempDir dir;
  GbaBios bios;
  std::string error;
  const std::string path = dir.file("absent.bin");
  EXPECT_FALSE(bios.load_from_file(path, "", &error));
  EXPECT_EQ(error, "open failed: " + path + ": No such file or directory");
}

TEST(GbaBios, EmptyExpectedDigestAcceptsAnyImageAndRecordsItsDigest) {
  TempDir dir;
  const auto bytes = pattern_image(16384);
  GbaBios bios;
  ASSERT_TRUE(bios.load_from_file(dir.write("bios.bin", bytes), "", nullptr));
  EXPECT_TRUE(bios.loaded);
  EXPECT_EQ(bios.sha1_hex, gba::sha1(bytes.data(), bytes.size()).hex());
  EXPECT_EQ(bios.read8(0x10), bytes[0x10]);
}

TEST(GbaBios, DigestMustMatchExactlyInLowerCase) {
  TempDir dir;
  const auto bytes = pattern_image(16384);
  const std::string path = dir.write("bios.bin", bytes);
  const std::string digest = gba::sha1(bytes.data(), bytes.size()).hex();
  std::string upper = digest;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));

  GbaBios good;
  EXPECT_TRUE(good.load_from_file(path, digest, nullptr));

  GbaBios bad;
  std::string error;
  EXPECT_FALSE(bad.load_from_file(path, upper, &error));
  EXPECT_EQ(error, "BIOS SHA-1 mismatch: got " + digest + " expected " + upper);
  EXPECT_FALSE(bad.loaded);
  EXPECT_EQ(bad.sha1_hex, digest);
  EXPECT_EQ(bad.read8(0), 0u);
  // The image holds 0x70 0x77 0x7E 0x85 at this offset, so a zero shows that the refused bytes
  // cannot be read.
  EXPECT_EQ(bad.read32(0x10), 0u);
}

TEST(GbaBios, NullErrorPointerIsNeverWritten) {
  TempDir dir;
  GbaBios bios;
  EXPECT_FALSE(bios.load_from_file(dir.write("short.bin", pattern_image(10)), "", nullptr));
  EXPECT_FALSE(bios.load_from_file(dir.file("absent.bin"), "", nullptr));
}

TEST(GbaBios, ReadsStopAtTheImageEndWithoutWrapping) {
  TempDir dir;
  auto bytes = pattern_image(16384);
  bytes[0x3FFC] = 0x11;
  bytes[0x3FFD] = 0x22;
  bytes[0x3FFE] = 0x33;
  bytes[0x3FFF] = 0x44;
  GbaBios bios;
  ASSERT_TRUE(bios.load_from_file(dir.write("bios.bin", bytes), "", nullptr));

  EXPECT_EQ(bios.read8(0x3FFF), 0x44u);
  EXPECT_EQ(bios.read16(0x3FFE), 0x4433u);
  EXPECT_EQ(bios.read32(0x3FFC), 0x44332211u);
  EXPECT_EQ(bios.read16(0x3FFD), 0x3322u);  // unaligned reads take the bytes that start there
  // A read that would cross the end gives zero as a whole, not the bytes that still fit.
  EXPECT_EQ(bios.read16(0x3FFF), 0u);
  EXPECT_EQ(bios.read32(0x3FFD), 0u);
  EXPECT_EQ(bios.read8(0x4000), 0u);
  // Added in 32 bits, 0xFFFFFFFF + 2 is 1 and 0xFFFFFFFE + 4 is 2, so a bounds check on such a sum
  // would let these reads through.
  EXPECT_EQ(bios.read16(0xFFFFFFFF), 0u);
  EXPECT_EQ(bios.read32(0xFFFFFFFE), 0u);
  EXPECT_EQ(bios.read32(0xFFFFFFFD), 0u);
}

TEST(GbaBios, FreshObjectReadsZero) {
  const GbaBios bios;
  EXPECT_FALSE(bios.loaded);
  EXPECT_EQ(bios.read8(0), 0u);
  EXPECT_EQ(bios.read16(0), 0u);
  EXPECT_EQ(bios.read32(0), 0u);
}

}  // namespace
