// The country-flag sheet: 26 x 26 cells, row = first letter, column = second letter; a fully
// transparent cell means "no flag". Flags are resampled by area averaging weighted by alpha, so
// transparent pixels never darken an edge.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/emoji/vantro_emoji.h"
#include "platform/regular_file.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wcast-qual"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

// Keeps one decoded flag sheet in file-level state and cuts single flags out of it. Loading
// replaces the sheet, then derives the cell size and a table of the cells that hold a flag; the
// lookup and the renderer only read that state. A UTF-8 pair is first turned into two letters,
// which the lookup checks and the renderer turns into a cell position. Nothing here locks, so
// loading must not overlap a lookup or a render.
constexpr int kLetters = 26;
constexpr int kChannels = 4;
constexpr int kAlpha = 3;
// A sheet is decoded whole; larger sides are refused before decoding (at most 64 MiB of pixels).
constexpr int kMaxSheetSide = 4096;
constexpr std::size_t kFlagBytes = 8;
// Regional indicators U+1F1E6 to U+1F1FF share these three UTF-8 bytes; only the fourth, 0xA6 to
// 0xBF, tells the letter.
constexpr unsigned char kRegionalLead[3] = {0xF0, 0x9F, 0x87};
constexpr unsigned char kRegionalA = 0xA6, kRegionalZ = 0xBF;
constexpr int kRegionalToAscii = 0x65;  // 0xA6 - 'A'

// Owned here and released with stbi_image_free. Null means no sheet, and then the sizes below must
// not be used.
unsigned char* g_sheet = nullptr;
int g_sheet_w = 0;
int g_cell_w = 0;
int g_cell_h = 0;
// One entry per cell at row * 26 + column, so "FR" is 5 * 26 + 17 = 147. Filled once per load to
// spare lookups a pixel scan.
unsigned char g_present[kLetters * kLetters];

// Accepts either case and gives 0 to 25, or -1, which callers must rule out before indexing.
int letter_index(int c) {
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

// Reads g_cell_w and g_cell_h, so both must already describe this sheet. One pixel with non-zero
// alpha is enough.
bool cell_has_pixels(const unsigned char* sheet, int width, int row, int col) {
  for (int y = row * g_cell_h; y < (row + 1) * g_cell_h; ++y) {
    const unsigned char* p = sheet + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                      static_cast<std::size_t>(col * g_cell_w)) * kChannels;
    for (int x = 0; x < g_cell_w; ++x, p += kChannels) {
      if (p[kAlpha] != 0) return true;
    }
  }
  return false;
}

// [first, end) of the source span that output index i of n covers, at least one, inside size.
void span_of(int i, int n, int size, int& first, int& end) {
  // Shrinking 10 pixels to 4 gives a step of 2.5, so index 1 covers [2, 5). Enlarging 10 to 20
  // gives 0.5, so index 0 starts as the empty [0, 0) and is widened to [0, 1) below.
  const float step = static_cast<float>(size) / static_cast<float>(n);
  first = static_cast<int>(std::floor(static_cast<float>(i) * step));
  end = static_cast<int>(std::floor(static_cast<float>(i + 1) * step));
  // Float rounding must not carry the span past the cell, where the neighbouring flag begins.
  if (first >= size) first = size - 1;
  if (end <= first) end = first + 1;
  if (end > size) end = size;
}

// Rounds half up and caps at 255, because converting a larger double to a byte is undefined.
unsigned char rounded(double v) { return static_cast<unsigned char>(v + 0.5 > 255.0 ? 255.0 : v + 0.5); }

}  // namespace

