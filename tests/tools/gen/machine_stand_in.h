// Test-only stand-ins for the machine half of the runtime, which translated families call:
// ticks are counted, memory is a flat 64 KiB of IWRAM (other reads return 0, other writes are
// dropped), nothing ever yields, and a software interrupt only records its comment field.
#pragma once

#include <cstdint>

extern "C" {
extern std::uint64_t g_stand_in_ticks;
extern std::uint32_t g_stand_in_swi_count;
extern std::uint32_t g_stand_in_last_swi;
}
