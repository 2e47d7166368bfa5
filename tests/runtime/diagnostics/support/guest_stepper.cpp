/*
 * Runs one guest instruction through the interpreter and carries its effects back into the
 * runtime. The instruction at R15 is fetched from the active bus and executed on a copy of g_cpu,
 * while its loads and stores go through the runtime's bus functions. The step result then decides
 * how the copy returns to g_cpu: whole, piecewise for a return from IRQ mode under a resumable
 * context, or not at all for a software interrupt. A bus must be active before a step, since the
 * fetch uses it directly.
 */
#include "support/guest_stepper.h"

#include <cstdio>
#include <cstdlib>

#include "armv4t/arm_decode.h"
#include "armv4t/interpreter.h"
#include "armv4t/thumb_decode.h"
#include "gba/bus/gba_bus.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"
#include "support/interp_registers.h"
#include "runtime/core/runtime_context.h"

namespace gbavantro::testing {
namespace {

constexpr std::uint32_t kWidthByte = 1;
constexpr std::uint32_t kWidthHalf = 2;
constexpr std::uint32_t kWidthWord = 4;

// Memory as translated code sees it, with its store records in the trace ring.
class TracedRuntimeBus final : public armv4t::Bus {
 public:
  explicit TracedRuntimeBus(std::uint32_t pc) : pc_(pc) {}
  std::uint8_t read8(std::uint32_t a) override { return static_cast<std::uint8_t>(bus_read_u8(a)); }
  std::uint16_t read16(std::uint32_t a) override { return static_cast<std::uint16_t>(bus_read_u16(a)); }
  std::uint32_t read32(std::uint32_t a) override { return bus_read_u32(a); }
  void write8(std::uint32_t a, std::uint8_t v) override { store(a, v, kWidthByte, bus_write_u8); }
  void write16(std::uint32_t a, std::uint16_t v) override { store(a, v, kWidthHalf, bus_write_u16); }
  void write32(std::uint32_t a, std::uint32_t v) override { store(a, v, kWidthWord, bus_write_u32); }
  std::uint32_t access_cycles(std::uint32_t a, std::uint8_t size, bool seq) const override {
    return runtime_mem_cycles(a, size, seq ? 1 : 0);
  }

 private:
  void store(std::uint32_t a, std::uint32_t v, std::uint32_t width, void (*write)(std::uint32_t, std::uint32_t)) {
    // pc_ is the pc of the instruction being stepped, so the store record names the instruction
    // that made it.
    if (runtime_trace_enabled()) runtime_trace_event(RUNTIME_TRACE_MEM_WRITE, pc_, a, v, width);
    write(a, v);
  }
  std::uint32_t pc_;
};

// Leaving IRQ mode. Under a resumable context the handler ran as slices of its own, and the
// runtime's exception return takes its continuation back, as translated code does it: the
// general registers come from the interpreter, the mode switch from the runtime.
void irq_exception_return(const armv4t::CPUState& after) {
  if (!runtime_has_resumable_context()) {
    from_interpreter(after, g_cpu);
    runtime_note_interpreted_exception_return(ARM_MODE_IRQ);
    return;
  }
  for (int i = 0; i < 13; ++i) g_cpu.R[i] = after.R[i];
  // The interpreter has already switched modes, so after.R[13] and after.R[14] belong to the mode
  // returned to. g_cpu is still in IRQ mode and needs the IRQ pair until the runtime switches it.
  g_cpu.R[13] = after.r13_bank[ARM_BANK_IRQ];
  g_cpu.R[14] = after.r14_bank[ARM_BANK_IRQ];
  runtime_exception_return(after.R[15]);
}

[[noreturn]] void stop(const char* what, std::uint32_t pc) {
  std::fprintf(stderr, "guest stepper: %s at pc=0x%08X cpsr=0x%08X\n", what, pc, g_cpu.cpsr);
  std::abort();
}

}  // namespace

void step_guest_instruction() {
  const std::uint32_t pc = g_cpu.R[15];
  const bool thumb = (g_cpu.cpsr & CPSR_T_BIT) != 0;
  gba::GbaBus* const machine = active_bus();
  sync_bios_access();
  const armv4t::Instr instr = thumb ? armv4t::ThumbDecoder::decode(machine->read16(pc), pc)
                                    : armv4t::ArmDecoder::decode(machine->read32(pc), pc);
  // Taken before the step, while g_cpu still holds the registers from before the instruction.
  if (g_runtime_insn_trace != 0) runtime_insn_fp();

  armv4t::CPUState state = to_interpreter(g_cpu);
  TracedRuntimeBus bus(pc);
  std::uint32_t cycles = 1;
  const std::uint32_t old_mode = g_cpu.cpsr & CPSR_MODE_MASK;
  const armv4t::StepResult result = armv4t::Interpreter::step(state, bus, instr, &cycles);
  switch (result) {
    case armv4t::StepResult::Swi:
      // R15 moves past the SWI first, for example from 0x08000100 to 0x08000102 in Thumb state,
      // because runtime_swi can point it at the SWI vector and a later write would undo that.
      g_cpu.R[15] = pc + armv4t::instr_size(instr);
      runtime_tick(cycles);
      runtime_swi(instr.swi_imm);
      return;
    case armv4t::StepResult::Undefined:
    case armv4t::StepResult::NotImplemented:
      stop("instruction the interpreter cannot run", pc);
    case armv4t::StepResult::ExceptionReturn:
      if (old_mode == ARM_MODE_IRQ) {
        irq_exception_return(state);
      } else {
        from_interpreter(state, g_cpu);
      }
      break;
    case armv4t::StepResult::Branch:
      from_interpreter(state, g_cpu);
      // Recorded after the copy back, so R15 is already the branch target.
      if (runtime_trace_enabled()) runtime_trace_event(RUNTIME_TRACE_BRANCH, pc, g_cpu.R[15], 0, 0);
      break;
    case armv4t::StepResult::Next:
      from_interpreter(state, g_cpu);
      break;
  }
  // Ticked after the write-back, so the runtime sees the finished instruction's registers.
  runtime_tick(cycles);
}

}  // namespace gbavantro::testing
