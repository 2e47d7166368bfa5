// The interpreter bridge: runs guest code the translation missed, one instruction at a time in
// the reference interpreter, until translated code can take over again.
//
// Where it stops decides whether the translated code around it stays consistent:
//  - inside a translated call chain, at the return address the caller pushed; that entry is
//    then popped, as the return it stands for has happened;
//  - at top level, at LR, or at the first address with a dispatch row;
//  - inside an interrupt handler neither the call-return stack nor LR says anything about this
//    code, so only a dispatch row stops it, or the exception return that completes the
//    interrupt level the bridge was entered at. Past that return the interrupted code runs
//    again, and the interrupt entry still waiting further up the host stack would roll its
//    R0-R3 and R12 back over whatever the bridge did next.
//  - wherever the yield check says the run loop must take over (a quit or a frame that unwinds,
//    a break address), before the next instruction, so bridged code that never returns still
//    lets frames be presented and a frame limit end the run;
//  - wherever the guest halts (a write to HALTCNT, here or in a software interrupt or handler
//    run meanwhile). The processor executes nothing until an interrupt wakes it, and only the
//    run loop lets device time pass without instructions; R15 then names the instruction after
//    the halt, which runs once the wake-up interrupt has been served. Interpreting on would run
//    a wait's check while the CPU should be asleep: a flag set by an earlier interrupt ends the
//    wait at once, the halt stays pending, and the run loop later sleeps through a whole frame
//    the guest never waited for.
//
// Data accesses go through the runtime's bus functions, as translated loads and stores do: an
// I/O read sees the devices caught up to the current cycle, and a write that starts a timer or
// DMA or halts the CPU refreshes the event horizon. On the raw bus the devices would still lag
// the clock by the cycles pending since the last catch-up: bridged code would read stale timer
// counters, start timers early, and hand a halt to the run loop with the devices behind.
//
// Interrupts, software interrupts and BIOS calls run on g_cpu through the runtime, possibly as
// translated code nested inside the bridge, so the interpreter state is written to g_cpu before
// every call out and read back afterwards.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "gba/bus/gba_bus.h"
#include "overlay/bridge/arm_cpu_bridge.h"
#include "overlay/bridge/interp_step_common.h"
#include "overlay/self_heal/self_heal_records.h"
#include "platform/env_switch.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro {
namespace {

using armv4t::StepResult;
namespace ic = interp_common;

std::uint64_t g_default_limit = kBridgeDefaultInstructionLimit;

struct StopRule {
  std::uint32_t stop = 0;
  bool trusted = false;
  std::uint32_t depth = 0;  // call-return depth at entry
};

StopRule choose_stop(std::uint32_t pc, std::uint32_t stop_pc) {
  StopRule rule;
  rule.depth = runtime_call_stack_depth();
  const bool in_irq = g_irq_nest_depth != 0;
  if (stop_pc != 0) {
    rule.stop = stop_pc & ~1u;
    rule.trusted = true;
  } else if (rule.depth > 0) {
    rule.stop = runtime_call_stack_data()[rule.depth - 1] & ~1u;
    rule.trusted = !in_irq;
  } else {
    rule.stop = g_cpu.R[14] & ~1u;
    rule.trusted = !in_irq;
    if (self_heal_mark_logged(pc) && env::is_on("GBAVANTRO_SELFHEAL_VERBOSE", env::Rule::kOnWhenSet)) {
      std::fprintf(stderr,
                   "runtime_arm: SELF-HEAL bridge entered at top level (empty call-return stack) for pc=0x%08X; "
                   "LR=0x%08X (fallback stop) - will heal to the next static entry. [logged once/PC; see exit "
                   "miss-report for counts]\n",
                   pc, rule.stop);
    }
  }
  return rule;
}

[[noreturn]] void fail_no_bus(std::uint32_t pc) {
  std::fprintf(stderr, "runtime_arm: bridge interpret for pc=0x%08X with no active bus \xE2\x80\x94 cannot bridge.\n",
               pc);
  ic::fatal_stop();
}

[[noreturn]] void fail_interpreter(StepResult r, std::uint32_t address, std::uint32_t entry_pc) {
  std::fprintf(stderr,
               "runtime_arm: SELF-HEAL bridge hit interpreter %s at pc=0x%08X while bridging dispatch miss 0x%08X. "
               "The reference interpreter cannot execute this op; add its lowering in src/armv4t/interpreter.\n",
               ic::failure_name(r), address, entry_pc);
  ic::fatal_stop();
}

// Bridged code that neither returns nor produces frames: the run ends rather than spinning.
void fail_limit(std::uint32_t entry_pc, std::uint64_t limit, std::uint32_t stop) {
  char line[224];
  std::snprintf(line, sizeof line,
                "runtime_arm: SELF-HEAL bridge for 0x%08X exceeded %llu instructions without returning to "
                "stop_pc=0x%08X (current pc=0x%08X). Ending the run rather than spinning silently.",
                entry_pc, static_cast<unsigned long long>(limit), stop, g_cpu.R[15]);
  runtime_end_run_on_guest_fault(line);
}

// The yield check translated code makes before every instruction, made before every bridged
// one: code that never returns (a main loop in RAM, a final `b .`) then takes part in frames as
// forced interpretation does. Presenting in place answers no and the bridge goes on; a quit, a
// frame that must unwind, a halt or a break answers yes. The forced-interpreter predicate is
// left out: the bridge is already interpreting the address it names.
bool step_wants_yield() {
  g_runtime_force_interp_step_active = 1;
  const bool yield = runtime_should_yield();
  g_runtime_force_interp_step_active = 0;
  return yield;
}

}  // namespace

