// Software-interrupt, undefined-instruction and interrupt entry.
//
// An SWI is offered to the high-level BIOS first, else it enters Supervisor mode and the BIOS
// vector at 0x08. An IRQ enters IRQ mode and runs the guest handler from the BIOS vector at 0x18
// nested on the host stack, until the handler's exception return out of IRQ mode marks this
// level as returned; the interrupted translated function then simply continues.
//
// In translated runs SWI and undefined-instruction handlers also run nested on the host stack,
// and only their return (or an unwind to the run loop) takes that level off again; a fully
// interpreted run steps them from the vector instead. Either way the entry counts until its
// handler leaves, by its exception return or any other way (exception_nest.h). A handler that
// raises its own exception again before it leaves (an undefined instruction at the undefined
// vector, a BIOS of garbage whose code keeps hitting undefined words or SWIs) would nest without
// end; past a ceiling of such entries the run ends as a guest fault instead of the host stack.
#include <cstdio>
#include <cstdlib>

#include "gba/bus/gba_bus.h"
#include "gba/io/gba_io_regs.h"
#include "gba/bus/gba_memory.h"
#include "platform/env_switch.h"
#include "runtime/core/cpu_banks.h"
#include "runtime/core/exception_nest.h"
#include "runtime/machine/exception_logs.h"
#include "runtime/core/fatal_dump.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_context.h"
#include "runtime/core/runtime_hooks.h"
#include "runtime/machine/machine_clock.h"

uint64_t g_runtime_irq_max_depth = 0;

namespace gbavantro {
namespace {

constexpr uint32_t kFirstBankedReg = 8;  // R8-R12 have FIQ copies
constexpr uint32_t kVectorUndefined = 0x04;
constexpr uint32_t kVectorSwi = 0x08;
constexpr uint32_t kVectorIrq = 0x18;
constexpr uint32_t kSwiEntryCycles = 3;
constexpr uint32_t kUndefinedEntryCycles = 3;  // the same 2S + 1N as any exception entry
constexpr uint32_t kArmSize = 4;
constexpr uint32_t kThumbSize = 2;
constexpr uint32_t kIrqReturnOffset = 4;  // LR_irq is the return address + 4 (SUBS PC, LR, #4)
constexpr uint32_t kCpsrEntrySupervisor = 0x93;  // Supervisor mode, I set, T clear
constexpr uint32_t kCpsrEntryIrq = 0x92;         // IRQ mode, I set, T clear
constexpr uint32_t kCpsrEntryUndefined = 0x9B;   // Undefined mode, I set, T clear
constexpr uint32_t kCpsrControlByte = 0xFF;
constexpr uint32_t kBiosIrqFlagsWord = 0x03007FF8;  // where the BIOS keeps its interrupt-check flags
constexpr uint32_t kRegIe = gba::kIoBase + gba::io::IE;
constexpr uint32_t kRegIf = gba::kIoBase + gba::io::IF;
constexpr uint32_t kSwiNumberShiftArm = 16;  // ARM comment fields carry the number in bits 23-16
constexpr uint32_t kSwiNumberMask = 0xFF;
constexpr uint32_t kMaxHandlerDispatches = 4'000'000;
// Without GBAVANTRO_ABORT_ON_IRQ_DEPTH a runaway nesting of handlers would exhaust the host stack
// without a word; this ceiling ends the run (not the process) with the same report the switch
// gives.
constexpr int kBuiltInIrqDepthCeiling = 64;
// SWI and undefined-instruction entries whose handler has not left. Real nesting stays far
// below: an SWI inside an interrupt handler inside another SWI. A level costs at most a few KiB
// of host stack (the bridge's copy of the call-return stack), so the ceiling stays well inside
// even an 8 MiB stack.
constexpr uint32_t kExceptionNestCeiling = 1024;
static_assert(kExceptionNestCeiling <= kExceptionNestCapacity);

// A nested handler's entry, released when its host frames return; an unwind by exception still
// releases it.
class ExceptionNest {
 public:
  explicit ExceptionNest(ExceptionNestToken token) : token_(token) {}
  ~ExceptionNest() { exception_nest_release(token_); }
  ExceptionNest(const ExceptionNest&) = delete;
  ExceptionNest& operator=(const ExceptionNest&) = delete;

