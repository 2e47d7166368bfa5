// The extended wide view: rows of a view wider and taller than the 240 x 160 game screen, and
// the process-wide flags that decide which margin pixels are painted black.
#pragma once

#include <cstdint>

// Both side margins black on lines with a background enabled.
extern int g_ws_pillarbox;
extern int g_ws_pillarbox_left;
extern int g_ws_pillarbox_right;
// The game supplies its own margin content.
extern int g_ws_authored_margin_layers;

namespace gba {

// One view row: line runs from -top to 159 + bottom; writes width * 3 bytes at
// out + (top + line) * width * 3. View column v shows native column v - left.
void render_scanline_wide(std::uint8_t* out, std::int32_t line, std::uint16_t dispcnt,
                          const std::uint8_t* io, const std::uint8_t* vram,
                          const std::uint8_t* oam, const std::uint8_t* pal, std::uint32_t width,
                          std::uint32_t left, std::uint32_t top);

}  // namespace gba
