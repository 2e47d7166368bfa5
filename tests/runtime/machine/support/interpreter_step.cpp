// The run-time healing entry points for whole-cartridge runs without translated code: every
// guest instruction runs in the reference interpreter through the runtime's bus functions.
// Linked as an object into the executables that use the harness, so the runtime core's
// stand-ins for these functions are not pulled in.
#include <cstdio>
#include <cstdlib>

#include "armv4t/arm_decode.h"
#include "armv4t/interpreter.h"
#include "armv4t/thumb_decode.h"
#include "gba/bus/gba_bus.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"
#include "support/interp_registers.h"
#include "support/machine_harness.h"

int g_force_interp = 0;
uint32_t g_runtime_force_interp_step_active = 0;

namespace gbavantro::testing {
namespace {

constexpr std::uint32_t kModeIrq = 0x12;
constexpr std::uint32_t kIdleBackedgeReach = 64;  // bytes: polling loops are a few instructions
bool g_mark_idle_backedges = false;

// The interpreter's memory interface over the runtime's bus functions, as translated code sees
// memory: catch-up before I/O, disturbance counting, BIOS protection.
class RuntimeBus final : public armv4t::Bus {
 public:
  std::uint8_t read8(std::uint32_t a) override { return static_cast<std::uint8_t>(bus_read_u8(a)); }
  std::uint16_t read16(std::uint32_t a) override { return static_cast<std::uint16_t>(bus_read_u16(a)); }
  std::uint32_t read32(std::uint32_t a) override { return bus_read_u32(a); }
  void write8(std::uint32_t a, std::uint8_t v) override { bus_write_u8(a, v); }
  void write16(std::uint32_t a, std::uint16_t v) override { bus_write_u16(a, v); }
  void write32(std::uint32_t a, std::uint32_t v) override { bus_write_u32(a, v); }
  std::uint32_t access_cycles(std::uint32_t a, std::uint8_t size, bool seq) const override {
    return runtime_mem_cycles(a, size, seq ? 1 : 0);
  }
};

armv4t::Instr fetch_and_decode(std::uint32_t pc, bool thumb) {
  gba::GbaBus* bus = active_bus();
  sync_bios_access();
  if (thumb) return armv4t::ThumbDecoder::decode(bus->read16(pc), pc);
  return armv4t::ArmDecoder::decode(bus->read32(pc), pc);
}

[[noreturn]] void stop(const char* what, std::uint32_t pc) {
  std::fprintf(stderr, "machine harness: %s at pc=0x%08X cpsr=0x%08X\n", what, pc, g_cpu.cpsr);
  runtime_trace_dump_recent(32);
  std::abort();
}

}  // namespace

void set_mark_idle_backedges(bool on) { g_mark_idle_backedges = on; }

}  // namespace gbavantro::testing

using namespace gbavantro::testing;

extern "C" {

int overlay_try_dispatch(uint32_t, int) { return 0; }

// Nothing is translated here: the harness's loop goes on interpreting at R15, which dispatch
// has already set (the SWI vector after an SWI, the handler's pc inside an interrupt).
uint32_t runtime_dispatch_miss(uint32_t target) { return target; }

uint32_t runtime_bridge_interpret(uint32_t pc, bool, uint32_t, uint64_t) { stop("bridge interpret requested", pc); }

void runtime_unimplemented_op(const char* op, uint32_t pc) { stop(op != nullptr ? op : "unimplemented op", pc); }

void runtime_force_interp_step(void) {
  g_runtime_force_interp_step_active = 1;
  (void)runtime_should_yield();
  g_runtime_force_interp_step_active = 0;

  const uint32_t pc = g_cpu.R[15];
  const bool thumb = (g_cpu.cpsr & CPSR_T_BIT) != 0;
  const armv4t::Instr instr = fetch_and_decode(pc, thumb);
  armv4t::CPUState state = to_interpreter(g_cpu);
  RuntimeBus bus;
  uint32_t cycles = 1;
  const uint32_t old_mode = g_cpu.cpsr & CPSR_MODE_MASK;
  const armv4t::StepResult result = armv4t::Interpreter::step(state, bus, instr, &cycles);
  switch (result) {
    case armv4t::StepResult::Swi:
      g_cpu.R[15] = pc + armv4t::instr_size(instr);
      g_tick_ctx = "finterp";
      runtime_tick(cycles);
      g_tick_ctx = "gen";
      runtime_swi(instr.swi_imm);
      return;
    case armv4t::StepResult::Undefined:
    case armv4t::StepResult::NotImplemented:
      stop("instruction the interpreter cannot run", pc);
    case armv4t::StepResult::ExceptionReturn:
      from_interpreter(state, g_cpu);
      if (old_mode == kModeIrq) runtime_note_interpreted_exception_return(old_mode);
      break;
    case armv4t::StepResult::Next:
    case armv4t::StepResult::Branch:
      from_interpreter(state, g_cpu);
      break;
  }
  g_tick_ctx = "finterp";
  runtime_tick(cycles);
  g_tick_ctx = "gen";
  if (g_mark_idle_backedges && result == armv4t::StepResult::Branch && instr.op == armv4t::IrOp::B &&
      instr.target < pc && pc - instr.target <= kIdleBackedgeReach) {
    runtime_idle_backedge(instr.target);
  }
}

}  // extern "C"
