// The native sprite pass driven by per-line sprite lists kept beside the compositor.
#pragma once

#include "gba/ppu/gba_ppu_line.h"

namespace gba::ppu_line {

// The sprite layer of a native line offered to layers, for lines without a foreign focus
// transform (which may move sprites between lines). Gives the same offers as visiting all 128
// entries.
void render_sprites_listed(const LineInput& in, LineLayers& layers);

// Whether a semi-transparent sprite covers the native line (0..159), from the same lists. The
// compositor asks before the line's other passes; the line's sprite pass then takes the lists
// as checked, so nothing may change object memory between the two calls.
bool listed_sprites_blend(const std::uint8_t* oam, std::uint16_t dispcnt, std::uint32_t line);

}  // namespace gba::ppu_line
