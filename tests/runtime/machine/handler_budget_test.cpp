// How long an interrupt entry keeps a handler that has not returned: it is bounded by guest time,
// never by dispatches that hand straight back. A handler that halts sleeps through device time
// inside its entry until the interrupt that wakes it (before, the entry dispatched the halted
// handler 4,000,000 times with no time passing and then abandoned it); a handler that never
// returns is left behind at the frame boundary the run loop's check ends, with its registers as
// they are (the guest goes on inside it); and device time stops at a frame ceiling, however many
// cycles one tick carries. The test family's IRQ vector stands in
// for the handler, as translated code: it looks at the yield check before doing anything.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "gba/bus/gba_bus.h"
#include "gba/io/gba_io_regs.h"
#include "gba/ppu/gba_ppu_timing.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_hooks.h"
#include "runtime/machine/runtime_bus_bridge.h"
#include "support/machine_fixture.h"
#include "support/test_family.h"

namespace gbavantro::testing {
namespace {

using HandlerBudgetTest = MachineTest;

constexpr std::uint32_t kInterrupted = 0x08000100;
constexpr std::uint32_t kHaltcnt = 0x04000301;
constexpr std::uint16_t kDispstatVblankIrq = 0x0008;
constexpr std::uint16_t kIrqVblank = 0x0001;
constexpr std::uint32_t kSpinCycles = 1000;
constexpr const char* kAbandoned = "did not iret";

int g_dispatches = 0;

// The first dispatch halts the processor; the one after the wake-up returns.
void halt_then_return() {
  ++g_dispatches;
  if (runtime_should_yield()) return;
  if (g_dispatches == 1) {
    bus_write_u8(kHaltcnt, 0);
    return;
  }
  active_bus()->io.store16(gba::io::IF, 0);  // acknowledged, or it would be taken again at once
  runtime_exception_return(g_cpu.R[14] - 4);
}

TEST_F(HandlerBudgetTest, HaltInsideTheHandlerSleepsUntilTheInterruptWakesIt) {
  g_dispatches = 0;  // counted afresh by each case, whatever ran before in this process
  bus_->io.store16(gba::io::DISPSTAT, kDispstatVblankIrq);
  bus_->io.store16(gba::io::IE, kIrqVblank);
  bus_->io.store16(gba::io::IME, 1);
  g_irq_vector_body = &halt_then_return;
  ::testing::internal::CaptureStderr();
  runtime_irq(kInterrupted);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_dispatches, 2);  // the halt, then the return: none handed straight back
  EXPECT_EQ(err.find(kAbandoned), std::string::npos) << err;
  EXPECT_EQ(g_runtime_vblank_starts, 1u) << "woken by the VBlank";
  EXPECT_EQ(ppu_->line, gba::kScreenHeight);
  EXPECT_FALSE(bus_->io.halted);
  EXPECT_EQ(g_cpu.R[15], kInterrupted);
  EXPECT_EQ(g_irq_nest_depth, 0u);
  g_irq_vector_body = nullptr;
}

constexpr std::uint32_t kInterruptedR0 = 0x1234;
constexpr std::uint32_t kHandlerR0 = 0x5A5A;

constexpr int kBackToBack = 100;
constexpr std::uint16_t kIrqTimer0 = 0x0008;
std::uint32_t g_deepest_entry = 0;

// Each handler returns with the next interrupt already raised, as a handler longer than the
// interrupt's period leaves it; the return's own cycles are ticked after the exception return,
// where an interpreted or bridged return ticks them.
void return_with_the_next_raised() {
  ++g_dispatches;
  if (g_irq_nest_depth > g_deepest_entry) g_deepest_entry = g_irq_nest_depth;
  gba::GbaIo& io = active_bus()->io;
  io.store16(gba::io::IF, 0);  // acknowledged
  if (g_dispatches < kBackToBack) io.request_irq(kIrqTimer0);
  runtime_exception_return(g_cpu.R[14] - 4);
  runtime_tick(1);
}

// The interrupt that is already waiting when a handler returns is taken by the same entry, one
// after another, never nested inside the returned handler's host frames (before, each one nested
// a level deeper until the built-in ceiling of 64 ended the run, although the guest never nested).
TEST_F(HandlerBudgetTest, BackToBackInterruptsNeverNestOnTheHostStack) {
  g_dispatches = 0;
  g_deepest_entry = 0;
  bus_->io.store16(gba::io::IE, kIrqTimer0);
  bus_->io.store16(gba::io::IME, 1);
  g_cpu.cpsr = ARM_MODE_SYSTEM;  // interrupts enabled once each handler has returned
  g_irq_vector_body = &return_with_the_next_raised;
  runtime_irq(kInterrupted);
  EXPECT_EQ(g_dispatches, kBackToBack);
  EXPECT_EQ(g_deepest_entry, 1u);
  EXPECT_EQ(g_runtime_irq_entries, static_cast<std::uint64_t>(kBackToBack));
  EXPECT_EQ(g_irq_nest_depth, 0u);
  EXPECT_EQ(g_cpu.R[15], kInterrupted);
  EXPECT_EQ(g_cpu.cpsr, std::uint32_t{ARM_MODE_SYSTEM});
  g_irq_vector_body = nullptr;
}

// Guest time goes by in the handler, which never returns; it works in R0.
void spin_forever() {
  ++g_dispatches;
  if (runtime_should_yield()) return;
  g_cpu.R[0] = kHandlerR0;
  runtime_tick(kSpinCycles);
}

FrameBoundary g_answer_at_second_vblank = FrameBoundary::kGoOn;
FrameBoundary answer_at_second_vblank() {
  return g_runtime_vblank_starts >= 2 ? g_answer_at_second_vblank : FrameBoundary::kGoOn;
}

struct EndRow {
  const char* name;
  FrameBoundary answer;
  bool frame_unwinds;  // the unwind request is left raised for the loop
  bool run_ends;       // the quit
};
void PrintTo(const EndRow& row, std::ostream* out) { *out << row.name; }

class HandlerLeftAtFrameBoundary : public MachineTest, public ::testing::WithParamInterface<EndRow> {};

TEST_P(HandlerLeftAtFrameBoundary, WhereTheCheckEndsTheFrameOrTheRun) {
  g_dispatches = 0;
  g_answer_at_second_vblank = GetParam().answer;
  runtime_set_frame_boundary_check(&answer_at_second_vblank);
  g_irq_vector_body = &spin_forever;
  g_cpu.R[0] = kInterruptedR0;
  ::testing::internal::CaptureStderr();
  runtime_irq(kInterrupted);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find(kAbandoned), std::string::npos) << err;
  EXPECT_EQ(g_runtime_vblank_starts, 2u);
  // Two frames of guest time, a dispatch each kSpinCycles: the entry ended on time, not budget.
  EXPECT_LT(g_dispatches, static_cast<int>(3 * gba::kCyclesPerFrame / kSpinCycles));
  EXPECT_EQ(g_runtime_unwind_request, GetParam().frame_unwinds);
  EXPECT_EQ(g_frame_present_quit, GetParam().run_ends);
  EXPECT_EQ(g_irq_nest_depth, 0u);
  // The handler is left, not abandoned: the guest goes on inside it from the loop, with the
  // registers it had there (before, the interrupted code's R0 was put back into it).
  EXPECT_EQ(g_cpu.R[0], kHandlerR0) << "the handler's registers stay as they are";
  EXPECT_EQ(g_cpu.R[15], std::uint32_t{0x18}) << "still where the handler stood";
  runtime_set_frame_boundary_check(nullptr);
  g_runtime_unwind_request = false;
  g_frame_present_quit = false;
  g_irq_vector_body = nullptr;
}

