/*
 * Checks the PNG and BMP writers and the rules that pick and name the frames of a dump series.
 * Pictures go from gradient() through a writer to a temporary file, and the decoders must give
 * back the same RGB bytes; file sizes and block lengths pin the layout as well. The series tests
 * set environment variables and then build a FrameDumpSeries from them, so the variables must be
 * in place before from_environment() runs.
 */
#include "runner/debug_modes/frame_dump.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "runner/e2e/support/image_decode.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

using testing::TempDir;

// Neighbouring channels, pixels and rows get different values, so a swapped channel or row shows
// up: the first pixel is 0, 7, 14 and the second 22, 29, 36.
std::vector<std::uint8_t> gradient(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 3);
  return rgb;
}

TEST(FrameDumpPng, FullFrameIsStoredInTwoBlocksAndDecodesToTheInput) {
  TempDir dir;
  const auto rgb = gradient(240, 160);
  const std::string path = dir.file("f.png");
  ASSERT_TRUE(write_png(path, rgb.data(), 240, 160));
  const auto file = testing::read_bytes(path);
  // The 115,388 bytes are 160 rows of 1 filter byte and 720 colour bytes (115,360), two 5-byte
  // block headers, 6 bytes of zlib framing and 12 of chunk framing.
  EXPECT_EQ(file.size(), 115433u);  // 8 + 25 + 115,388 + 12
  const testing::DecodedImage image = testing::decode_stored_png(file);
  ASSERT_TRUE(image.ok) << image.error;
  EXPECT_EQ(image.width, 240u);
  EXPECT_EQ(image.height, 160u);
  // A stored deflate block holds at most 65,535 bytes, so the 115,360 bytes of rows leave 49,825
  // for the second.
  EXPECT_EQ(image.stored_block_lengths, (std::vector<std::uint32_t>{65535, 49825}));
  EXPECT_EQ(image.rgb, rgb);
}

TEST(FrameDumpPng, EmptyImageStillHasOneFinalBlock) {
  TempDir dir;
  const std::string path = dir.file("empty.png");
  // With height 0 there are no pixels to read, so null is accepted; the stream still needs a final
  // block, here of length 0.
  ASSERT_TRUE(write_png(path, nullptr, 240, 0));
  const testing::DecodedImage image = testing::decode_stored_png(testing::read_bytes(path));
  ASSERT_TRUE(image.ok) << image.error;
  EXPECT_EQ(image.stored_block_lengths, (std::vector<std::uint32_t>{0}));
}

TEST(FrameDumpBmp, OddWidthRowsArePaddedAndStoredBottomUp) {
  TempDir dir;
  const auto rgb = gradient(241, 3);
  const std::string path = dir.file("f.bmp");
  ASSERT_TRUE(write_bmp(path, rgb.data(), 241, 3));
  const auto file = testing::read_bytes(path);
  // A row takes 241 * 3 = 723 bytes and is padded to a multiple of four, 724; the headers take 54.
  EXPECT_EQ(file.size(), 54u + 724u * 3u);
  // The first stored row is the bottom one, blue first.
  const std::size_t bottom = 2 * 241 * 3;
  EXPECT_EQ(file[54], rgb[bottom + 2]);
  EXPECT_EQ(file[56], rgb[bottom]);
  const testing::DecodedImage image = testing::decode_bmp24(file);
  ASSERT_TRUE(image.ok) << image.error;
  EXPECT_EQ(image.rgb, rgb);
}

TEST(FrameDumpWriters, ReportFailureWhenTheFolderIsMissing) {
  TempDir dir;
  const auto rgb = gradient(2, 2);
  EXPECT_FALSE(write_png(dir.file("missing/f.png"), rgb.data(), 2, 2));
  EXPECT_FALSE(write_bmp(dir.file("missing/f.bmp"), rgb.data(), 2, 2));
}

TEST(FrameDumpSeries, NamesCarryAtLeastSixDigitsAndAreCut) {
  EXPECT_EQ(frame_dump_path("d", 5), "d/f_000005.png");
  EXPECT_EQ(frame_dump_path("d", 1234567), "d/f_1234567.png");
  // Uncut, this path would have 613 characters.
  EXPECT_EQ(frame_dump_path(std::string(600, 'x'), 1).size(), kMaxFrameDumpPath);
}

TEST(FrameDumpSeries, StartAndCountFromTheEnvironment) {
  setenv("GBAVANTRO_FRAMEDUMP_DIR", "", 1);  // set at all turns the series on
  // Hexadecimal is accepted: 0x64 is frame 100, so 99 is still too early.
  setenv("GBAVANTRO_FRAMEDUMP_START", "0x64", 1);
  setenv("GBAVANTRO_FRAMEDUMP_COUNT", "3", 1);
  FrameDumpSeries series = FrameDumpSeries::from_environment();
  EXPECT_FALSE(series.wants(99));
  for (std::uint64_t frame = 100; frame <= 102; ++frame) {
    ASSERT_TRUE(series.wants(frame));
    // The caller counts the frames it has written; wants() only answers, and the third increment
    // finishes the series.
    ++series.written;
  }
  EXPECT_TRUE(series.finished());
  EXPECT_FALSE(series.wants(103));
}

TEST(FrameDumpSeries, OffWithoutDirectoryAndNeverFinishedWithCountZero) {
  unsetenv("GBAVANTRO_FRAMEDUMP_DIR");
  EXPECT_FALSE(FrameDumpSeries::from_environment().wants(0));
  setenv("GBAVANTRO_FRAMEDUMP_DIR", "out", 1);
  setenv("GBAVANTRO_FRAMEDUMP_COUNT", "0", 1);
  const FrameDumpSeries series = FrameDumpSeries::from_environment();
  EXPECT_FALSE(series.wants(0));
  // A count of zero must not be taken as already reached.
  EXPECT_FALSE(series.finished());
}

// A count past the 32-bit range saturates as the command line's numbers do, rather than wrap.
TEST(FrameDumpSeries, CountBeyondThirtyTwoBitsSaturates) {
  setenv("GBAVANTRO_FRAMEDUMP_DIR", "out", 1);
  // 4294967297 is 2^32 + 1 and would wrap to 1. Parsing stops at the first character that is no
  // digit, so "12abc" gives 12 and "abc" gives 0.
  const struct {
    const char* text;
    std::int32_t count;
  } cases[] = {{"99999999999", INT32_MAX}, {"4294967297", INT32_MAX}, {"-99999999999", INT32_MIN},
               {"12abc", 12},              {"abc", 0}};
  for (const auto& c : cases) {
    setenv("GBAVANTRO_FRAMEDUMP_COUNT", c.text, 1);
    EXPECT_EQ(FrameDumpSeries::from_environment().count, c.count) << c.text;
  }
}

}  // namespace
}  // namespace gbavantro
