// The font atlas (Latin text font, Japanese, symbols, monochrome emoji and colour-emoji sprites)
// and the Dear ImGui style taken from the theme.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>
#include <imgui.h>

#include "launcher/window/launcher_backend_internal.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/emoji/vantro_emoji.h"
#include "launcher/window/launcher_font_file.h"
#include "launcher/window/launcher_font_ranges.h"

namespace vui_backend {
namespace {

// Builds the font atlas for one content scale and derives the widget style from the theme.
// apply_scale drives the work: it clears the atlas, adds a base font, merges the Japanese and
// symbol glyphs into it, and reserves rectangles for emoji sprites and, with the built-in font,
// for an ellipsis. Only after the atlas is built do those rectangles have positions, so their
// pixels are painted last. The sprites, their rectangle ids and the dirty flag are shared globals,
// and a current Dear ImGui context must exist before apply_scale or apply_style runs.
static_assert(std::is_same_v<ImWchar, std::uint16_t>, "the font ranges are written as 16-bit characters");
// The emoji font's ranges (U+1F300-U+1F5FF, U+1F600-U+1F64F, U+1F680-U+1F6FF, U+1F900-U+1F9FF)
// lie above U+FFFF, where 1.86's 16-bit characters cannot reach: that font adds no glyph here.
constexpr size_t kSpriteByteBudget = kEmojiSpriteByteLimit;
constexpr int kOversample = 2;

// Keeps the emoji backend line to one print per process, however often the atlas is rebuilt.
bool s_logged = false;

// The built-in font (used when the Latin font is missing) has no "…", which every cut text ends
// in: the atlas gets a glyph of three dots for it instead of the fallback "?". Its dots sit on
// the built-in font's baseline (11 of its 13 pixels).
constexpr ImWchar kEllipsisChar = 0x2026;
constexpr float kBuiltinBaseline = 11.0f / 13.0f;
constexpr float kDotsPerPixel = 1.0f / 8;
constexpr int kEllipsisDots = 3;

// Only reserves the space and metrics; the returned id goes to paint_ellipsis_glyph once the atlas
// is built.
int add_ellipsis_glyph(ImFontAtlas* atlas, ImFont* font, float size) {
  // At size 20 a dot is int(2.5 + 0.5) = 3 pixels, the glyph 3 * 5 = 15 wide with an advance of
  // 21, and its top sits at 16.9 - 3 = 13.9, so the dots end on the baseline.
  const int dot = std::max(1, static_cast<int>(size * kDotsPerPixel + 0.5f));
  const int width = dot * (2 * kEllipsisDots - 1);
  return atlas->AddCustomRectFontGlyph(font, kEllipsisChar, width, dot, static_cast<float>(width + 2 * dot),
                                       ImVec2(static_cast<float>(dot) * 0.5f, size * kBuiltinBaseline - dot));
}

// An id of -1 means the Latin font loaded and there is nothing to paint.
void paint_ellipsis_glyph(ImFontAtlas* atlas, int rect_id) {
  const ImFontAtlasCustomRect* r = rect_id >= 0 ? atlas->GetCustomRectByIndex(rect_id) : nullptr;
  // Dear ImGui leaves X at 0xFFFF for a rectangle it could not pack; writing there would land
  // outside the glyph's own area.
  if (r == nullptr || r->X == 0xFFFF) return;
  unsigned char* pixels = nullptr;
  int atlas_w = 0, atlas_h = 0;
  // The atlas keeps this RGBA buffer and hands out the same one on later calls, so pixels written
  // here stay in the texture.
  atlas->GetTexDataAsRGBA32(&pixels, &atlas_w, &atlas_h);
  // The rectangle was requested one dot high, so its height gives the dot size back.
  const int dot = r->Height;
  for (int y = 0; y < r->Height; ++y)
    for (int x = 0; x < r->Width; ++x) {
      unsigned char* p = pixels + (static_cast<size_t>(r->Y + y) * atlas_w + r->X + x) * 4;
      const bool ink = (x / dot) % 2 == 0;  // dot, gap, dot, gap, dot
      // The colour is white everywhere and alpha alone carries the shape, so the text colour tints
      // the dots like any other glyph.
      p[0] = p[1] = p[2] = 255;
      p[3] = ink ? 255 : 0;
    }
}

// The atlas frees the fonts it is given when it is cleared: each build gets its own copy of the
// checked bytes. Null for a font that was not usable (nothing is added for it).
ImFont* add_font(ImFontAtlas* atlas, const std::vector<unsigned char>& bytes, float size, ImFontConfig* c,
                 const ImWchar* ranges) {
  if (bytes.empty()) return nullptr;
  // The copy must come from Dear ImGui's allocator, because the atlas releases it with the
  // matching free.
  void* copy = IM_ALLOC(bytes.size());
  std::memcpy(copy, bytes.data(), bytes.size());
  return atlas->AddFontFromMemoryTTF(copy, static_cast<int>(bytes.size()), size, c, ranges);
}

// With merge set, the glyphs join the font added just before instead of forming a new one, so a
// font must already be in the atlas.
ImFontConfig font_config(bool merge, bool snap) {
  ImFontConfig c;
  c.OversampleH = c.OversampleV = kOversample;
  c.MergeMode = merge;
  c.PixelSnapH = snap;
  return c;
}

void render_sprites(int px) {
  // Sprites depend on the pixel size alone, so a rebuild at the same size reuses them.
  if (px == g_emoji_px) return;
  g_emoji_px = px;
  g_emoji_sprite_bytes = 0;
  for (EmojiSprite& s : g_emoji_sprites) {
    s.pixels.clear();
    s.ready = false;
    // Skips instead of leaving the loop: the remaining sprites must still be emptied and marked
    // not ready, or they would keep pixels of the previous size.
    if (g_emoji_sprite_bytes > kSpriteByteBudget) continue;
    VantroEmojiBitmap bitmap{};
    if (vantro_emoji_render(s.text.data(), s.text.size(), px, &bitmap) == 0) continue;
    s.width = bitmap.width;
    s.height = bitmap.height;
    const size_t bytes = static_cast<size_t>(bitmap.width) * bitmap.height * 4;
    // The sprite keeps its own copy, since the bitmap is freed just below.
    s.pixels.assign(bitmap.pixels, bitmap.pixels + bytes);
    s.ready = true;
    vantro_emoji_free(&bitmap);
    g_emoji_sprite_bytes += bytes;
  }
}

void copy_sprites_into_atlas(ImFontAtlas* atlas) {
  bool any = false;
  for (const EmojiSprite& s : g_emoji_sprites) any = any || (s.ready && s.rect_id >= 0);
  if (!any) return;
  unsigned char* pixels = nullptr;
  int atlas_w = 0, atlas_h = 0;
  atlas->GetTexDataAsRGBA32(&pixels, &atlas_w, &atlas_h);
  for (const EmojiSprite& s : g_emoji_sprites) {
    if (!s.ready || s.rect_id < 0) continue;
    const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(s.rect_id);
    if (r == nullptr || r->X == 0xFFFF) continue;
    // The smaller of both sizes bounds the copy, so neither the sprite's pixels nor the reserved
    // rectangle is overrun.
    const int rows = std::min<int>(s.height, r->Height);
    const int cols = std::min<int>(s.width, r->Width);
    // Rows are copied one at a time because the strides differ: atlas_w pixels in the atlas,
    // s.width in the sprite.
    for (int y = 0; y < rows; ++y)
      std::memcpy(pixels + (static_cast<size_t>(r->Y + y) * atlas_w + r->X) * 4, s.pixels.data() + static_cast<size_t>(y) * s.width * 4,
                  static_cast<size_t>(cols) * 4);
  }
}

}  // namespace

const std::uint16_t* japanese_ranges() {
  // The ranges are the library's own static table; an atlas only hands them out.
  return ImFontAtlas().GetGlyphRangesJapanese();
}

FontFiles load_fonts() {
  return read_font_files(FontPaths{asset("assets/fonts/LatoLatin-Regular.ttf"), asset("assets/fonts/NotoSansJP-Subset.ttf"),
                                   asset("assets/fonts/NotoSansSymbols2-Regular.ttf")});
}

bool atlas_needs_rebuild(float content_scale, float built_scale) {
  return content_scale != built_scale || g_emoji_atlas_dirty;
}

void apply_scale(const LauncherTheme& theme, const FontFiles& fonts, float content_scale) {
  ImGuiIO& io = ImGui::GetIO();
  ImFontAtlas* atlas = io.Fonts;
  // Clearing also drops the custom rectangles, so font pointers and rectangle ids from an earlier
  // build are invalid from here on.
  atlas->Clear();
  const float density = content_scale > 0.0f ? content_scale : 1.0f;
  const float size = vui::font_raster_size(theme.text_body, density);
  ImFontConfig latin_config = font_config(false, false);
  ImFont* latin = add_font(atlas, fonts.latin, size, &latin_config, kLatinRanges);
  int ellipsis_rect = -1;
  if (latin == nullptr) {
    ImFontConfig c = font_config(false, false);
    // Without an explicit size the built-in font would come out at its default 13 pixels.
    c.SizePixels = size;
    latin = atlas->AddFontDefault(&c);
    if (latin != nullptr) ellipsis_rect = add_ellipsis_glyph(atlas, latin, size);
  }
  // The merged fonts come after the Latin or built-in one, which serves as their base.
  ImFontConfig japanese_config = font_config(true, false);
  add_font(atlas, fonts.japanese, size, &japanese_config, japanese_ranges());
  ImFontConfig symbols_config = font_config(true, true);
  add_font(atlas, fonts.symbols, size, &symbols_config, kSymbolRanges);
  vui::apply_font_density(density);

  // Rounds to the nearest pixel: a body size of 17.6 gives sprites of 18.
  render_sprites(static_cast<int>(theme.text_body + 0.5f));
  for (EmojiSprite& s : g_emoji_sprites) {
    // Reset before any skip, so that a sprite left out of this build does not keep an id from the
    // cleared atlas.
    s.rect_id = -1;
    const ImWchar ch = vui::to_imgui_char(s.codepoint);
    if (!s.ready || latin == nullptr || ch == 0) continue;
    // The advance leaves one pixel after the sprite, and the offset centres it on the body size:
    // 20 with a height of 16 moves it down by 2.
    s.rect_id = atlas->AddCustomRectFontGlyph(latin, ch, s.width, s.height, static_cast<float>(s.width + 1),
                                              ImVec2(0, (theme.text_body - s.height) * 0.5f));
  }
  // Packing happens here; both painting steps below need the final rectangle positions.
  atlas->Build();
  copy_sprites_into_atlas(atlas);
  paint_ellipsis_glyph(atlas, ellipsis_rect);
  g_emoji_atlas_dirty = false;
  if (!s_logged) {
    s_logged = true;
    std::fprintf(stderr, "[vui] color emoji backend: %s; flags: %s\n", vantro_emoji_backend_name(),
                 vantro_emoji_flags_available() != 0 ? "bundled sheet" : "provider");
  }
  apply_style(theme);
}

void apply_style(const LauncherTheme& t) {
  // Starts from a fresh style and replaces the global one at the end, so repeated calls do not
  // build on each other and colours not set here stay those of the dark preset.
  ImGuiStyle style;
  ImGui::StyleColorsDark(&style);
  style.WindowPadding = ImVec2(t.space_l, t.space_l);
  style.FramePadding = ImVec2(t.space_m, t.space_s);
  style.ItemSpacing = ImVec2(t.space_m, t.space_s);
  style.WindowRounding = style.ChildRounding = t.radius_l;
  style.FrameRounding = style.GrabRounding = t.radius_s;
  style.ChildBorderSize = style.FrameBorderSize = 1.0f;
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = t.text;
  c[ImGuiCol_TextDisabled] = t.text_dim;
  c[ImGuiCol_WindowBg] = t.bg;
  c[ImGuiCol_ChildBg] = c[ImGuiCol_PopupBg] = c[ImGuiCol_ScrollbarBg] = t.panel;
  c[ImGuiCol_Border] = c[ImGuiCol_ScrollbarGrab] = c[ImGuiCol_Separator] = t.border;
  c[ImGuiCol_FrameBg] = c[ImGuiCol_Button] = t.control;
  c[ImGuiCol_FrameBgHovered] = c[ImGuiCol_FrameBgActive] = c[ImGuiCol_ScrollbarGrabHovered] =
      c[ImGuiCol_ButtonHovered] = c[ImGuiCol_Header] = c[ImGuiCol_HeaderHovered] = t.control_hover;
  c[ImGuiCol_CheckMark] = c[ImGuiCol_ButtonActive] = c[ImGuiCol_HeaderActive] = t.accent;
  vui::set_text_link_colour(t.accent_text);
  c[vui::kColNavCursor] = t.info;
  ImGui::GetStyle() = style;
}

}  // namespace vui_backend
