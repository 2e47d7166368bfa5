// Session mode's yield check, the RAM-dispatch boundary, device stepping and timing contexts,
// on a published machine with hand-placed code in IWRAM.
#include <gtest/gtest.h>

#include <memory>

#include "gba/bus/gba_bus.h"
#include "gba/io/gba_io_regs.h"
#include "gba/ppu/gba_ppu.h"
#include "runtime/session/execution_session.h"
#include "runtime/machine/idle_elision.h"
#include "runtime/machine/machine_assembly.h"
#include "runtime/machine/machine_clock.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"
#include "runtime/core/runtime_context.h"
#include "runtime/core/runtime_hooks.h"

namespace gbavantro {
namespace {

// Plays the part of translated code by hand to test when session mode asks it to stop. Each test
// writes ARM words into IWRAM, opens a single step or a slice, then alternates the yield check
// with ran_one, which stands in for the instruction. The check must come before every instruction,
// because it decides from the word at R15 and the clock. Further tests cover interrupt entry,
// dispatch into RAM, device stepping and the saving of timing state, all on one fixture that
// publishes a machine and switches session mode on.
constexpr std::uint32_t kCode = 0x03000000;
constexpr std::uint32_t kMovR0R1 = 0xE1A00001;
constexpr std::uint32_t kStrR0R1 = 0xE5810000;  // str r0, [r1]
constexpr std::uint32_t kIoBase = 0x04000000;
constexpr std::uint32_t kIrqVector = 0x18;
// The largest 64-bit value, so the clock never ends a slice that uses it and another rule has to.
constexpr std::uint64_t kFarDeadline = ~0ull;
constexpr std::uint16_t kIrqVblank = 1;

class Session : public ::testing::Test {
 protected:
  // R1 points at the I/O registers, which makes kStrR0R1 an I/O store. The CPSR starts in system
  // mode with the interrupt mask clear, so a test that wants interrupts masked must set the bit
  // itself.
  Session() : machine_(make_machine()) {
    connect_clock(machine_);
    g_cpu = ArmCpuState{};
    g_cpu.cpsr = ARM_MODE_SYSTEM;
    g_cpu.R[1] = kIoBase;
    g_cpu.R[15] = kCode;
    runtime_set_return_yield(true);
    runtime_session_execution(true);
  }
  // The resumable context can be a local of the test body, already gone by now, so the runtime's
  // pointer to it is cleared before another test runs.
  ~Session() override {
    runtime_session_execution(false);
    runtime_set_resumable_context(nullptr);
    disconnect_clock();
  }

  // Words are stored low byte first from IWRAM offset 0, as the ARM fetches them: 0xE1A00001
  // becomes 01 00 A0 E1.
  void code(std::initializer_list<std::uint32_t> words) {
    std::uint32_t offset = kCode & 0x7FFF;
    for (std::uint32_t w : words) {
      for (int i = 0; i < 4; ++i) bus_->iwram[offset++] = static_cast<std::uint8_t>(w >> (8 * i));
    }
  }
  // What translated code does between two checks: the instruction ran, R15 moves on.
  static void ran_one(std::uint32_t cycles = 1) {
    // Nothing is executed here: a store placed by code() never writes to its address. Only the pc,
    // by one ARM instruction, and the clock move.
    g_cpu.R[15] += 4;
    runtime_tick(cycles);
  }

