// Text backgrounds of the extended view where producers take part: pixel by pixel, each pixel
// may be remapped to another native position, may take its map entry from a producer when it
// lies beyond the game screen, and margin pixels of authored layers ignore the window enables.
// Without producers the tile-by-tile pass of the native compositor draws the whole row instead.
#include "gba/ppu/wide/gba_ppu_wide.h"
#include "gba/ppu/wide/gba_ppu_wide_row.h"

namespace gba::ppu_wide {

namespace {

using ppu_line::layer_meta;
using ppu_line::layer_rank;

constexpr int kEntryFromProvider = 1;
constexpr int kEntryFromMap = 2;

bool layer_listed(std::uint32_t layers, std::uint32_t bg) { return ((layers >> bg) & 1u) != 0; }

// Where one pixel samples the background, and which window control governs it.
struct Sample {
  std::int32_t x;
  std::int32_t y;
  std::uint8_t control;
};

// The remapping producers and the window rules; false drops the pixel.
bool locate(const WideRow& row, const ppu_line::TextBg& t, std::uint32_t v, Sample& s) {
  const std::int32_t d = row.native_column(v);
  const std::int32_t line = row.line;
  const bool margin = !is_native_column(d) || !is_native_line(line);
  s = Sample{d, line, row.layers.control[v]};

  if (g_ws_bg_xy_provider != nullptr && layer_listed(g_ws_bg_xy_provider_layers, t.bg)) {
    std::int32_t x = d;
    std::int32_t y = line;
    const int answer = g_ws_bg_xy_provider(t.bg, d, line, &x, &y);
    if (answer < 0) {
      return false;
    }
    if (answer > 0) {
      s.x = x;
      s.y = y;
      if (is_native_column(x)) {
        // The position sampled decides the window: the line's own controls, or the window
        // registers worked out for another line (where the object window cannot be known).
        if (y == line) {
          s.control = row.native_control[x];
        } else {
          if ((row.in.dispcnt & video::kDispcntObjWinEnable) != 0) {
            return false;
          }
          s.control = ppu_line::window_control_at(row.in, x, y);
        }
        if ((s.control & t.enable_bit) == 0) {
          return false;
        }
      }
      return true;
    }
  }

  const bool authored_margin = margin && row.authored;
  if (!authored_margin && (s.control & t.enable_bit) == 0) {
    return false;
  }
  if (g_ws_bg_x_provider != nullptr && layer_listed(g_ws_bg_x_provider_layers, t.bg)) {
    std::int32_t x = d;
    const int answer = g_ws_bg_x_provider(t.bg, v, line, &x);
    if (answer < 0) {
      return false;
    }
    if (answer > 0) {
      if (!is_native_column(d) && is_native_column(x) &&
          (row.native_control[x] & t.enable_bit) == 0) {
        return false;
      }
      s.x = x;
    }
  }
  return true;
}

}  // namespace

bool text_bg_needs_hooks(const WideRow& row, std::uint32_t bg) {
  const bool windows = (row.in.dispcnt & video::kDispcntAnyWindow) != 0;
  return !row.native_line || g_ws_tilemap_provider != nullptr ||
         (g_ws_bg_x_provider != nullptr && layer_listed(g_ws_bg_x_provider_layers, bg)) ||
         (g_ws_bg_xy_provider != nullptr && layer_listed(g_ws_bg_xy_provider_layers, bg)) ||
         (row.authored && windows);
}

void render_text_bg_hooked(WideRow& row, std::uint32_t bg) {
  const ppu_line::TextBg t = ppu_line::decode_text_bg(row.in, bg);
  const auto layer = static_cast<std::uint8_t>(bg);
  for (std::uint32_t v = 0; v < row.width; ++v) {
    Sample s;
    if (!locate(row, t, v, s)) {
      continue;
    }
    // Unsigned wrap then the power-of-two mask: the floor modulo of positions left of or above
    // the map origin.
    const std::uint32_t mx = (static_cast<std::uint32_t>(s.x) + t.hofs) & t.width_mask;
    const std::uint32_t my = (static_cast<std::uint32_t>(s.y) + t.vofs) & t.height_mask;
    std::uint16_t entry = t.entry_at(row.in.vram, mx, my);
    if ((!is_native_column(s.x) || !is_native_line(s.y)) && g_ws_tilemap_provider != nullptr) {
      std::uint16_t supplied = entry;
      const int answer = g_ws_tilemap_provider(bg, s.x, s.y, &supplied);
      if (answer == kEntryFromProvider) {
        entry = supplied;
      } else if (answer != kEntryFromMap) {
        continue;
      }
    }
    const std::uint32_t index = t.texel_at(row.in.vram, entry, mx, my);
    if (index == 0) {
      continue;
    }
    row.layers.insert(v, layer_rank(t.key, layer_meta(layer, t.flags.pick(s.control))),
                      row.in.bg_color(index));
  }
}

}  // namespace gba::ppu_wide
