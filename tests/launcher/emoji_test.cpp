// Emoji scanning, rendering through the colour font, and generated flag sheets.
#include <gtest/gtest.h>

#include <string>

#include "launcher/flag_sheet_writer.h"
#include "launcher/emoji/vantro_emoji.h"
#include "support/fresh_process.h"
#include "support/temp_dir.h"

namespace {

using launcher_test::Sheet;

TEST(EmojiScan, Sequences) {
  const std::string man = "\xF0\x9F\x91\xA8", woman = "\xF0\x9F\x91\xA9", girl = "\xF0\x9F\x91\xA7";
  const std::string zwj = "\xE2\x80\x8D", vs = "\xEF\xB8\x8F";
  const std::string black_flag = "\xF0\x9F\x8F\xB4";
  const std::string tags = "\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xB3";  // g b s
  const std::string cancel = "\xF3\xA0\x81\xBF";
  const struct {
    std::string text;
    bool found;
    std::size_t start, size;
  } cases[] = {
      {"a\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "b", true, 1, 8},          // thumbs up, skin tone
      {"1" + vs + "\xE2\x83\xA3", true, 0, 7},                          // keycap
      {"#\xE2\x83\xA3", true, 0, 4},
      {"1", false, 0, 0},
      {"x\xE2\x9D\xA4", false, 0, 0},                                   // U+2764 needs U+FE0F
      {"x\xE2\x9D\xA4" + vs, true, 1, 6},
      {man + zwj + woman + zwj + girl, true, 0, 18},
      {man + zwj, true, 0, 4},                                          // trailing joiner left out
      {black_flag + tags + cancel, true, 0, 20},
      {black_flag + tags, true, 0, 4},                                  // unclosed tags left out
      {"\xF0\x9F\x87\xBA" "A", true, 0, 4},                             // lone regional indicator
      {"\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8", true, 0, 8},                 // flag
      {"\xFF\xFE\xF0\x9F\x98", false, 0, 0},                            // malformed, cut
      {"ab\xF0\x9F\x98\x80", true, 2, 4},
  };
  for (const auto& c : cases) {
    std::size_t start = 99, size = 99;
    EXPECT_EQ(vantro_emoji_scan(c.text.data(), c.text.size(), 0, &start, &size), c.found ? 1 : 0) << c.text;
    if (c.found) {
      EXPECT_EQ(start, c.start) << c.text;
      EXPECT_EQ(size, c.size) << c.text;
    }
  }
  std::size_t s = 0, n = 0;
  const std::string two = "\xF0\x9F\x98\x80 \xF0\x9F\x98\x81";
  ASSERT_EQ(vantro_emoji_scan(two.data(), two.size(), 1, &s, &n), 1);
  EXPECT_EQ(s, 5u);
  EXPECT_EQ(vantro_emoji_scan(nullptr, 4, 0, &s, &n), 0);
  EXPECT_EQ(vantro_emoji_scan(two.data(), two.size(), 0, nullptr, &n), 0);
}

TEST(EmojiRender, ColourFontDrawsColouredPixels) {
  EXPECT_STREQ(vantro_emoji_backend_name(), "freetype");
  VantroEmojiBitmap b{};
  ASSERT_EQ(vantro_emoji_render("\xF0\x9F\x98\x80", 4, 16, &b), 1);
  EXPECT_EQ(b.height, 16);
  EXPECT_GE(b.width, 12);
  EXPECT_LE(b.width, 24);
  int coloured = 0;
  for (int i = 0; i < b.width * b.height; ++i) {
    const std::uint8_t* p = b.pixels + i * 4;
    if (p[3] > 128 && (p[0] != p[1] || p[1] != p[2])) ++coloured;
  }
  EXPECT_GT(coloured, 20);
  vantro_emoji_free(&b);
  EXPECT_EQ(b.pixels, nullptr);
  EXPECT_EQ(vantro_emoji_render("\xF0\x9F\x98\x80", 4, 0, &b), 0);
  EXPECT_EQ(vantro_emoji_render("", 0, 16, &b), 0);
  vantro_emoji_free(nullptr);
}

// The font is opened and the backend probed once per process, at the first render: the case
// runs in a process of its own, where no earlier case has opened the real font.
TEST(EmojiRender, WithoutTheFontTheBackendIsNone) {
  gbavantro::testing::in_fresh_process([] {
    vantro_emoji::set_font_path("/nonexistent/emoji.ttf");
    EXPECT_STREQ(vantro_emoji_backend_name(), "none");
    EXPECT_EQ(vantro_emoji_backend_available(), 0);
    VantroEmojiBitmap b{};
    EXPECT_EQ(vantro_emoji_render("\xF0\x9F\x98\x80", 4, 16, &b), 0);
  });
}

// Each case starts and ends with no sheet loaded.
class FlagSheet : public ::testing::Test {
 protected:
  void SetUp() override { vantro_emoji::unload_flags_for_tests(); }
  void TearDown() override { vantro_emoji::unload_flags_for_tests(); }
  bool load(const Sheet& s) {
    return vantro_emoji_flags_load(dir_.write("flags.png", launcher_test::png_of(s)).c_str()) == 1;
  }
  gbavantro::testing::TempDir dir_;
};

TEST_F(FlagSheet, SizesAndCells) {
  EXPECT_FALSE(load(Sheet(1300, 1299)));
  EXPECT_FALSE(load(Sheet(25, 26)));
  EXPECT_EQ(vantro_emoji_flags_available(), 0);
  Sheet s(1300, 1300);
  s.fill(18 * 50, 20 * 50, 50, 50, 0, 0, 255, 255);  // row U, column S
  ASSERT_TRUE(load(s));
  EXPECT_EQ(vantro_emoji_flags_has('U', 'S'), 1);
  EXPECT_EQ(vantro_emoji_flags_has('u', 's'), 1);
  EXPECT_EQ(vantro_emoji_flags_has('S', 'U'), 0);
  EXPECT_EQ(vantro_emoji_flags_has('1', 'S'), 0);
  VantroEmojiBitmap b{};
  ASSERT_EQ(vantro_emoji_flags_render('u', 's', 20, &b), 1);
  EXPECT_EQ(b.width, 20);
  EXPECT_EQ(b.height, 20);
  EXPECT_EQ(b.pixels[2], 255);
  vantro_emoji_free(&b);
  // The sequence goes to the sheet before the font.
  ASSERT_EQ(vantro_emoji_render("\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8", 8, 20, &b), 1);
  EXPECT_EQ(b.width, 20);
  vantro_emoji_free(&b);
  EXPECT_FALSE(load(Sheet(26, 27)));  // a failed load keeps the sheet
  EXPECT_EQ(vantro_emoji_flags_has('U', 'S'), 1);
}

TEST_F(FlagSheet, ResamplingWeightsByAlpha) {
  Sheet s(60 * 26, 40 * 26);
  s.fill(0, 0, 30, 40, 255, 0, 0, 255);  // cell A A: left half opaque red, right half clear
  s.fill(60, 0, 60, 40, 0, 255, 0, 255);  // cell A B: green
  ASSERT_TRUE(load(s));
  VantroEmojiBitmap b{};
  ASSERT_EQ(vantro_emoji_flags_render('A', 'B', 20, &b), 1);
  EXPECT_EQ(b.width, 30);
  EXPECT_EQ(b.height, 20);
  vantro_emoji_free(&b);
  ASSERT_EQ(vantro_emoji_flags_render('A', 'A', 1, &b), 1);
  ASSERT_EQ(b.width, 2);  // 60 x 40 at one pixel: 1.5 rounds to 2
  vantro_emoji_free(&b);
  Sheet square(26 * 2, 26 * 2);
  square.fill(0, 0, 1, 2, 255, 0, 0, 255);
  ASSERT_TRUE(load(square));
  ASSERT_EQ(vantro_emoji_flags_render('A', 'A', 1, &b), 1);
  ASSERT_EQ(b.width, 1);
  EXPECT_EQ(b.pixels[0], 255);
  EXPECT_EQ(b.pixels[1], 0);
  EXPECT_EQ(b.pixels[3], 128);
  vantro_emoji_free(&b);
  EXPECT_EQ(vantro_emoji_flags_render('A', 'C', 1, &b), 0);
  EXPECT_EQ(vantro_emoji_flags_render('A', 'A', 0, &b), 0);
}

TEST(FlagCode, RegionalPairs) {
  char a = 0, b = 0;
  EXPECT_EQ(vantro_emoji_flags_code("\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8", 8, &a, &b), 1);
  EXPECT_EQ(a, 'U');
  EXPECT_EQ(b, 'S');
  EXPECT_EQ(vantro_emoji_flags_code("\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8x", 9, &a, &b), 0);
  EXPECT_EQ(vantro_emoji_flags_code("\xF0\x9F\x87\xA5\xF0\x9F\x87\xB8", 8, &a, &b), 0);
  EXPECT_EQ(vantro_emoji_flags_code("\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8", 8, nullptr, nullptr), 1);
}

}  // namespace
