// The cycle clock and the device catch-up.
#include <gtest/gtest.h>

#include "gba/io/gba_io_regs.h"
#include "runtime/machine/machine_clock.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"
#include "runtime/core/runtime_hooks.h"
#include "support/machine_fixture.h"
#include "support/test_family.h"

namespace gbavantro::testing {
namespace {

constexpr std::uint32_t kCyclesPerFrame = 280896;
constexpr std::uint16_t kIrqVblank = 1, kIrqHblank = 2;

class ScanlineCounter : public gba::PpuObserver {
 public:
  void on_scanline(gba::GbaPpu&, std::uint32_t line, std::uint16_t, const std::uint8_t*, const std::uint8_t*,
                   const std::uint8_t*, const std::uint8_t*) override {
    ++lines;
    last_line = line;
  }
  void on_frame_latched() override { ++latches; }
  int lines = 0;
  int latches = 0;
  std::uint32_t last_line = 0;
};

// The IRQ vector of the test family: acknowledge everything and return at once.
int g_handler_runs = 0;
void acknowledge_and_return() {
  ++g_handler_runs;
  bus_write_u16(0x04000202, bus_read_u16(0x04000202));
  runtime_exception_return(g_cpu.R[14] - 4);
}

using ClockTest = MachineTest;

TEST_F(ClockTest, TickOfZeroDoesNothingEvenWithAnInterruptPending) {
  raise_irq(kIrqVblank);
  runtime_tick(0);
  EXPECT_EQ(g_runtime_cycles, 0u);
  EXPECT_EQ(g_runtime_irq_entries, 0u);
}

TEST_F(ClockTest, WithoutAMachineTheClockStands) {
  set_active_ppu(nullptr);
  runtime_tick(10);
  EXPECT_EQ(g_runtime_cycles, 0u);
}

TEST_F(ClockTest, ShadowAndSessionTicksOnlyCount) {
  g_runtime_shadow_tick = 1;
  runtime_tick(10);
  g_runtime_shadow_tick = 0;
  EXPECT_EQ(g_runtime_shadow_cycles, 10u);
  EXPECT_EQ(g_runtime_cycles, 0u);
  machine::g_session_execution = true;
  runtime_tick(10);
  machine::g_session_execution = false;
  EXPECT_EQ(g_runtime_cycles, 10u);
  EXPECT_EQ(ppu_->dot, 0u);  // the devices were not stepped
}

TEST_F(ClockTest, BudgetReachingZeroCatchesUpToTheEvent) {
  runtime_tick(1);  // the first tick always catches up and measures the horizon
  EXPECT_EQ(ppu_->cycle_remainder + ppu_->dot * 4, 1u);
  runtime_tick(1006);
  EXPECT_EQ(ppu_->dot, 0u);  // still lagging: the budget has one cycle left
  runtime_tick(1);
  EXPECT_EQ(ppu_->dot, 252u);  // HBlank starts exactly on the event
  EXPECT_EQ(g_runtime_cycles, 1008u);
}

TEST_F(ClockTest, AWholeFrameRendersEveryLineAndRaisesEveryDisplayEvent) {
  ScanlineCounter counter;
  ppu_->observer = &counter;
  int frame_starts = 0, vblank_inputs = 0;
  runtime_set_frame_start_hook([&] { ++frame_starts; });
  runtime_set_vblank_input_hook([&] { ++vblank_inputs; });
  bus_->io.store16(gba::io::DISPSTAT, (1u << 3) | (1u << 4));
  bus_->io.store16(gba::io::IE, kIrqHblank);
  bus_->io.store16(gba::io::IME, 1);
  g_irq_vector_body = &acknowledge_and_return;
  g_handler_runs = 0;
  for (std::uint32_t t = 0; t < kCyclesPerFrame; t += 4) runtime_tick(4);
  runtime_mmio_catch_up();
  ppu_->observer = nullptr;
  g_irq_vector_body = nullptr;
  EXPECT_EQ(counter.lines, 160);
  EXPECT_EQ(counter.last_line, 159u);
  EXPECT_EQ(counter.latches, 1);
  EXPECT_EQ(g_runtime_vblank_starts, 1u);
  EXPECT_EQ(vblank_inputs, 1);
  EXPECT_EQ(frame_starts, 1);  // line 227 ended and line 0 began once
  EXPECT_EQ(g_handler_runs, 228);  // HBlank on every line, VBlank lines included
  // The handler's own cycles are on the clock too; device time follows it exactly.
  EXPECT_EQ(ppu_->frame_count * kCyclesPerFrame + ppu_->line * 1232 + ppu_->dot * 4 + ppu_->cycle_remainder,
            g_runtime_cycles);
}

TEST_F(ClockTest, InterruptWakesAHaltedCpuSevenCyclesLater) {
  g_irq_vector_body = &acknowledge_and_return;
  g_handler_runs = 0;
  bus_->io.halted = true;
  g_cpu.cpsr = ARM_MODE_SYSTEM;
  runtime_tick(2);
  EXPECT_TRUE(bus_->io.halted);  // nothing pending: still asleep
  raise_irq(kIrqVblank);
  runtime_tick(2);
  EXPECT_FALSE(bus_->io.halted);
  EXPECT_EQ(g_runtime_irq_from_halt, 1u);
  EXPECT_EQ(g_handler_runs, 1);
  EXPECT_EQ(g_runtime_cycles, 2u + 2u + 7u);
  g_irq_vector_body = nullptr;
}

}  // namespace
}  // namespace gbavantro::testing
