// The colour emoji renderer: HarfBuzz shapes the sequence on the colour font (so joiner
// sequences, keycaps and tag sequences become their single glyphs), FreeType loads each glyph
// as a premultiplied BGRA bitmap (FT_LOAD_COLOR) at the font's bitmap strike, and the line is
// scaled to the asked height by area averaging before alpha is made straight.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/emoji/vantro_emoji.h"
#include "platform/regular_file.h"

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
constexpr int kMaxSide = 1024;       // bitmaps above this are refused
constexpr int kMaxCanvasWidth = 4 * kMaxSide;
constexpr int kChannels = 4;
constexpr long kFixedShift = 6;      // 26.6 fixed point

std::string g_font_path = kDefaultFont;
bool g_init_tried = false;
FT_Library g_library = nullptr;
FT_Face g_face = nullptr;

bool init() {
  if (g_init_tried) return g_face != nullptr;
  g_init_tried = true;
  if (FT_Init_FreeType(&g_library) != 0) return false;
  // FreeType opens the font itself: only a regular file is handed to it.
  if (!gbavantro::platform::regular_file_opens(g_font_path)) return false;
  if (FT_New_Face(g_library, g_font_path.c_str(), 0, &g_face) != 0) {
    g_face = nullptr;
    return false;
  }
  // Colour bitmap fonts come in fixed strikes: take the largest, then scale down.
  if (FT_HAS_FIXED_SIZES(g_face)) {
    int best = 0;
    for (int i = 1; i < g_face->num_fixed_sizes; ++i) {
      if (g_face->available_sizes[i].height > g_face->available_sizes[best].height) best = i;
    }
    if (FT_Select_Size(g_face, best) != 0) {
      FT_Done_Face(g_face);
      g_face = nullptr;
    }
  } else if (FT_Set_Pixel_Sizes(g_face, 0, 128) != 0) {
    FT_Done_Face(g_face);
    g_face = nullptr;
  }
  return g_face != nullptr;
}

// Premultiplied BGRA canvas of the shaped line at the strike size.
struct Canvas {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bgra;

  void blit(const FT_Bitmap& bm, int left, int top) {
    if (bm.pixel_mode != FT_PIXEL_MODE_BGRA) return;
    for (int y = 0; y < static_cast<int>(bm.rows); ++y) {
      const int cy = top + y;
      if (cy < 0 || cy >= height) continue;
      const std::uint8_t* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
      for (int x = 0; x < static_cast<int>(bm.width); ++x) {
        const int cx = left + x;
        if (cx < 0 || cx >= width) continue;
        std::uint8_t* d = &bgra[(static_cast<std::size_t>(cy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(cx)) * kChannels];
        const std::uint8_t* s = src + x * kChannels;
        const int inv = 255 - s[3];  // source over, premultiplied
        for (int c = 0; c < kChannels; ++c) d[c] = static_cast<std::uint8_t>(s[c] + d[c] * inv / 255);
      }
    }
  }
};

bool draw_line(const char* utf8, std::size_t length, Canvas& canvas) {
  hb_font_t* font = hb_ft_font_create_referenced(g_face);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, utf8, static_cast<int>(length), 0, static_cast<int>(length));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned int count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  const int ascender = static_cast<int>(g_face->size->metrics.ascender >> kFixedShift);
  const int descender = static_cast<int>(-(g_face->size->metrics.descender >> kFixedShift));
  long advance = 0;
  for (unsigned int i = 0; i < count; ++i) advance += pos[i].x_advance;
  canvas.width = static_cast<int>((advance + 63) >> kFixedShift);
  canvas.height = ascender + descender;
  // Bounded before allocating: a strike line is about 130 pixels high, and what is scaled from
  // it may be at most kMaxSide wide.
  bool ok = count > 0 && canvas.width > 0 && canvas.height > 0 && canvas.height <= kMaxSide &&
            canvas.width <= kMaxCanvasWidth;
  if (ok) canvas.bgra.assign(static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height) * kChannels, 0);
  long pen = 0;
  bool drew = false;
  for (unsigned int i = 0; ok && i < count; ++i) {
    if (info[i].codepoint != 0 && FT_Load_Glyph(g_face, info[i].codepoint, FT_LOAD_COLOR) == 0 &&
        FT_Render_Glyph(g_face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_GlyphSlot g = g_face->glyph;
      canvas.blit(g->bitmap, static_cast<int>((pen + pos[i].x_offset) >> kFixedShift) + g->bitmap_left,
                  ascender - g->bitmap_top - static_cast<int>(pos[i].y_offset >> kFixedShift));
      drew = drew || g->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
    }
    pen += pos[i].x_advance;
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  return ok && drew;
}

// Area-average the premultiplied canvas to height n, then make alpha straight (RGBA).
void scale_to(const Canvas& c, int w, int n, std::uint8_t* out) {
  for (int i = 0; i < n; ++i) {
    const int y0 = static_cast<int>(static_cast<long>(i) * c.height / n);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long>(i + 1) * c.height / n));
    for (int j = 0; j < w; ++j, out += kChannels) {
      const int x0 = static_cast<int>(static_cast<long>(j) * c.width / w);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long>(j + 1) * c.width / w));
      unsigned long sum[kChannels] = {0, 0, 0, 0};
      unsigned long count = 0;
      for (int y = y0; y < y1 && y < c.height; ++y) {
        for (int x = x0; x < x1 && x < c.width; ++x, ++count) {
          const std::uint8_t* p = &c.bgra[(static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) + static_cast<std::size_t>(x)) * kChannels];
          for (int k = 0; k < kChannels; ++k) sum[k] += p[k];
        }
      }
      const unsigned long a = count != 0 ? sum[3] / count : 0;
      out[3] = static_cast<std::uint8_t>(a);
      for (int k = 0; k < 3; ++k) {
        const unsigned long premul = count != 0 ? sum[2 - k] / count : 0;  // BGRA -> RGB
        out[k] = static_cast<std::uint8_t>(a == 0 ? 0 : std::min(255ul, premul * 255 / a));
      }
    }
  }
}

}  // namespace

namespace vantro_emoji {
void set_font_path(const char* path) { g_font_path = path != nullptr ? path : ""; }
}  // namespace vantro_emoji

extern "C" const char* vantro_emoji_freetype_name(void) { return "freetype"; }

extern "C" int vantro_emoji_render_freetype(const char* utf8, size_t length, int pixel_height, VantroEmojiBitmap* out) {
  if (out == nullptr) return 0;
  *out = VantroEmojiBitmap{};
  if (utf8 == nullptr || length == 0 || length > INT32_MAX || pixel_height <= 0 || pixel_height > kMaxSide || !init()) {
    return 0;
  }
  Canvas canvas;
  if (!draw_line(utf8, length, canvas)) return 0;
  const long w = (static_cast<long>(canvas.width) * pixel_height + canvas.height - 1) / canvas.height;
  if (w < 1 || w > kMaxSide) return 0;
  auto* pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(w) * static_cast<std::size_t>(pixel_height) * kChannels));
  if (pixels == nullptr) return 0;
  scale_to(canvas, static_cast<int>(w), pixel_height, pixels);
  out->width = static_cast<int>(w);
  out->height = pixel_height;
  out->pixels = pixels;
  return 1;
}