  Machine machine_;
  // These references bind to members of machine_, so machine_ has to stay declared above them.
  std::unique_ptr<gba::GbaBus>& bus_ = machine_.bus;
  std::unique_ptr<gba::GbaPpu>& ppu_ = machine_.ppu;
};

TEST_F(Session, ASingleInstructionStepRunsExactlyOne) {
  code({kMovR0R1, kMovR0R1});
  runtime_session_begin_instruction();
  EXPECT_FALSE(runtime_session_should_yield());
  ran_one();
  EXPECT_TRUE(runtime_session_should_yield());
  EXPECT_TRUE(runtime_dispatch_suspended());
  EXPECT_EQ(g_cpu.R[15], kCode + 4);
  // Suspended dispatch keeps answering until the driver lifts it.
  EXPECT_TRUE(runtime_session_should_yield());
  // This lifts the suspension left by the previous yield; without it the check would keep
  // answering true, as the line before shows.
  runtime_set_return_yield(true);
  runtime_session_begin_instruction();
  EXPECT_FALSE(runtime_session_should_yield());
}

// The first instruction of a slice runs even when it is an I/O store, otherwise the slice could
// never get past it. The slice then ends, although the next word is a plain move.
TEST_F(Session, ASliceThatStartsWithAnIoStoreRunsItAndStops) {
  code({kStrR0R1, kMovR0R1, kMovR0R1});
  runtime_session_begin_slice(kFarDeadline);
  EXPECT_FALSE(runtime_session_should_yield());
  ran_one();
  EXPECT_TRUE(runtime_session_should_yield());
  EXPECT_EQ(g_cpu.R[15], kCode + 4);
}

// The store at kCode + 8 has not run when the check yields, so the next slice can begin with it.
TEST_F(Session, AnIoStoreLaterInTheSliceEndsItBeforeTheStore) {
  code({kMovR0R1, kMovR0R1, kStrR0R1});
  runtime_session_begin_slice(kFarDeadline);
  EXPECT_FALSE(runtime_session_should_yield());
  ran_one();
  EXPECT_FALSE(runtime_session_should_yield());
  ran_one();
  EXPECT_TRUE(runtime_session_should_yield());
  EXPECT_EQ(g_cpu.R[15], kCode + 8);
}

TEST_F(Session, ASliceEndsOnceTheClockReachesItsDeadline) {
  code({kMovR0R1, kMovR0R1, kMovR0R1, kMovR0R1});
  // Two steps of 5 cycles land exactly on the deadline. After the first, 5 is below 10 and the
  // slice goes on; after the second, equality is enough to end it.
  runtime_session_begin_slice(g_runtime_cycles + 10);
  EXPECT_FALSE(runtime_session_should_yield());
  ran_one(5);
  EXPECT_FALSE(runtime_session_should_yield());
  ran_one(5);
  EXPECT_TRUE(runtime_session_should_yield());
  EXPECT_EQ(g_cpu.R[15], kCode + 8);
}

TEST_F(Session, TheFirstInstructionOfASliceRunsEvenPastTheDeadline) {
  code({kMovR0R1, kMovR0R1});
  // The clock is moved forward first so that the deadline one cycle back is truly in the past and
  // the subtraction cannot wrap below zero.
  runtime_tick(100);
  runtime_session_begin_slice(g_runtime_cycles - 1);
  EXPECT_FALSE(runtime_session_should_yield());
  ran_one();
  EXPECT_TRUE(runtime_session_should_yield());
}

TEST_F(Session, WithoutABusASliceIsOneInstruction) {
  code({kMovR0R1, kMovR0R1});
  // The words are plain moves that a slice would normally run through, so the stop after one comes
  // from the missing bus.
  set_active_bus(nullptr);
  runtime_session_begin_slice(kFarDeadline);
  EXPECT_FALSE(runtime_session_should_yield());
  ran_one();
  EXPECT_TRUE(runtime_session_should_yield());
}

TEST_F(Session, APendingInterruptIsEnteredAtTheStepBoundary) {
  code({kMovR0R1, kMovR0R1});
  RuntimeArmContext context;
  runtime_set_resumable_context(&context);
  runtime_set_return_yield(true);
  // The GBA takes an interrupt only when its IE bit, IME and the request are all set and the CPSR
  // mask is clear. The first three are arranged here; the test then moves the mask alone.
  bus_->io.write16(gba::io::IE, kIrqVblank);
  bus_->io.write16(gba::io::IME, 1);
  bus_->io.request_irq(kIrqVblank);

  g_cpu.cpsr |= CPSR_I_BIT;  // masked: the step runs as usual
  runtime_session_begin_slice(kFarDeadline);
  EXPECT_FALSE(runtime_session_should_yield());
  ran_one();

  g_cpu.cpsr &= ~CPSR_I_BIT;
  runtime_session_begin_slice(kFarDeadline);
  // The very first check of this slice yields, so no instruction runs between the unmasking and
  // the entry to the handler.
  EXPECT_TRUE(runtime_session_should_yield());  // the handler runs as the next steps
  EXPECT_EQ(g_cpu.R[15], kIrqVector);
  EXPECT_EQ(g_cpu.cpsr & CPSR_MODE_MASK, ARM_MODE_IRQ);
  // The masked step left R15 at kCode + 4, the instruction to return to, so LR must hold
  // 0x03000008.
  EXPECT_EQ(g_cpu.R[14], kCode + 4 + 4);  // return address + 4, as SUBS PC, LR, #4 expects
  EXPECT_EQ(g_irq_nest_depth, 1u);
  EXPECT_EQ(context.irq_continuations.size(), 1u);
}

TEST_F(Session, ReachingRamThroughDispatchEndsAStepUnderWay) {
  code({kMovR0R1, kMovR0R1});
  runtime_session_begin_slice(kFarDeadline);
  EXPECT_FALSE(runtime_session_should_yield());
  // The first check already let an instruction start, so the boundary throws to end the step. R15
  // holds the target by then, and the next step can resume there.
  EXPECT_THROW(runtime_session_ram_dispatch_boundary(0x02000100), RuntimeDispatchYield);
  EXPECT_EQ(g_cpu.R[15], 0x02000100u);
}

TEST_F(Session, AStepThatStartsInRamRunsOneInstruction) {
  code({kMovR0R1, kMovR0R1, kMovR0R1});
  runtime_session_begin_slice(kFarDeadline);
  // No check has run since the slice began, so the boundary lets execution continue, but it cuts
  // the slice to one instruction although three moves are placed.
  EXPECT_NO_THROW(runtime_session_ram_dispatch_boundary(kCode));
  EXPECT_FALSE(runtime_session_should_yield());
  ran_one();
  EXPECT_TRUE(runtime_session_should_yield());
}

TEST_F(Session, TheRamBoundaryDoesNothingOutsideSessionMode) {
  runtime_session_execution(false);
  EXPECT_NO_THROW(runtime_session_ram_dispatch_boundary(0x02000100));
  EXPECT_EQ(g_cpu.R[15], kCode);
}

TEST_F(Session, TicksOnlyCountAndTheDriverStepsTheDevices) {
  const std::uint64_t clock = g_runtime_cycles;
  const std::uint64_t frames = ppu_->frame_count;
  // In session mode a tick moves the clock alone. The PPU advances when the driver calls
  // runtime_session_tick_devices, which in turn leaves the clock as it is, so no cycle is counted
  // twice.
  runtime_tick(gba::kCyclesPerFrame);
  EXPECT_EQ(g_runtime_cycles, clock + gba::kCyclesPerFrame);
  EXPECT_EQ(ppu_->frame_count, frames);
  runtime_session_tick_devices(gba::kCyclesPerFrame);
  EXPECT_EQ(ppu_->frame_count, frames + 1);
  EXPECT_EQ(g_runtime_cycles, clock + gba::kCyclesPerFrame);
  EXPECT_EQ(g_runtime_vblank_starts, 1u);
}

TEST_F(Session, ATimingContextComesBackExactly) {
  g_runtime_cycles = 123456789;
  g_runtime_vblank_starts = 77;
  g_runtime_yielded_vblank_start = 76;
  machine::g_pending_cycles = 321;
  machine::g_event_budget = -5;
  RuntimeTimingContext saved;
  runtime_capture_timing_context(saved);

  // Every saved value is overwritten with a different one, so a field that the restore missed
  // would show up below.
  g_runtime_cycles = 1;
  g_runtime_vblank_starts = 2;
  g_runtime_yielded_vblank_start = 2;
  machine::g_pending_cycles = 3;
  machine::g_event_budget = 4;
  machine::g_last_mmio_read = {0x04000006, 2, 0x08000100};
  g_vcount_spin_progress = 9;
  // The epochs are read after the overwriting because the restore does not bring back old ones: it
  // moves each on by one.
  const std::uint64_t state_epoch = g_runtime_state_epoch;
  const std::uint64_t disturb_epoch = g_idle_disturb_epoch;

  runtime_restore_timing_context(saved);
  EXPECT_EQ(g_runtime_cycles, 123456789u);
  EXPECT_EQ(g_runtime_vblank_starts, 77u);
  EXPECT_EQ(g_runtime_yielded_vblank_start, 76u);
  EXPECT_EQ(machine::g_pending_cycles, 321u);
  EXPECT_EQ(machine::g_event_budget, -5);
  EXPECT_EQ(g_runtime_state_epoch, state_epoch + 1);
  EXPECT_EQ(g_idle_disturb_epoch, disturb_epoch + 1);
  // The last I/O read and the spin progress are not part of the saved values; the restore clears
  // them.
  EXPECT_EQ(machine::g_last_mmio_read.address, 0u);
  EXPECT_EQ(machine::g_last_mmio_read.width, 0u);
  EXPECT_EQ(machine::g_last_mmio_read.pc, 0u);
  EXPECT_EQ(g_vcount_spin_progress, 0u);
}

TEST_F(Session, TheRuntimeYieldCheckFollowsSessionMode) {
  code({kMovR0R1, kMovR0R1});
  runtime_session_begin_instruction();
  EXPECT_FALSE(runtime_should_yield());
  ran_one();
  EXPECT_TRUE(runtime_should_yield());
  EXPECT_TRUE(runtime_dispatch_suspended());
}

}  // namespace
}  // namespace gbavantro
