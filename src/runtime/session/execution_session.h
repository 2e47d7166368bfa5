// Execution sessions: guest code advanced in measured steps for lock-step runs of several
// machines. A step is one instruction, or a slice of instructions up to a cycle deadline that
// ends early before any instruction another machine could observe. In session mode the tick
// only counts, the driver steps the devices, and interrupts are entered at step boundaries only.
// Nothing in the game turns session mode on; the yield check and the tick honour it.
#pragma once

#include <cstdint>

namespace gbavantro {

// The runtime's clock state, saved and restored around runs of one machine.
struct RuntimeTimingContext {
  std::uint64_t runtime_cycles = 0;        // g_runtime_cycles
  std::uint64_t vblank_starts = 0;         // g_runtime_vblank_starts
  std::uint64_t yielded_vblank_start = 0;  // the VBlank the yield check last acted on
  std::uint64_t pending_cycles = 0;        // cycles the devices have not seen yet
  std::uint64_t event_budget = 0;          // the signed event budget, as its two's complement
};

void runtime_session_execution(bool on);
// The next step runs exactly one instruction.
void runtime_session_begin_instruction();
// The next step runs instructions until the clock reaches `deadline` or an unsafe instruction.
void runtime_session_begin_slice(std::uint64_t deadline);
// Called when a step reaches code in RAM through dispatch: a step already under way ends here
// (R15 = pc, translated frames unwound by RuntimeDispatchYield); a step that starts here runs
// as a single instruction. Nothing outside session mode.
void runtime_session_ram_dispatch_boundary(std::uint32_t pc);
// Steps the published devices by exactly `cycles`; no budget, pending count or interrupt entry.
void runtime_session_tick_devices(std::uint32_t cycles);

void runtime_capture_timing_context(RuntimeTimingContext& ctx);
// Puts the clock back and forgets everything derived from the old timeline (idle-loop sites,
// the last I/O read, VCOUNT-spin progress); g_runtime_state_epoch advances.
void runtime_restore_timing_context(const RuntimeTimingContext& ctx);

// The yield check while session mode is on (runtime_should_yield hands over to it): true ends
// the step with dispatch suspended at R15.
bool runtime_session_should_yield();

}  // namespace gbavantro
