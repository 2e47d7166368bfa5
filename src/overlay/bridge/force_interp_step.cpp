// Forced interpretation: the whole guest run one instruction per slice in the reference
// interpreter, with no translated code at all. The run loop and the interrupt entry call the
// step instead of the dispatcher while g_force_interp is set.
//
// The step's data accesses go through the runtime's bus functions, so I/O sees the devices
// caught up to the current cycle exactly as translated loads and stores do; a whole cartridge
// then runs with the same timing in both.
// The step takes the same inline tick, yield check and page reads as translated code.
#define RUNTIME_ARM_FAST_PATHS 1

#include <cstdio>

#include "gba/bus/gba_bus.h"
#include "overlay/bridge/arm_cpu_bridge.h"
#include "overlay/bridge/interp_step_common.h"
#include "runtime/core/mod_function_hooks.h"
#include "runtime/machine/machine_clock.h"
#include "runtime/machine/runtime_bus_bridge.h"

int g_force_interp = 0;
uint32_t g_runtime_force_interp_step_active = 0;

namespace gbavantro {

std::uint8_t ForceInterpBus::read8(std::uint32_t address) { return static_cast<std::uint8_t>(bus_read_u8(address)); }
std::uint16_t ForceInterpBus::read16(std::uint32_t address) {
  return static_cast<std::uint16_t>(bus_read_u16(address));
}
std::uint32_t ForceInterpBus::read32(std::uint32_t address) { return bus_read_u32(address); }
void ForceInterpBus::write8(std::uint32_t address, std::uint8_t value) { bus_write_u8(address, value); }
void ForceInterpBus::write16(std::uint32_t address, std::uint16_t value) { bus_write_u16(address, value); }
void ForceInterpBus::write32(std::uint32_t address, std::uint32_t value) { bus_write_u32(address, value); }
std::uint32_t ForceInterpBus::access_cycles(std::uint32_t address, std::uint8_t size, bool sequential) const {
  return bus_.access_cycles(address, size, sequential);
}

}  // namespace gbavantro

using namespace gbavantro;
namespace ic = gbavantro::interp_common;

namespace {

// The record the forced step runs on. Its status fields stay unpacked from g_step_cpsr_word
// between steps, so a step that finds the status word it left behind (nearly every one) skips
// the unpack, and one that changes no flag skips the pack. Only the guest thread steps.
armv4t::CPUState g_step_state;
std::uint32_t g_step_cpsr_word = 0;
bool g_step_cpsr_known = false;

// R0-R15 and the thumb flag from g_cpu; the status fields only where the word differs from the
// one they were unpacked from.
inline void load_registers_reusing_status(armv4t::CPUState& state) {
  bridge_detail::copy_words(state.R, g_cpu.R);
  const std::uint32_t word = g_cpu.cpsr;
  if (!g_step_cpsr_known || word != g_step_cpsr_word) {
    armv4t::cpsr_unpack(state.cpsr, word);
    g_step_cpsr_word = word;
    g_step_cpsr_known = true;
  }
  state.thumb_state = (word & CPSR_T_BIT) != 0;
}

static_assert(armv4t::StepResult::Next < armv4t::StepResult::Branch &&
                  armv4t::StepResult::Branch < armv4t::StepResult::ExceptionReturn,
              "the two plain results come first");

// The step's cycles on the inline tick, under its own name for the cycle probe.
inline void tick_interpreted(std::uint32_t cycles) {
  g_tick_ctx = "finterp";
  runtime_tick(cycles);
  g_tick_ctx = "gen";
}

}  // namespace

extern "C" void runtime_force_interp_step(void) {
  // The published machine read in place: active_bus() is a call per instruction.
  gba::GbaBus* const bus = machine::g_active_bus;
  if (bus == nullptr) return;
  if (mod_function_hooks_enabled() &&
      gba_mod_function_entry(g_cpu.R[15], (g_cpu.cpsr & CPSR_T_BIT) ? 1 : 0, &g_cpu) != 0) {
    return;
  }

  // The yield check must not send this very step back to the interpreter predicate.
  g_runtime_force_interp_step_active = 1;
  const bool yield = runtime_should_yield();
  g_runtime_force_interp_step_active = 0;
  if (yield) return;

  const std::uint32_t pc = g_cpu.R[15];
  const bool thumb = (g_cpu.cpsr & CPSR_T_BIT) != 0;
  ic::set_fetch_inputs(*bus, pc, thumb);
  if (g_runtime_insn_trace != 0) runtime_insn_fp();

  // The cached record itself: nothing decodes until the step's last use of it.
  const ic::DecodedSlot& slot = ic::fetch_decode_slot(*bus, pc, thumb);
  const armv4t::Instr& instr = slot.instr;
  // Only a step that may touch a bank or the mode takes the whole register file; any other
  // leaves the banks of both records alone, so they are neither loaded nor stored. The bank
  // fields of `state` are then never read.
  armv4t::CPUState& state = g_step_state;
  if (slot.needs_banks) {
    load_arm_cpu_into_interp(g_cpu, state);
    g_step_cpsr_word = g_cpu.cpsr;
    g_step_cpsr_known = true;
  } else {
    load_registers_reusing_status(state);
  }
  const std::uint16_t status_before = armv4t::cpsr_bits::raw(state.cpsr);
  const std::uint32_t mode_before = state.cpsr.mode;
  ForceInterpBus data_bus(*bus);
  std::uint32_t cycles = 1;
  const armv4t::StepResult r = armv4t::Interpreter::step(state, data_bus, instr, &cycles);
  if (slot.needs_banks) {
    store_interp_into_arm_cpu(state, g_cpu);
  } else {
    bridge_detail::copy_words(g_cpu.R, state.R);
    // Untouched fields pack to the word they came from, less the bits the record drops.
    g_cpu.cpsr = armv4t::cpsr_bits::raw(state.cpsr) == status_before ? g_step_cpsr_word & armv4t::cpsr_bits::kWordBits
                                                                      : armv4t::cpsr_pack(state.cpsr);
  }
  g_step_cpsr_word = g_cpu.cpsr;
  // Nearly every step ends in sequence or in a branch: one compare sends both to the tick.
  if (r <= armv4t::StepResult::Branch) [[likely]] {
    tick_interpreted(cycles);
  } else if (r == armv4t::StepResult::Undefined) {
    runtime_undefined_instruction(instr.address);
  } else if (ic::is_interpreter_failure(r)) {
    std::fprintf(stderr,
                 "runtime_arm: FORCE-INTERP hit interpreter %s at pc=0x%08X. The reference interpreter cannot "
                 "execute this op; add its lowering in src/armv4t/interpreter.\n",
                 ic::failure_name(r), instr.address);
    ic::fatal_stop();
  } else if (r == armv4t::StepResult::Swi) {
    g_cpu.R[15] = ic::next_instruction(instr);
    runtime_swi(instr.swi_imm);
  } else {  // an exception return
    runtime_note_interpreted_exception_return(mode_before);
    tick_interpreted(cycles);
  }

  const std::uint32_t next_pc = g_cpu.R[15];
  const bool next_thumb = (g_cpu.cpsr & CPSR_T_BIT) != 0;
  ic::set_fetch_inputs(*bus, next_pc, next_thumb);
  ic::latch_bios_fetch_if_halted(*bus, next_pc, next_thumb);
}
