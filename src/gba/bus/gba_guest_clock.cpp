/*
 * Keeps one pointer to a cycle counter and one program counter callback, both consulted afresh on
 * every query, so the counter must outlive its registration.
 */
#include "gba/bus/gba_guest_clock.h"

namespace gba {

namespace {
const std::uint64_t* g_cycles_source = nullptr;
GuestPcSource g_pc_source = nullptr;
}  // namespace

void set_guest_clock_source(const std::uint64_t* cycles, GuestPcSource current_pc) {
  g_cycles_source = cycles;
  g_pc_source = current_pc;
}

std::uint64_t guest_clock_cycles() { return g_cycles_source != nullptr ? *g_cycles_source : 0; }

std::uint32_t guest_clock_pc() { return g_pc_source != nullptr ? g_pc_source() : 0; }

}  // namespace gba
