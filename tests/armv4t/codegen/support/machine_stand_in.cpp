/*
 * Implements the hooks that translated code calls on top of one shared record. Clock, software
 * interrupt, undefined instruction and idle-loop calls are logged there, and bus calls go to its
 * guest memory. A dispatch miss is logged and returns 0, while the fallbacks that would have to
 * interpret code throw CodegenStop instead. Reset the record before each run, since its contents
 * outlive a test.
 */
#include "armv4t/codegen/support/machine_stand_in.h"

#include "armv4t/arm_ir.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro::testing {

MachineRecord& machine_record() {
  static MachineRecord record;
  return record;
}

// Leaves g_cpu and the call-return depth alone, so a test sets those itself.
void MachineRecord::reset() {
  memory.reset();
  ticks = 0;
  tick_calls = 0;
  dispatch_misses.clear();
  swis.clear();
  undefined.clear();
  idle_backedges.clear();
  yield_at_pc = 0xFFFFFFFFu;
}

}  // namespace gbavantro::testing

using gbavantro::testing::machine_record;

extern "C" {

// ---- Machine runtime ----------------------------------------------------------------------

void runtime_tick(uint32_t cycles) {
  machine_record().ticks += cycles;
  // Counted apart from the sum, so one tick of 8 and two of 4 can be told apart.
  ++machine_record().tick_calls;
}

bool runtime_should_yield(void) { return g_cpu.R[15] == machine_record().yield_at_pc; }

uint32_t runtime_mem_cycles(uint32_t address, uint32_t size, int sequential) {
  return gbavantro::testing::GuestMemory::access_cycles(address, size, sequential != 0);
}

uint32_t runtime_mul_cycles(uint32_t rs, int is_signed, uint32_t base) {
  return armv4t::mul_wait_cycles(rs, is_signed != 0, base);
}

void runtime_idle_backedge(uint32_t loop_head) { machine_record().idle_backedges.push_back(loop_head); }

void runtime_swi(uint32_t comment) { machine_record().swis.push_back(comment); }
void runtime_undefined_instruction(uint32_t pc) { machine_record().undefined.push_back(pc); }

uint32_t bus_read_u8(uint32_t address) { return machine_record().memory.read8(address); }
uint32_t bus_read_u16(uint32_t address) { return machine_record().memory.read16(address); }
uint32_t bus_read_u32(uint32_t address) { return machine_record().memory.read32(address); }
// Narrow writes keep only the low bits: a byte write of 0x1234 stores 0x34.
void bus_write_u8(uint32_t address, uint32_t value) { machine_record().memory.write(address, 1, value & 0xFFu); }
void bus_write_u16(uint32_t address, uint32_t value) { machine_record().memory.write(address, 2, value & 0xFFFFu); }
void bus_write_u32(uint32_t address, uint32_t value) { machine_record().memory.write(address, 4, value); }

// ---- Run-time healing: a dispatch without a translation is recorded, not interpreted -------

int g_force_interp = 0;
uint32_t g_runtime_force_interp_step_active = 0;

int overlay_try_dispatch(uint32_t /*pc*/, int /*thumb*/) { return 0; }

// Scenarios end here: the final bx lr to 0x08001000 finds no function, and the test expects that
// one entry.
uint32_t runtime_dispatch_miss(uint32_t target) {
  machine_record().dispatch_misses.push_back(target);
  return 0;
}

uint32_t runtime_bridge_interpret(uint32_t pc, bool /*thumb*/, uint32_t /*stop_pc*/, uint64_t /*max_insns*/) {
  throw gbavantro::testing::CodegenStop{"bridge", pc};
}

void runtime_force_interp_step(void) { throw gbavantro::testing::CodegenStop{"force-interp", g_cpu.R[15]}; }

void runtime_unimplemented_op(const char* op, uint32_t pc) {
  // A std::string must not be built from a null pointer, hence the substitute text.
  throw gbavantro::testing::CodegenStop{op != nullptr ? op : "(null)", pc};
}

}  // extern "C"
