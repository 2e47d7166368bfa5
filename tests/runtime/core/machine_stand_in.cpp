// Test-only stand-ins for the machine runtime that the hand-written family calls: the tick
// counts cycles, and the yield check stops every frame when the guest reaches the stop pc.
#include "runtime/core/runtime_arm.h"
#include "runtime/core/test_family.h"

extern "C" {

void runtime_tick(uint32_t cycles) { g_family_ticks += cycles; }

bool runtime_should_yield(void) { return g_cpu.R[15] == g_family_stop_pc; }

}  // extern "C"
