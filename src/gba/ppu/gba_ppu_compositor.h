// The native scanline compositor: one visible line of the game screen into 240 RGB888 pixels
// from the display registers, video RAM, object attribute memory and palette RAM.
#pragma once

#include <cstdint>

namespace gba {

// Writes 720 bytes at out + line * 720; lines past the last visible one are ignored.
void render_scanline_internal(std::uint8_t* out, std::uint32_t line, std::uint16_t dispcnt,
                              const std::uint8_t* io, const std::uint8_t* vram,
                              const std::uint8_t* oam, const std::uint8_t* pal);

// The same line written at row (720 bytes) instead of at its place in a frame.
void render_scanline_row(std::uint8_t* row, std::uint32_t line, std::uint16_t dispcnt,
                         const std::uint8_t* io, const std::uint8_t* vram,
                         const std::uint8_t* oam, const std::uint8_t* pal);

// Sets the mask entries (240 of them) covered by opaque texels of object-window sprites.
void mark_obj_window_scanline(bool* mask, std::uint32_t line, std::uint16_t dispcnt,
                              const std::uint8_t* vram, const std::uint8_t* oam);

}  // namespace gba
