// The artwork the build draws into assets/img: every picture of the frame loop's table in the
// TGA form its loader takes (32-bit, so the controller picture keeps its own alpha instead of a
// colour key), and the flag sheet in the form the sheet reader takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "launcher/emoji/vantro_emoji.h"
#include "launcher/platform/launcher_platform.h"

namespace {

const std::string kImg = std::string(GBAVANTRO_BUILD_DIR) + "/assets/img/";

constexpr int kTgaHeaderBytes = 18;
constexpr int kTgaTypeOffset = 2, kTgaDepthOffset = 16;
constexpr int kTgaTrueColour = 2, kTgaTrueColourRle = 10;

struct Picture {
  const char* file;
  int width, height;
  bool opaque;  // else a transparent background around the drawing
};

// About twice the size the views draw them at: the loader filters linearly without mipmaps, so
// two texels a pixel is as much as it averages cleanly.
constexpr Picture kPictures[] = {
    {"boxart.tga", 432, 600, true},      {"pad_gba.tga", 240, 156, false},    {"brand_mark.tga", 88, 66, false},
    {"verdict_ok.tga", 40, 40, false},   {"verdict_warn.tga", 40, 40, false}, {"verdict_bad.tga", 40, 40, false},
    {"verdict_none.tga", 40, 40, false}, {"memcard.tga", 185, 205, false},    {"cart_empty.tga", 56, 56, false},
    {"cart_red.tga", 56, 56, false},     {"cart_blue.tga", 56, 56, false},    {"cart_yellow.tga", 56, 56, false},
    {"cart_green.tga", 56, 56, false},   {"tpak_empty.tga", 176, 224, false},
};

TEST(LauncherArtTest, PicturesAreTrueColourTgaWithAlpha) {
  for (const Picture& p : kPictures) {
    SCOPED_TRACE(p.file);
    const std::string path = kImg + p.file;
    unsigned char header[kTgaHeaderBytes] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    const size_t got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    ASSERT_EQ(got, sizeof header);
    EXPECT_TRUE(header[kTgaTypeOffset] == kTgaTrueColour || header[kTgaTypeOffset] == kTgaTrueColourRle);
    EXPECT_EQ(header[kTgaDepthOffset], 32);

    int w = 0, h = 0;
    unsigned char* rgba = launcher_image_load_rgba(path.c_str(), &w, &h);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(w, p.width);
    EXPECT_EQ(h, p.height);
    int opaque = 0, seen = 0;
    for (int i = 0; i < w * h; ++i) {
      opaque += rgba[i * 4 + 3] == 255 ? 1 : 0;
      seen += rgba[i * 4 + 3] != 0 ? 1 : 0;
    }
    if (p.opaque) {
      EXPECT_EQ(opaque, w * h);
    } else {
      EXPECT_EQ(rgba[3], 0) << "top-left pixel";
      EXPECT_GT(seen, w * h / 3) << "a drawing, not an empty picture";
    }
    launcher_image_free(rgba);
  }
}

TEST(LauncherArtTest, FlagSheetHoldsTheCountriesAndNothingElse) {
  ASSERT_EQ(vantro_emoji_flags_load((kImg + "flags.png").c_str()), 1);
  for (const char* code : {"US", "JP", "DE", "FR", "GB", "BR", "IN", "ZA", "CA", "se", "Mx"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(vantro_emoji_flags_has(code[0], code[1]), 1);
  }
  for (const char* code : {"AA", "ZZ", "XX", "QQ", "UU"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(vantro_emoji_flags_has(code[0], code[1]), 0);
  }
  int present = 0;
  for (char a = 'A'; a <= 'Z'; ++a)
    for (char b = 'A'; b <= 'Z'; ++b) present += vantro_emoji_flags_has(a, b);
  EXPECT_GE(present, 200);

  VantroEmojiBitmap flag{};
  ASSERT_EQ(vantro_emoji_flags_render('U', 'S', 20, &flag), 1);
  EXPECT_EQ(flag.height, 20);
  EXPECT_GE(flag.width, 20);  // a flag is a little wider than high
  EXPECT_LE(flag.width, 24);
  int opaque = 0;
  for (int i = 0; i < flag.width * flag.height; ++i) opaque += flag.pixels[i * 4 + 3] > 200 ? 1 : 0;
  EXPECT_GT(opaque, flag.width * flag.height / 3);
  vantro_emoji_free(&flag);
}

}  // namespace
