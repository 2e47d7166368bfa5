#include "support/sliced_runner.h"

#include <algorithm>

#include "gba/ppu/gba_ppu_timing.h"
#include "runtime/session/execution_session.h"
#include "runtime/machine/machine_clock.h"
#include "runtime/core/runtime_arm.h"
#include "support/guest_stepper.h"

namespace gbavantro::testing {
namespace {

constexpr std::uint32_t kWakeFromHaltCycles = 7;  // as the free-running tick charges it

// Every target is "handled": the driver goes on interpreting at R15, which dispatch's caller
// has already set (the SWI vector after a software interrupt).
int interpret_every_target(std::uint32_t, int) { return 1; }

}  // namespace

SlicedRunner::SlicedRunner(MachineHarness& machine) : machine_(machine) {
  runtime_capture_arm_context(context_);
  context_.dispatch_hook = interpret_every_target;
  runtime_set_resumable_context(&context_);
  runtime_set_return_yield(true);
  runtime_session_execution(true);
}

SlicedRunner::~SlicedRunner() {
  runtime_session_execution(false);
  runtime_set_resumable_context(nullptr);
}

void SlicedRunner::advance(std::uint32_t cycles) {
  if (cycles != 0) runtime_session_tick_devices(cycles);
}

// The guest waits for an interrupt: device time passes one event at a time until one is taken.
void SlicedRunner::halted_step() {
  gba::GbaBus& bus = machine_.bus();
  const std::uint32_t step = std::min(machine::device_horizon(&bus, &machine_.ppu()), gba::kCyclesPerFrame);
  runtime_tick(step);  // session mode: the clock only
  advance(step);
  if (bus.io.irq_pending() && (g_cpu.cpsr & CPSR_I_BIT) == 0) {
    bus.io.halted = false;
    g_runtime_irq_from_halt = 1;
    runtime_tick(kWakeFromHaltCycles);
    advance(kWakeFromHaltCycles);
  }
}

void SlicedRunner::step() {
  gba::GbaBus& bus = machine_.bus();
  if (bus.io.halted) {
    halted_step();
    return;
  }
  runtime_set_return_yield(true);  // lifts the previous slice's suspension
  const std::uint64_t start = g_runtime_cycles;
  runtime_session_begin_slice(start + machine::device_horizon(&bus, &machine_.ppu()));
  std::uint64_t ran = 0;
  while (!runtime_should_yield()) {  // session mode: the session's check
    step_guest_instruction();
    ++ran;
  }
  ++slices_;
  instructions_ += ran;
  longest_slice_ = std::max(longest_slice_, ran);
  advance(static_cast<std::uint32_t>(g_runtime_cycles - start));
}

bool SlicedRunner::run_until_word(std::uint32_t ewram_offset, std::uint32_t value, std::uint64_t max_instructions) {
  const std::uint64_t limit = instructions_ + max_instructions;
  while (machine_.ewram_word(ewram_offset) != value) {
    if (instructions_ >= limit) return false;
    step();
  }
  return true;
}

}  // namespace gbavantro::testing
