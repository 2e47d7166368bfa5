// Blank card images: layout frame by frame, check bytes, and the file writer's failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "launcher/media/memcard_format.h"
#include "support/temp_dir.h"

namespace {

// Builds a blank card image in memory and compares it with the expected layout, then checks that
// the file writer puts exactly that image on disk. The image is cut into frames of 128 bytes,
// whose last byte is a check over the 127 before it.
constexpr std::size_t kFrame = 128;

std::vector<std::uint8_t> image() {
  std::vector<std::uint8_t> v(VANTROUI_MEMCARD_BYTES);
  vantroui_memcard_build_image(v.data());
  return v;
}

// The check byte itself is left out. For a frame that starts with 'M' and 'C', 0x4D ^ 0x43 gives
// 0x0E; an even number of 0xFF bytes cancels out.
std::uint8_t xor127(const std::uint8_t* f) {
  std::uint8_t x = 0;
  for (std::size_t i = 0; i < kFrame - 1; ++i) x ^= f[i];
  return x;
}

TEST(MemcardFormat, FramesOfTheManagementBlock) {
  const auto v = image();
  struct Case {
    int first, last;
    std::vector<std::uint8_t> head;
    std::uint8_t check;
  };
  const Case cases[] = {
      {0, 0, {'M', 'C', 0}, 0x0E},
      {1, 15, {0xA0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0}, 0xA0},
      {16, 35, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0}, 0x00},
      {36, 62, {0, 0, 0, 0}, 0x00},
      {63, 63, {'M', 'C', 0}, 0x0E},
  };
  for (const Case& c : cases) {
    for (int i = c.first; i <= c.last; ++i) {
      const std::uint8_t* f = v.data() + static_cast<std::size_t>(i) * kFrame;
      for (std::size_t b = 0; b < c.head.size(); ++b) EXPECT_EQ(f[b], c.head[b]) << "frame " << i << " byte " << b;
      // Stops at the first wrong byte, so one broken frame does not flood the report.
      for (std::size_t b = 10; b < kFrame - 1; ++b) ASSERT_EQ(f[b], 0) << "frame " << i << " byte " << b;
      EXPECT_EQ(f[kFrame - 1], c.check) << "frame " << i;
      if (i <= 35) {
        EXPECT_EQ(f[kFrame - 1], xor127(f)) << "frame " << i;
      }
    }
  }
  // The 64 frames of 128 bytes end at 0x2000, and everything after them is filled with 0xFF.
  for (std::size_t i = 0x2000; i < v.size(); ++i) ASSERT_EQ(v[i], 0xFF) << i;
}

TEST(MemcardFormat, FileIsReplacedWholeAndEmptyPathCreatesNothing) {
  gbavantro::testing::TempDir dir;
  // The old content differs from a blank card and has its own length, so leftover bytes would make
  // the comparison fail.
  const std::string path = dir.write("card.mcd", std::vector<std::uint8_t>(300000, 0x55));
  EXPECT_EQ(vantroui_memcard_format_file(path.c_str()), 0);
  EXPECT_EQ(gbavantro::testing::read_bytes(path), image());
  EXPECT_EQ(vantroui_memcard_format_file(""), -1);
  EXPECT_EQ(vantroui_memcard_format_file(nullptr), -1);
  EXPECT_EQ(vantroui_memcard_format_file(dir.file("missing/card.mcd").c_str()), -1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

}  // namespace
