// Interrupts taken while untranslated code runs. The guest: a main routine in ROM counting R0 up
// to 4, an interrupt raised before its first instruction completes, BIOS interrupt code at 0x18
// that saves R0-R3, R12 and LR, jumps through 0x03FFFFFC to a handler in IWRAM (which clobbers
// R0) and returns with SUBS PC, LR, #4. Nothing of it is translated; LR of the main routine is a
// translated function start.
//
// The interrupt is entered from the tick of the bridge running the main routine, and the BIOS
// code runs in a second bridge nested inside the interrupt entry. If that second bridge ran on
// past the exception return into the main routine, the interrupt entry would afterwards restore
// the R0 it saved (1) over the main routine's count, and the run would end with R0 = 1.
#include <gtest/gtest.h>

#include "overlay/bridge/support/bridge_family.h"
#include "overlay/bridge/support/bridge_machine.h"
#include "overlay/self_heal/self_heal.h"
#include "runtime/core/runtime_arm.h"

namespace {

using namespace bridge_test;
namespace fam = bridge_family;

constexpr std::uint32_t kMain = kRomBase;
constexpr std::uint32_t kBiosIrqVector = 0x18;
constexpr std::uint32_t kHandler = 0x03000000;
constexpr std::uint16_t kIrqVblank = 1;
constexpr std::uint32_t kMaxForcedSteps = 10'000;

class IrqBridgeTest : public ::testing::Test {
 protected:
  IrqBridgeTest() {
    machine.put_arm(kMain, {arm::kMovR0_1, arm::kAddR0_1, arm::kAddR0_1, arm::kAddR0_1, arm::kBxLr});
    machine.put_arm(kBiosIrqVector, {arm::kPushR0R3R12Lr, arm::kMovR0Io, arm::kAddLrPc0, arm::kLdrPcR0M4,
                                     arm::kPopR0R3R12Lr, arm::kSubsPcLr4});
    machine.put_arm(kHandler, {arm::kMovR1Io, arm::kAddR1_200, arm::kMovR2_1, arm::kStrhR2R1_2, arm::kMovR0_99,
                               arm::kBxLr});
    machine.bus().write32(kIrqHandlerPointer, kHandler);
    machine.raise_irq(kIrqVblank);
    g_cpu.R[14] = fam::kArmStop;
    g_cpu.R[15] = kMain;
    irq_entries_before = g_runtime_irq_entries;
  }

  void expect_main_routine_completed() {
    EXPECT_EQ(g_cpu.R[0], 4u) << "the count of the interrupted routine survives the interrupt";
    EXPECT_EQ(g_cpu.R[15], fam::kArmStop);
    EXPECT_EQ(g_cpu.cpsr, kCpsrSystem);
    EXPECT_EQ(g_cpu.R[13], kUserStack);
    EXPECT_EQ(g_cpu.r13_bank[ARM_BANK_IRQ], kIrqStack) << "the BIOS popped what it pushed";
    EXPECT_EQ(machine.bus().read16(kRegIf), 0u) << "the handler acknowledged the interrupt";
    EXPECT_EQ(g_irq_nest_depth, 0u);
    EXPECT_EQ(g_runtime_irq_entries - irq_entries_before, 1u);
  }

  BridgeMachine machine;
  std::uint64_t irq_entries_before = 0;
};

TEST_F(IrqBridgeTest, BridgedInterruptReturnIntoBridgedCodeKeepsItsProgress) {
  runtime_dispatch(kMain);
  expect_main_routine_completed();
  EXPECT_EQ(runtime_call_stack_depth(), 0u);
  // Both the routine and the interrupt vector missed; the handler ran inside the vector's bridge.
  EXPECT_EQ(gbavantro::self_heal_distinct_misses(), 2u);
}

TEST_F(IrqBridgeTest, ForcedInterpretationRunsTheSameGuestToTheSameState) {
  g_force_interp = 1;
  std::uint32_t steps = 0;
  while (g_cpu.R[15] != fam::kArmStop && steps < kMaxForcedSteps) {
    runtime_force_interp_step();
    ++steps;
  }
  g_force_interp = 0;
  expect_main_routine_completed();
  EXPECT_EQ(gbavantro::self_heal_distinct_misses(), 0u) << "forced steps never go through the miss path";
  EXPECT_EQ(g_family_calls, 0u);
}

}  // namespace