void bridge_set_default_instruction_limit_for_testing(std::uint64_t limit) {
  g_default_limit = limit != 0 ? limit : kBridgeDefaultInstructionLimit;
}

}  // namespace gbavantro

using namespace gbavantro;

extern "C" uint32_t runtime_bridge_interpret(uint32_t pc, bool thumb, uint32_t stop_pc, uint64_t max_insns) {
  pc &= ~1u;
  const std::uint64_t limit = max_insns != 0 ? max_insns : g_default_limit;
  gba::GbaBus* const bus = active_bus();
  if (bus == nullptr) fail_no_bus(pc);

  const StopRule rule = choose_stop(pc, stop_pc);
  // The entries are restored without the top one when the stop is reached; nested code run
  // meanwhile (interrupts, software interrupts) may have pushed and popped over them.
  std::array<std::uint32_t, RUNTIME_CALL_RETURN_CAPACITY> saved_stack;
  if (rule.depth > 0) std::copy_n(runtime_call_stack_data(), rule.depth, saved_stack.begin());
  const std::uint32_t entry_irq_level = g_irq_nest_depth;

  armv4t::CPUState state{};
  load_arm_cpu_into_interp(g_cpu, state);
  state.R[15] = pc;
  state.cpsr.t = thumb ? 1 : 0;
  state.thumb_state = thumb;

  ForceInterpBus data_bus(*bus);
  std::uint64_t count = 0;
  std::uint64_t frames_seen = g_runtime_vblank_starts;
  bool hooked = false;
  bool handed_over = false;  // halted, or the yield check handed the guest to the run loop
  for (;;) {
    store_interp_into_arm_cpu(state, g_cpu);
    if (step_wants_yield()) {
      handed_over = true;
      break;
    }
    if (g_runtime_vblank_starts != frames_seen) {
      frames_seen = g_runtime_vblank_starts;
      count = 0;  // a guest that keeps producing frames is never stopped
    }
    if (gba_mod_function_entry(state.R[15], state.thumb_state ? 1 : 0, &g_cpu) != 0) {
      hooked = true;  // the hook performed the function; g_cpu is what it left
      break;
    }
    ic::set_fetch_inputs(*bus, state.R[15], state.thumb_state);
    if (g_runtime_insn_trace != 0) runtime_insn_fp();

    const armv4t::Instr instr = ic::fetch_decode(*bus, state);
    const std::uint32_t mode_before = state.cpsr.mode;
    std::uint32_t cycles = 1;
    const StepResult r = armv4t::Interpreter::step(state, data_bus, instr, &cycles);
    bool level_returned = false;
    if (r == StepResult::Undefined) {
      store_interp_into_arm_cpu(state, g_cpu);
      runtime_undefined_instruction(instr.address);
    } else if (ic::is_interpreter_failure(r)) {
      store_interp_into_arm_cpu(state, g_cpu);
      fail_interpreter(r, instr.address, pc);
    } else if (r == StepResult::Swi) {
      store_interp_into_arm_cpu(state, g_cpu);
      g_cpu.R[15] = ic::next_instruction(instr);  // the handler returns after the SWI
      runtime_swi(instr.swi_imm);
    } else {
      store_interp_into_arm_cpu(state, g_cpu);
      if (r == StepResult::ExceptionReturn) {
        runtime_note_interpreted_exception_return(mode_before);
        level_returned = entry_irq_level != 0 && mode_before == ARM_MODE_IRQ && g_irq_iret_depth == entry_irq_level;
      }
      g_tick_ctx = "bridge";
      runtime_tick(cycles);
      g_tick_ctx = "gen";
    }
    load_arm_cpu_into_interp(g_cpu, state);
    ++count;

    const std::uint32_t next = state.R[15] & ~1u;
    if (level_returned) break;
    if (bus->io.halted) {
      handed_over = true;
      break;
    }
    if (rule.trusted && next == rule.stop) break;
    if (!(rule.trusted && rule.depth > 0) && next != pc && runtime_has_static_entry(state.R[15], state.thumb_state)) {
      break;
    }
    if (count > limit) {
      store_interp_into_arm_cpu(state, g_cpu);
      if (max_insns != 0) return 0;
      fail_limit(pc, limit, rule.stop);
      handed_over = true;
      break;
    }
  }

  g_interp_insns.fetch_add(count, std::memory_order_relaxed);
  if (!hooked) store_interp_into_arm_cpu(state, g_cpu);
  const bool thumb_now = (g_cpu.cpsr & CPSR_T_BIT) != 0;
  ic::set_fetch_inputs(*bus, g_cpu.R[15], thumb_now);
  if (handed_over) {
    // The return the stop stands for has not happened: the translated callers see R15 elsewhere,
    // drop their own entries and unwind to the run loop.
    ic::latch_bios_fetch_if_halted(*bus, g_cpu.R[15], thumb_now);
    return 1;
  }
  if (rule.depth > 0 && rule.trusted) runtime_call_stack_restore(saved_stack.data(), rule.depth - 1);
  return 1;
}
