// The native sprite pass driven by per-line sprite lists kept beside the compositor.
#pragma once

#include "gba/gba_ppu_line.h"

namespace gba::ppu_line {

// The sprite layer of a native line offered to layers, for lines without a foreign focus
// transform (which may move sprites between lines). Gives the same offers as visiting all 128
// entries.
void render_sprites_listed(const LineInput& in, LineLayers& layers);

}  // namespace gba::ppu_line