const EndRow kEndRows[] = {
    {"end_frame", FrameBoundary::kEndFrame, true, false},
    {"end_run", FrameBoundary::kEndRun, false, true},
};

INSTANTIATE_TEST_SUITE_P(Answers, HandlerLeftAtFrameBoundary, ::testing::ValuesIn(kEndRows),
                         [](const ::testing::TestParamInfo<EndRow>& row) { return std::string(row.param.name); });

// One tick of three frames, as a long DMA transfer charges them, stops short of the frame after
// the ceiling; without the ceiling the display goes on.
TEST_F(HandlerBudgetTest, DeviceTimeStopsAtTheFrameCeiling) {
  runtime_set_device_frame_ceiling(1);
  runtime_tick(3 * gba::kCyclesPerFrame);
  runtime_tick(gba::kCyclesPerFrame);
  EXPECT_EQ(ppu_->frame_count, 1u);
  EXPECT_EQ(ppu_->line, gba::kLastLine);
  EXPECT_EQ(g_runtime_vblank_starts, 2u) << "the last frame's VBlank still comes";
  runtime_set_device_frame_ceiling(std::numeric_limits<std::uint64_t>::max());
  runtime_tick(gba::kCyclesPerFrame);
  EXPECT_EQ(ppu_->frame_count, 2u);
}

}  // namespace
}  // namespace gbavantro::testing