 private:
  ExceptionNestToken token_;
};

// The run ends here as a guest fault and the exception is not taken: R15 and the mode stay as
// the guest left them when it raised it.
[[gnu::cold]] void stop_on_exception_nest(const char* exception, uint32_t pc) {
  char line[192];
  std::snprintf(line, sizeof line,
                "runtime_arm: %s at pc=0x%08X raised with %u exception entries unreturned (its handler keeps "
                "raising exceptions); ending the run",
                exception, pc, g_exception_nest_depth);
  runtime_end_run_on_guest_fault(line);
}

struct NestRoom {
  bool full;           // one more entry would pass the ceiling
  bool handlers_left;  // entries came off whose handlers left without returning
};

// Settles the count for an exception about to be taken from the current mode.
NestRoom settle_exception_nest() {
  const bool left = exception_nest_settle(cpsr_mode(g_cpu.cpsr), g_irq_nest_depth);
  return {g_exception_nest_depth >= kExceptionNestCeiling, left};
}

int g_irq_depth_gate = -1;

void (*g_handler_slice_hook)() = nullptr;

// The switch's depth, 0 when it is unset or not a positive number.
int irq_depth_switch() {
  if (g_irq_depth_gate < 0) {
    // Signed decimal from the leading digits; unset or not a number reads as 0.
    const auto v = env::value("GBAVANTRO_ABORT_ON_IRQ_DEPTH");
    const long parsed = v ? std::strtol(v->c_str(), nullptr, 10) : 0;
    g_irq_depth_gate = parsed > 0 ? static_cast<int>(parsed) : 0;
  }
  return g_irq_depth_gate;
}

int irq_depth_gate() { return irq_depth_switch() > 0 ? irq_depth_switch() : kBuiltInIrqDepthCeiling; }

// Only the developer switch asks for an abort; the built-in ceiling is the guest's fault.
[[gnu::cold]] void stop_on_depth(uint32_t depth, uint32_t ret) {
  char line[160];
  std::snprintf(line, sizeof line, "runtime_irq: nesting depth %u reached (entries=%llu) ret=0x%08X cpsr=0x%08X", depth,
                static_cast<unsigned long long>(g_runtime_irq_entries), ret, g_cpu.cpsr);
  if (irq_depth_switch() > 0) {
    std::fprintf(stderr, "%s\n", line);
    abort_after_trace_dump(kDeepDumpEvents);
  }
  runtime_end_run_on_guest_fault(line);
}

// Enters an exception mode the way the hardware does: park the old mode's banked registers,
// bring in the new mode's R13 (R14 is about to be overwritten), save the CPSR in the new
// mode's SPSR.
void enter_exception_mode(uint32_t entry_cpsr_low, uint32_t bank, uint32_t link) {
  const uint32_t old_cpsr = g_cpu.cpsr;
  const uint32_t old_mode = cpsr_mode(old_cpsr);
  if (arm_bank_index(old_mode) != bank) {
    arm_store_banked(old_mode);
    if (old_mode == ARM_MODE_FIQ) {
      for (int i = 0; i < ARM_FIQ_BANKED_COUNT; ++i) g_cpu.R[kFirstBankedReg + i] = g_cpu.usr_r8_r12[i];
    }
    g_cpu.R[13] = g_cpu.r13_bank[bank];
  }
  g_cpu.cpsr = (old_cpsr & ~kCpsrControlByte) | (old_cpsr & CPSR_F_BIT) | entry_cpsr_low;
  g_cpu.spsr_bank[bank] = old_cpsr;
  g_cpu.R[14] = link;
}

// One step of the handler: the reference interpreter when forced, else translated code.
void run_handler_once() {
  if (g_force_interp != 0) {
    runtime_force_interp_step();
    return;
  }
  const uint32_t pc = g_cpu.R[15];
  const int thumb = (g_cpu.cpsr & CPSR_T_BIT) ? 1 : 0;
  if (g_runtime_force_interp_hook != nullptr && g_runtime_force_interp_hook(pc & ~1u, thumb) != 0) {
    runtime_force_interp_step();
    return;
  }
  runtime_dispatch(pc);
}

// Takes an SWI or undefined-instruction exception into its vector. Translated code runs the
// handler nested here until it returns. A fully interpreted run steps the handler from the
// vector as its next instructions instead: dispatching there would enter the translated BIOS,
// which belongs to the image the build translated, not necessarily the one running.
// Translated code does the same when handlers it nests have been left without returning (a
// soft reset): their host frames would never continue, and the guest's callers, whose return
// addresses R15 no longer matches, return one after another to the loop, which runs the handler.
void take_exception(uint32_t entry_cpsr_low, uint32_t bank, uint32_t link, uint32_t vector, uint32_t cycles,
                    bool handlers_left) {
  const ExceptionNestToken token = exception_nest_push(entry_cpsr_low & CPSR_MODE_MASK, g_irq_nest_depth);
  enter_exception_mode(entry_cpsr_low, bank, link);
  g_cpu.R[15] = vector;
  if (g_force_interp != 0 || handlers_left) {
    runtime_tick(cycles);
    return;
  }
  const ExceptionNest nest(token);
  runtime_tick(cycles);
  runtime_dispatch(vector);
}

[[gnu::noinline]] void suspend_into_continuation(const uint32_t (&r0_r3)[4], uint32_t r12, uint32_t saved_floor,
                                                 uint32_t saved_iret) {
  IrqContinuation c;
  for (int i = 0; i < 4; ++i) c.r0_r3[i] = r0_r3[i];
  c.r12 = r12;
  c.call_return_floor = saved_floor;
  c.call_return_depth = g_call_return_depth;
  c.irq_iret_depth = saved_iret;
  g_resumable_context->irq_continuations.push_back(c);
  runtime_suspend_dispatch();
}

// The handler loop's own count: dispatches that let no guest time pass. A dispatch of translated
// code returns to the loop only when the handler yields (a halt, a break address, the loop taking
// over) or returns; an interpreted step returns after every instruction and a bridged excursion
// whenever it reaches translated code. Counting only the dispatches in which no cycle passed
// counts the same in all three: a handler that works, however long, is never abandoned, and one
// that can only hand straight back (yielding where it stands) still is.
[[gnu::cold]] void report_abandoned(uint32_t depth) {
  std::fprintf(stderr,
               "runtime_irq: handler at depth %u did not iret after %u dispatches (R15=0x%08X, cpsr=0x%08X) "
               "\xE2\x80\x94 abandoning\n",
               depth, kMaxHandlerDispatches, g_cpu.R[15], g_cpu.cpsr);
  std::fflush(stderr);
  runtime_trace_dump_recent(kDeepDumpEvents);
}

// Runs the handler at depth until it returns, is abandoned or the loop takes over. A halt is
// slept through here; the loop leaves the handler behind only when the run or the frame ends (a
// stop, a frame limit, a fault), never by dispatching a guest that can only hand straight back.
enum class HandlerEnd { kReturned, kAbandoned, kLoopTookOver };

HandlerEnd run_handler(uint32_t depth) {
  uint32_t stalled = 0;
  for (;;) {
    const uint64_t cycles_before = g_runtime_cycles;
    run_handler_once();
    if (g_irq_iret_depth == depth) return HandlerEnd::kReturned;
    // The halted flag is read inline: an interpreted handler comes back here every instruction.
    const gba::GbaBus* const bus = machine::g_active_bus;
    if (bus != nullptr && bus->io.halted) machine::wait_halted_in_handler();
    if (g_runtime_cycles == cycles_before && ++stalled == kMaxHandlerDispatches) {
      report_abandoned(depth);
      return HandlerEnd::kAbandoned;
    }
    if (g_handler_slice_hook != nullptr) g_handler_slice_hook();
    if (machine::loop_takes_over()) return HandlerEnd::kLoopTookOver;
  }
}

// Enters one interrupt and runs its handler; false when it was not entered (the nesting ceiling)
// or its handler did not return.
bool run_one_irq(uint32_t ret) {
  const uint32_t depth = ++g_irq_nest_depth;
  ++g_runtime_irq_entries;
  if (depth > g_runtime_irq_max_depth) g_runtime_irq_max_depth = depth;
  if (static_cast<int>(depth) >= irq_depth_gate()) [[unlikely]] {
    stop_on_depth(depth, ret);
    --g_irq_nest_depth;  // not entered: the run ends at the interrupted instruction
    return false;
  }

  const uint32_t saved_r0_r3[4] = {g_cpu.R[0], g_cpu.R[1], g_cpu.R[2], g_cpu.R[3]};
  const uint32_t saved_r12 = g_cpu.R[12];

  const uint32_t src = bus_read_u16(kRegIe) & bus_read_u16(kRegIf);
  if (g_runtime_trace_enabled != 0) runtime_trace_event(RUNTIME_TRACE_IRQ, ret, src, g_cpu.cpsr, depth);
  irq_log_append(src, ret, g_cpu.cpsr, g_runtime_irq_from_halt);

  enter_exception_mode(kCpsrEntryIrq, ARM_BANK_IRQ, ret + kIrqReturnOffset);
  g_cpu.R[15] = kVectorIrq;

  // Returns inside the handler must never match call-return entries of the interrupted code.
  const uint32_t saved_floor = g_call_return_floor;
  const uint32_t saved_iret = g_irq_iret_depth;
  g_call_return_floor = g_call_return_depth;
  g_irq_iret_depth = 0;

  if (g_resumable_context != nullptr) {
    // The slice runner runs the handler as a later slice.
    suspend_into_continuation(saved_r0_r3, saved_r12, saved_floor, saved_iret);
    return false;
  }

  const HandlerEnd end = run_handler(depth);

  --g_irq_nest_depth;
  // A handler that returned or was abandoned gives the interrupted code its scratch registers
  // back, as the BIOS's return does. One the loop took over is neither: the guest is still inside
  // it and goes on there from the loop, so its registers stay exactly as they are.
  if (end != HandlerEnd::kLoopTookOver) {
    for (int i = 0; i < 4; ++i) g_cpu.R[i] = saved_r0_r3[i];
    g_cpu.R[12] = saved_r12;
  }
  g_irq_iret_depth = saved_iret;
  g_call_return_floor = saved_floor;
  return end == HandlerEnd::kReturned;
}

// After a handler returned: an interrupt wanted at once, which its return's tick left for the
// entry loop, or one the interrupted code would take before its next instruction.
bool irq_wanted_after_return() {
  const gba::GbaBus* const bus = machine::g_active_bus;
  return bus != nullptr && (g_cpu.cpsr & CPSR_I_BIT) == 0 && !bus->io.halted && bus->io.irq_pending() &&
         !machine::loop_takes_over();
}

}  // namespace
}  // namespace gbavantro

