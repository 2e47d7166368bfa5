/*
 * Brackets each test with a known runtime state: SetUp publishes the fixture's machine with
 * cleared registers in System mode, and TearDown withdraws it and puts back whatever hooks and
 * switches a test changed. The helpers act on the bus object itself, not through the runtime's bus
 * functions.
 */
#include "support/machine_fixture.h"

#include "runtime/bios_hle/bios_hle.h"
#include "runtime/machine/machine_assembly.h"
#include "runtime/machine/machine_clock.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"
#include "runtime/core/runtime_hooks.h"

namespace gbavantro::testing {

void MachineTest::SetUp() {
  g_cpu = ArmCpuState{};
  g_cpu.cpsr = ARM_MODE_SYSTEM;
  runtime_trace_reset();
  connect_clock(machine_);
  g_irq_nest_depth = 0;
  g_irq_iret_depth = 0;
  g_idle_disturb_epoch = 0;
  g_runtime_irq_entries = 0;
  g_runtime_irq_max_depth = 0;
  g_runtime_vblank_starts = 0;
  g_runtime_yielded_vblank_start = 0;
}

// These settings are process-wide, so anything left here would leak into the next test. The clock
// is disconnected while machine_ still exists.
void MachineTest::TearDown() {
  disconnect_clock();
  gba::bios_hle_set_mode(gba::BiosHleMode::Lle);
  runtime_set_frame_present_hook({});
  runtime_set_frame_start_hook({});
  runtime_set_vblank_input_hook({});
  runtime_set_host_service_hook({});
  g_runtime_bus_read_override = nullptr;
  g_runtime_trace_enabled = 0;
  g_runtime_break_pc = 0;
}

void MachineTest::put_bytes(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) bus_->write8(address + static_cast<std::uint32_t>(i), bytes[i]);
}

std::vector<std::uint8_t> MachineTest::get_bytes(std::uint32_t address, std::size_t count) {
  std::vector<std::uint8_t> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = bus_->read8(address + static_cast<std::uint32_t>(i));
  return out;
}

// IE is overwritten, not merged: raising 1 and then 8 leaves only 8 enabled.
void MachineTest::raise_irq(std::uint16_t mask) {
  bus_->io.store16(gba::io::IE, mask);
  bus_->io.store16(gba::io::IME, 1);
  bus_->io.request_irq(mask);
}

}  // namespace gbavantro::testing
