// Whether the instruction at R15 may run inside a slice: true only when its effects stay
// inside this machine (registers, work RAM, palette, VRAM, OAM; loads from ROM past the
// header). Anything that touches I/O, save memory, the BIOS vectors or cannot be analysed ends
// the slice before it, which only shortens slices.
#pragma once

#include <cstddef>

#include "runtime/core/runtime_arm.h"

namespace gba {
class GbaBus;
}

namespace gbavantro {

bool multiplayer_slice_safe(const gba::GbaBus& bus, const ArmCpuState& cpu);

// Decoded instructions the check keeps (for tests of its bound).
std::size_t multiplayer_slice_cache_size();

}  // namespace gbavantro
