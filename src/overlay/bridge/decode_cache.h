// Decoded instructions of the interpreter, kept by address. A slot holds the instruction word it
// was decoded from and is used only while the fetch returns that same word: a write to code
// (self-modifying code, code copied into RAM, a new image) invalidates the entry by changing
// what the fetch sees, with no write hook on the bus. Private to src/overlay.
#pragma once

#include <cstdint>

#include "armv4t/arm_ir.h"
#include "gba/bus/gba_bus.h"

namespace gbavantro::interp_common {

// The instruction at pc, fetched from the bus exactly as an uncached fetch would read it.
const armv4t::Instr& fetch_decode_cached(gba::GbaBus& bus, std::uint32_t pc, bool thumb);

// Empties every slot (tests; a slot is never wrong, only unused).
void decode_cache_clear();

}  // namespace gbavantro::interp_common