using namespace gbavantro;

void runtime_set_handler_slice_hook(void (*hook)()) { g_handler_slice_hook = hook; }

extern "C" {

void runtime_swi(uint32_t comment) {
  ++g_runtime_swi_entries;
  const uint32_t pc = g_cpu.R[15];
  const uint32_t cpsr = g_cpu.cpsr;
  if (g_runtime_trace_enabled != 0) runtime_trace_event(RUNTIME_TRACE_SWI, pc, comment, cpsr, 0);
  const uint32_t iwflags = bus_read_u32(kBiosIrqFlagsWord);
  runtime_swi_log_record(comment, pc, g_cpu.R[0], g_cpu.R[1], g_cpu.R[2], g_cpu.R[14], iwflags);

  if (g_bios_hle_hook != nullptr) {
    const uint32_t number =
        (cpsr & CPSR_T_BIT) ? (comment & kSwiNumberMask) : ((comment >> kSwiNumberShiftArm) & kSwiNumberMask);
    // The high-level call charges its own cycles and leaves the mode alone.
    if (g_bios_hle_hook(number) != 0) return;
  }
  const NestRoom room = settle_exception_nest();
  if (room.full) [[unlikely]] {
    const uint32_t size = (cpsr & CPSR_T_BIT) ? kThumbSize : kArmSize;
    stop_on_exception_nest("software interrupt", pc - size);
    return;
  }
  take_exception(kCpsrEntrySupervisor, ARM_BANK_SUPERVISOR, pc, kVectorSwi, kSwiEntryCycles, room.handlers_left);
}

void runtime_undefined_instruction(uint32_t pc) {
  const NestRoom room = settle_exception_nest();
  if (room.full) [[unlikely]] {
    stop_on_exception_nest("undefined instruction", pc);
    return;
  }
  const uint32_t link = pc + ((g_cpu.cpsr & CPSR_T_BIT) ? kThumbSize : kArmSize);
  take_exception(kCpsrEntryUndefined, ARM_BANK_UNDEFINED, link, kVectorUndefined, kUndefinedEntryCycles,
                 room.handlers_left);
}

void runtime_irq(uint32_t ret) {
  // A handler's exception return that finds the next interrupt wanted leaves it to this loop
  // (runtime_tick defers it while the returned level is still on the host stack): interrupts
  // taken back to back, as long handlers take them, then run one after another in this frame
  // instead of each nesting in the last one's return.
  while (run_one_irq(ret) && irq_wanted_after_return()) ret = g_cpu.R[15];
}

}  // extern "C"