extern "C" {

// Returns 0 on failure and leaves an earlier sheet in place, since the globals change only after
// every check has passed.
int vantro_emoji_flags_load(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  // A 4096 x 4096 sheet is 64 MiB as raw pixels; with room for a header, no file of one is larger.
  constexpr std::uint64_t kHeaderRoom = std::uint64_t{1} << 20;
  constexpr std::uint64_t kMaxSheetFileBytes = std::uint64_t{kMaxSheetSide} * kMaxSheetSide * kChannels + kHeaderRoom;
  std::vector<std::uint8_t> file;
  if (!gbavantro::platform::read_regular_file(path, kMaxSheetFileBytes, &file, nullptr) || file.empty()) return 0;
  // The limit passed to the read is 67,108,864 + 1,048,576 = 68,157,440 bytes, which fits an int.
  const int file_size = static_cast<int>(file.size());
  int w = 0, h = 0, channels = 0;
  // Reads only the header, so a bad size costs no pixel memory. Sides must divide by 26: 1300
  // gives 50-pixel cells, 1310 is refused.
  if (stbi_info_from_memory(file.data(), file_size, &w, &h, &channels) == 0 || w < kLetters || h < kLetters || w % kLetters != 0 ||
      h % kLetters != 0 || w > kMaxSheetSide || h > kMaxSheetSide) {
    return 0;
  }
  // Forces four channels whatever the file holds. An image without alpha comes out opaque, so all
  // its cells count as flags.
  unsigned char* pixels = stbi_load_from_memory(file.data(), file_size, &w, &h, &channels, kChannels);
  if (pixels == nullptr) return 0;
  // Decoding writes w and h again, and these are the values the cell arithmetic relies on.
  if (w < kLetters || h < kLetters || w % kLetters != 0 || h % kLetters != 0 || w > kMaxSheetSide || h > kMaxSheetSide) {
    stbi_image_free(pixels);
    return 0;
  }
  stbi_image_free(g_sheet);
  g_sheet = pixels;
  g_sheet_w = w;
  g_cell_w = w / kLetters;
  g_cell_h = h / kLetters;
  // Must follow the cell sizes set above, which cell_has_pixels uses.
  for (int r = 0; r < kLetters; ++r) {
    for (int c = 0; c < kLetters; ++c) g_present[r * kLetters + c] = cell_has_pixels(g_sheet, w, r, c) ? 1 : 0;
  }
  return 1;
}

int vantro_emoji_flags_available(void) { return g_sheet != nullptr ? 1 : 0; }

int vantro_emoji_flags_has(int first, int second) {
  const int r = letter_index(first), c = letter_index(second);
  // The index tests come before the table access, so -1 never reaches it.
  return g_sheet != nullptr && r >= 0 && c >= 0 && g_present[r * kLetters + c] != 0 ? 1 : 0;
}

// Writes upper-case letters only when both halves are valid; either output pointer may be null.
int vantro_emoji_flags_code(const char* utf8, size_t length, char* first, char* second) {
  if (utf8 == nullptr || length != kFlagBytes) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(utf8);
  for (std::size_t half = 0; half < kFlagBytes; half += 4) {
    if (std::memcmp(b + half, kRegionalLead, sizeof kRegionalLead) != 0 || b[half + 3] < kRegionalA ||
        b[half + 3] > kRegionalZ) {
      return 0;
    }
  }
  if (first != nullptr) *first = static_cast<char>(b[3] - kRegionalToAscii);
  if (second != nullptr) *second = static_cast<char>(b[7] - kRegionalToAscii);
  return 1;
}

// The pixels come from malloc because vantro_emoji_free releases them with free. On failure out
// stays zeroed.
int vantro_emoji_flags_render(int first, int second, int pixel_height, VantroEmojiBitmap* out) {
  if (out == nullptr) return 0;
  *out = VantroEmojiBitmap{};
  if (vantro_emoji_flags_has(first, second) == 0 || pixel_height <= 0) return 0;
  // Keeps the cell's proportions: a 60 x 40 cell at height 20 becomes 30 wide. A very narrow cell
  // can round to 0 and is refused.
  const int w = static_cast<int>(static_cast<double>(g_cell_w) * pixel_height / g_cell_h + 0.5);
  if (w <= 0) return 0;
  auto* pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(w) * pixel_height * kChannels));
  if (pixels == nullptr) return 0;
  const int x0 = letter_index(second) * g_cell_w, y0 = letter_index(first) * g_cell_h;
  std::uint8_t* o = pixels;
  for (int i = 0; i < pixel_height; ++i) {
    int ry = 0, ry_end = 0;
    span_of(i, pixel_height, g_cell_h, ry, ry_end);
    for (int j = 0; j < w; ++j, o += kChannels) {
      int rx = 0, rx_end = 0;
      span_of(j, w, g_cell_w, rx, rx_end);
      double sa = 0, sr = 0, sg = 0, sb = 0;
      int count = 0;
      for (int y = ry; y < ry_end; ++y) {
        const unsigned char* p = g_sheet + (static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(g_sheet_w) +
                                            static_cast<std::size_t>(x0 + rx)) * kChannels;
        for (int x = rx; x < rx_end; ++x, p += kChannels, ++count) {
          const double a = p[kAlpha] / 255.0;
          sa += a;
          sr += p[0] * a;
          sg += p[1] * a;
          sb += p[2] * a;
        }
      }
      // Without this a fully transparent span would divide by zero.
      if (count == 0 || sa <= 0) {
        std::memset(o, 0, kChannels);
        continue;
      }
      // Colour is divided by the alpha sum but alpha by the pixel count. One opaque red and one
      // transparent pixel give red 255 with alpha 128, not a darker red.
      o[0] = rounded(sr / sa);
      o[1] = rounded(sg / sa);
      o[2] = rounded(sb / sa);
      o[kAlpha] = rounded(sa / count * 255.0);
    }
  }
  out->width = w;
  out->height = pixel_height;
  out->pixels = pixels;
  return 1;
}

}  // extern "C"

namespace vantro_emoji {

void unload_flags_for_tests() {
  stbi_image_free(g_sheet);
  g_sheet = nullptr;
  g_sheet_w = 0;
  g_cell_w = 0;
  g_cell_h = 0;
  std::memset(g_present, 0, sizeof g_present);
}

}  // namespace vantro_emoji
