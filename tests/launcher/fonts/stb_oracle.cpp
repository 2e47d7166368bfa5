/*
 * Runs stb_truetype over a font and reports how it went. The library is compiled in here with its
 * assertions redirected to a file-wide counter, which run_reader_like_the_atlas clears at the
 * start and copies into its result at the end, so runs must not overlap on several threads.
 */
#include "launcher/fonts/stb_oracle.h"

#include <vector>

namespace font_test {
namespace {
int g_assertions = 0;
void note_assertion() { ++g_assertions; }
}  // namespace
}  // namespace font_test

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
// Has to come before the include, because the library defines its own version only when none
// exists. After a failed check the reader carries on with the same values.
#define STBTT_assert(x) ((x) ? (void)0 : font_test::note_assertion())
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace font_test {
namespace {

constexpr float kPixelHeight = 18.0f;
constexpr int kOversample = 2;
// The atlas packs glyphs into a texture at most 4,096 wide and 32,768 tall; larger ones are left
// out before they are drawn.
constexpr int kMaxGlyphWidth = 4096;
constexpr int kMaxGlyphHeight = 32768;
// Limits the area even when both sides are within bounds: 4,096 x 4,096 just fits, one more row
// does not.
constexpr long kMaxGlyphPixels = 1L << 24;

}  // namespace

ReaderRun run_reader_like_the_atlas(const Bytes& font, const std::uint16_t* ranges) {
  g_assertions = 0;
  ReaderRun run;
  stbtt_fontinfo info{};
  const int offset = stbtt_GetFontOffsetForIndex(font.data(), 0);
  run.opened = offset >= 0 && stbtt_InitFont(&info, font.data(), offset) != 0;
  if (run.opened) {
    const float scale = stbtt_ScaleForPixelHeight(&info, kPixelHeight);
    int ascent = 0, descent = 0, line_gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &line_gap);
    std::vector<unsigned char> pixels;
    for (const std::uint16_t* r = ranges; r[0] != 0 && r[1] != 0; r += 2) {
      // The counter is an int because a 16-bit one would wrap at 0xFFFF and never pass a range
      // ending there.
      for (int c = r[0]; c <= r[1]; ++c) {
        const int glyph = stbtt_FindGlyphIndex(&info, c);
        if (glyph == 0) continue;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(&info, glyph, scale * kOversample, scale * kOversample, 0, 0, &x0, &y0, &x1, &y1);
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        const int w = x1 - x0;
        const int h = y1 - y0;
        ++run.glyphs;
        // Counted above before this test, so a glyph without an outline, such as a space, still
        // adds to run.glyphs.
        if (w <= 0 || h <= 0 || w > kMaxGlyphWidth || h > kMaxGlyphHeight || long{w} * h > kMaxGlyphPixels) continue;
        pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        stbtt_MakeGlyphBitmapSubpixel(&info, pixels.data(), w, h, w, scale * kOversample, scale * kOversample, 0, 0, glyph);
      }
    }
  }
  run.assertions = g_assertions;
  return run;
}

}  // namespace font_test
