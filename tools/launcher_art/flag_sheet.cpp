#include "flag_sheet.h"

#include <algorithm>
#include <cstring>

#include "launcher/emoji/vantro_emoji.h"

namespace launcher_art {
namespace {

constexpr int kLetters = 26;
constexpr int kChannels = 4;
constexpr std::size_t kPairBytes = 8;
// U+1F1E6..U+1F1FF in UTF-8: F0 9F 87 A6..BF.
constexpr unsigned char kIndicatorLead[3] = {0xF0, 0x9F, 0x87};
constexpr unsigned char kIndicatorA = 0xA6;

// ZZ is a code kept for private use: no country will ever have it, so the font draws for it
// whatever it draws for a pair it does not know.
constexpr int kNoCountry = 'Z' - 'A';

// A pair the font does not know either stays two letter glyphs, twice as wide as a flag, or
// becomes the font's flag for an unknown region (the same picture for every such pair).
bool one_glyph(const VantroEmojiBitmap& b) { return b.width * 2 < b.height * 3; }

bool same_picture(const VantroEmojiBitmap& a, const VantroEmojiBitmap& b) {
  return a.pixels != nullptr && b.pixels != nullptr && a.width == b.width && a.height == b.height &&
         std::memcmp(a.pixels, b.pixels, static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height) * kChannels) == 0;
}

bool render_pair(int row, int column, int cell_height, VantroEmojiBitmap* out) {
  char pair[kPairBytes];
  std::memcpy(pair, kIndicatorLead, 3);
  pair[3] = static_cast<char>(kIndicatorA + row);
  std::memcpy(pair + 4, kIndicatorLead, 3);
  pair[7] = static_cast<char>(kIndicatorA + column);
  return vantro_emoji_render_freetype(pair, kPairBytes, cell_height, out) != 0;
}

struct Drawn {
  int row, column;
  VantroEmojiBitmap bitmap;
};

}  // namespace

int FlagSheet::width() const { return kLetters * cell_width; }
int FlagSheet::height() const { return kLetters * cell_height; }

bool draw_flag_sheet(const char* font_path, int cell_height, FlagSheet* sheet, std::string* error) {
  vantro_emoji::set_font_path(font_path);
  VantroEmojiBitmap unknown{};
  render_pair(kNoCountry, kNoCountry, cell_height, &unknown);
  std::vector<Drawn> drawn;
  int cell_width = 0;
  for (int row = 0; row < kLetters; ++row) {
    for (int column = 0; column < kLetters; ++column) {
      VantroEmojiBitmap b{};
      if (!render_pair(row, column, cell_height, &b)) continue;
      if (!one_glyph(b) || same_picture(b, unknown)) {
        vantro_emoji_free(&b);
        continue;
      }
      cell_width = std::max(cell_width, b.width);
      drawn.push_back({row, column, b});
    }
  }
  vantro_emoji_free(&unknown);
  if (drawn.empty()) {
    *error = std::string("no flag glyph drawn from ") + font_path;
    return false;
  }
  sheet->cell_width = cell_width;
  sheet->cell_height = cell_height;
  sheet->flags = static_cast<int>(drawn.size());
  const std::size_t stride = static_cast<std::size_t>(sheet->width()) * kChannels;
  sheet->rgba.assign(stride * static_cast<std::size_t>(sheet->height()), 0);
  for (Drawn& d : drawn) {
    // Centred across its cell: every flag glyph has the same advance, so this is a no-op unless
    // the font mixes widths.
    const int x0 = d.column * cell_width + (cell_width - d.bitmap.width) / 2;
    const int y0 = d.row * cell_height;
    for (int y = 0; y < d.bitmap.height; ++y) {
      std::memcpy(&sheet->rgba[static_cast<std::size_t>(y0 + y) * stride + static_cast<std::size_t>(x0) * kChannels],
                  d.bitmap.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(d.bitmap.width) * kChannels,
                  static_cast<std::size_t>(d.bitmap.width) * kChannels);
    }
    vantro_emoji_free(&d.bitmap);
  }
  return true;
}

}  // namespace launcher_art
