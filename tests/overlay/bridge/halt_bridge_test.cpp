// The bridge against the machine's clock: a halt hands control back before the next
// instruction, wherever it happens, and bridged I/O sees the devices at the current cycle, as
// translated code does.
#include <gtest/gtest.h>

#include "overlay/bridge/support/bridge_family.h"
#include "overlay/bridge/support/bridge_machine.h"
#include "overlay/self_heal/self_heal.h"
#include "runtime/core/runtime_arm.h"

namespace {

using namespace bridge_test;
namespace fam = bridge_family;

constexpr std::uint32_t kEntry = kRomBase;
constexpr std::uint32_t kBiosSwiVector = 0x08;
constexpr std::uint32_t kCallerReturn = 0x08000F00;

class HaltBridgeTest : public ::testing::Test {
 protected:
  BridgeMachine machine;
};

TEST_F(HaltBridgeTest, AHaltEndsTheBridgeBeforeTheNextInstructionAndKeepsTheCallersEntry) {
  // Inside a call chain the bridge would otherwise run on to the caller's return address.
  machine.put_arm(kEntry, {arm::kMovR12Io, arm::kStrbR12Haltcnt, arm::kMovR0_1, arm::kBxLr});
  runtime_call_push_return(kCallerReturn);
  g_cpu.R[14] = kCallerReturn;

  EXPECT_EQ(runtime_bridge_interpret(kEntry, false, 0, 0), 1u);
  EXPECT_TRUE(machine.bus().io.halted);
  EXPECT_EQ(g_cpu.R[15], kEntry + 8) << "the instruction after the halt runs after the wake-up";
  EXPECT_EQ(g_cpu.R[0], 0u);
  ASSERT_EQ(runtime_call_stack_depth(), 1u) << "the return has not happened";
  EXPECT_EQ(runtime_call_stack_data()[0], kCallerReturn);
  EXPECT_EQ(gbavantro::self_heal_interpreted_insns(), 2u);

  // Once an interrupt has woken the guest, the rest runs as usual.
  machine.bus().io.halted = false;
  EXPECT_EQ(runtime_bridge_interpret(g_cpu.R[15], false, 0, 0), 1u);
  EXPECT_EQ(g_cpu.R[0], 1u);
  EXPECT_EQ(g_cpu.R[15], kCallerReturn);
  EXPECT_EQ(runtime_call_stack_depth(), 0u);
}

TEST_F(HaltBridgeTest, AHaltInsideASoftwareInterruptAlsoEndsTheBridgeThatIssuedIt) {
  // The BIOS has no translation here: the call's body is bridged in turn and halts. The outer
  // bridge comes back to the halted guest in the middle of the BIOS and must not go on there.
  constexpr std::uint32_t kPrefetched = 0xE1A01001;  // mov r1, r1: two instructions past the halt
  machine.put_arm(kBiosSwiVector, {arm::kMovR12Io, arm::kStrbR12Haltcnt, arm::kMovsPcLr, arm::kNop, kPrefetched});
  machine.put_arm(kEntry, {arm::kSwi02, arm::kMovR0_1, arm::kBxLr});
  g_cpu.R[14] = fam::kArmStop;

  EXPECT_EQ(runtime_bridge_interpret(kEntry, false, 0, 0), 1u);
  EXPECT_TRUE(machine.bus().io.halted);
  EXPECT_EQ(g_cpu.R[15], kBiosSwiVector + 8);
  EXPECT_EQ(g_cpu.cpsr & CPSR_MODE_MASK, ARM_MODE_SUPERVISOR);
  EXPECT_EQ(g_cpu.R[0], 0u);
  EXPECT_EQ(machine.bus().bios_latch, kPrefetched) << "the last BIOS fetch stays on the bus";
}

// Starts timer 0 at full speed, lets a few instructions pass and reads its counter.
void put_timer_program(BridgeMachine& m) {
  m.put_arm(kEntry, {arm::kMovR1Io, arm::kAddR1_100, arm::kMovR2_80, arm::kStrhR2R1_2, arm::kNop, arm::kNop, arm::kNop,
                     arm::kNop, arm::kNop, arm::kNop, arm::kLdrhR0R1, arm_b(kEntry + 44, fam::kArmStop)});
  g_cpu.R[14] = fam::kArmStop;
}

TEST(HaltBridgeClockTest, BridgedIoSeesTheDevicesAtTheCurrentCycleAsTheForcedStepDoes) {
  std::uint32_t forced = 0;
  {
    BridgeMachine m;
    put_timer_program(m);
    g_cpu.R[15] = kEntry;
    for (int i = 0; i < 100 && g_cpu.R[15] != fam::kArmStop; ++i) runtime_force_interp_step();
    ASSERT_EQ(g_cpu.R[15], fam::kArmStop);
    forced = g_cpu.R[0];
  }
  BridgeMachine m;
  put_timer_program(m);
  EXPECT_EQ(runtime_bridge_interpret(kEntry, false, 0, 0), 1u);
  EXPECT_EQ(g_cpu.R[15], fam::kArmStop);
  EXPECT_GT(forced, 6u) << "the timer counted the instructions between start and read";
  EXPECT_EQ(g_cpu.R[0], forced);
}

}  // namespace
