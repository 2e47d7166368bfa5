// The interpreter bridge on a real machine: where it stops, what it does to the call-return
// stack, state changes inside bridged code, software interrupts and its fatal stops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "overlay/bridge/support/bridge_family.h"
#include "overlay/bridge/support/bridge_machine.h"
#include "overlay/bridge/arm_cpu_bridge.h"
#include "overlay/self_heal/self_heal.h"
#include "runtime/core/mod_function_hooks.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_hooks.h"

namespace {

using namespace bridge_test;
namespace fam = bridge_family;

constexpr std::uint32_t kEntry = kRomBase;

class BridgeTest : public ::testing::Test {
 protected:
  BridgeMachine machine;
};

TEST_F(BridgeTest, InsideACallChainStopsAtTheCallersReturnAndPopsIt) {
  // Passes the resume row at kArmResume on its way: inside a translated call chain only the
  // caller's return address stops the bridge.
  const std::uint32_t ret = fam::kArmResume + 8;
  machine.put_arm(kEntry, {arm::kMovR0_1, arm_b(kEntry + 4, fam::kArmResume)});
  machine.put_arm(fam::kArmResume, {arm::kAddR0_1, arm::kAddR0_1, arm::kAddR0_1});
  runtime_call_push_return(0x08000F00);
  runtime_call_push_return(ret);
  g_cpu.R[14] = fam::kArmStop;  // not consulted while a caller waits

  EXPECT_EQ(runtime_bridge_interpret(kEntry, false, 0, 0), 1u);
  EXPECT_EQ(g_cpu.R[15], ret);
  EXPECT_EQ(g_cpu.R[0], 3u);
  ASSERT_EQ(runtime_call_stack_depth(), 1u);
  EXPECT_EQ(runtime_call_stack_data()[0], 0x08000F00u);
  EXPECT_EQ(gbavantro::self_heal_interpreted_insns(), 4u);
}

struct TopLevelCase {
  const char* name;
  std::uint32_t lr;
  std::uint32_t expected_stop;
};

class BridgeTopLevelTest : public BridgeTest, public ::testing::WithParamInterface<TopLevelCase> {};

// Code: mov r0, #1 / b kArmStop. The bridge stops at LR or at the first dispatch row, whichever
// it reaches first.
TEST_P(BridgeTopLevelTest, StopsAtLinkRegisterOrFirstDispatchRow) {
  const TopLevelCase& c = GetParam();
  machine.put_arm(kEntry, {arm::kMovR0_1, arm_b(kEntry + 4, fam::kArmStop)});
  g_cpu.R[14] = c.lr;
  EXPECT_EQ(runtime_bridge_interpret(kEntry, false, 0, 0), 1u);
  EXPECT_EQ(g_cpu.R[15], c.expected_stop);
  EXPECT_EQ(g_cpu.R[0], 1u);
  EXPECT_EQ(runtime_call_stack_depth(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, BridgeTopLevelTest,
                         ::testing::Values(TopLevelCase{"lr_first", kEntry + 4, kEntry + 4},
                                           TopLevelCase{"row_first", kEntry + 0x40, fam::kArmStop},
                                           TopLevelCase{"lr_is_the_row", fam::kArmStop | 1u, fam::kArmStop}),
                         [](const ::testing::TestParamInfo<TopLevelCase>& p) { return std::string(p.param.name); });

TEST_F(BridgeTest, LoopingBackToTheEntryIsNotATranslatedEntry) {
  // The entry itself has a row (forced interpretation of translated code); going round a loop
  // back to it must not end the bridge.
  const std::uint32_t entry = fam::kBothStateArmRow;
  machine.put_arm(entry, {arm::kAddR0_1, 0xE3500003 /* cmp r0, #3 */, 0x1AFFFFFC /* bne entry */, arm::kBxLr});
  g_cpu.R[14] = kEntry + 0x40;
  EXPECT_EQ(runtime_bridge_interpret(entry, false, 0, 0), 1u);
  EXPECT_EQ(g_cpu.R[0], 3u);
  EXPECT_EQ(g_cpu.R[15], kEntry + 0x40);
}

TEST_F(BridgeTest, InsideAnInterruptOnlyADispatchRowStopsAndTheStackIsLeftAlone) {
  // The pending return address and LR belong to the interrupted code, not to this handler code.
  machine.put_arm(kEntry, {arm::kMovR0_1, arm::kNop, arm::kNop, arm_b(kEntry + 12, fam::kArmStop)});
  runtime_call_push_return(0x08000F00);
  runtime_call_push_return(kEntry + 4);
  g_cpu.R[14] = kEntry + 8;
  g_irq_nest_depth = 1;

  EXPECT_EQ(runtime_bridge_interpret(kEntry, false, 0, 0), 1u);
  g_irq_nest_depth = 0;
  EXPECT_EQ(g_cpu.R[15], fam::kArmStop);
  ASSERT_EQ(runtime_call_stack_depth(), 2u);
  EXPECT_EQ(runtime_call_stack_data()[0], 0x08000F00u);
  EXPECT_EQ(runtime_call_stack_data()[1], kEntry + 4);
}

TEST_F(BridgeTest, BxIntoThumbDecodesTheFollowingCodeAsThumb) {
  // add r0, pc, #1 makes the address after bx r0 odd, so execution continues there in Thumb.
  machine.put_arm(kEntry, {arm::kAddR0Pc1, arm::kBxR0});
  machine.put_thumb(kEntry + 8, {thumb::kMovsR1_5, thumb::kBxLr});
  g_cpu.R[14] = fam::kArmStop;
  EXPECT_EQ(runtime_bridge_interpret(kEntry, false, 0, 0), 1u);
  EXPECT_EQ(g_cpu.R[1], 5u);
  EXPECT_EQ(g_cpu.R[15], fam::kArmStop);
  EXPECT_EQ(g_cpu.cpsr & CPSR_T_BIT, 0u) << "bx lr with an even LR is back in ARM";
}

TEST_F(BridgeTest, ThumbEntryStartsInThumb) {
  machine.put_thumb(kEntry, {thumb::kMovsR1_5, thumb::kBxLr});
  g_cpu.R[14] = fam::kThumbStop | 1u;
  EXPECT_EQ(runtime_bridge_interpret(kEntry, true, 0, 0), 1u);
  EXPECT_EQ(g_cpu.R[1], 5u);
  EXPECT_EQ(g_cpu.R[15], fam::kThumbStop);
  EXPECT_NE(g_cpu.cpsr & CPSR_T_BIT, 0u);
}

std::uint32_t g_swi_seen_pc = 0;
std::uint32_t g_swi_seen_number = 0;

int record_swi(std::uint32_t number) {
  g_swi_seen_pc = g_cpu.R[15];
  g_swi_seen_number = number;
  return 1;  // performed
}

TEST_F(BridgeTest, SoftwareInterruptSeesTheNextInstructionInR15InBothStates) {
  g_bios_hle_hook = record_swi;
  machine.put_arm(kEntry, {arm::kSwi0B, arm::kMovR2_7, arm::kBxLr});
  g_cpu.R[14] = fam::kArmStop;
  EXPECT_EQ(runtime_bridge_interpret(kEntry, false, 0, 0), 1u);
  EXPECT_EQ(g_swi_seen_pc, kEntry + 4);
  EXPECT_EQ(g_swi_seen_number, 0x0Bu);
  EXPECT_EQ(g_cpu.R[2], 7u) << "the bridge went on after the call";

  const std::uint32_t thumb_code = kEntry + 0x80;
  machine.put_thumb(thumb_code, {thumb::kSwi0B, thumb::kMovsR2_7, thumb::kBxLr});
  g_cpu.R[2] = 0;
  g_cpu.R[14] = fam::kThumbStop | 1u;
  EXPECT_EQ(runtime_bridge_interpret(thumb_code, true, 0, 0), 1u);
  EXPECT_EQ(g_swi_seen_pc, thumb_code + 2);
  EXPECT_EQ(g_swi_seen_number, 0x0Bu);
  EXPECT_EQ(g_cpu.R[2], 7u);
  g_bios_hle_hook = nullptr;
}

TEST_F(BridgeTest, AnExplicitLimitReturnsZeroAndCountsNothing) {
  machine.put_arm(kEntry, {arm::kBSelf});
  g_cpu.R[14] = fam::kArmStop;
  EXPECT_EQ(runtime_bridge_interpret(kEntry, false, 0, 1000), 0u);
  EXPECT_EQ(g_cpu.R[15], kEntry);
  EXPECT_EQ(gbavantro::self_heal_interpreted_insns(), 0u);
}

// Bridged code that never returns ends the run (a guest fault), not the process.
TEST_F(BridgeTest, TheDefaultLimitEndsTheRunWithItsMessage) {
  gbavantro::bridge_set_default_instruction_limit_for_testing(5000);
  machine.put_arm(kEntry, {arm::kBSelf});
  g_cpu.R[14] = fam::kArmStop;
  runtime_clear_guest_fault();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(runtime_bridge_interpret(kEntry, false, 0, 0), 1u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "runtime_arm: SELF-HEAL bridge for 0x08000000 exceeded 5000 instructions without returning to "
            "stop_pc=0x08000100 (current pc=0x08000000). Ending the run rather than spinning silently.\n");
  EXPECT_TRUE(runtime_guest_fault_pending());
  EXPECT_TRUE(g_frame_present_quit);
  EXPECT_EQ(g_cpu.R[15], kEntry);
  runtime_clear_guest_fault();
  g_frame_present_quit = false;
  gbavantro::bridge_set_default_instruction_limit_for_testing(0);
}

// An undefined word takes the console's exception: Undefined mode at 0x04, LR the next
// instruction, the old CPSR in the Undefined SPSR. The break at the vector hands the guest back.
TEST_F(BridgeTest, AnUndefinedInstructionTakesTheUndefinedException) {
  machine.put_arm(kEntry, {arm::kNop, arm::kUndefined});
  g_cpu.R[14] = fam::kArmStop;
  const std::uint32_t cpsr_before = g_cpu.cpsr;
  g_runtime_break_pc = 0x04;
  EXPECT_EQ(runtime_bridge_interpret(kEntry, false, 0, 0), 1u);
  g_runtime_break_pc = 0;
  EXPECT_EQ(g_cpu.R[15], 0x04u);
  EXPECT_EQ(g_cpu.cpsr & CPSR_MODE_MASK, ARM_MODE_UNDEFINED);
  EXPECT_NE(g_cpu.cpsr & CPSR_I_BIT, 0u);
  EXPECT_EQ(g_cpu.cpsr & CPSR_T_BIT, 0u);
  EXPECT_EQ(g_cpu.R[14], kEntry + 8);
  EXPECT_EQ(g_cpu.spsr_bank[ARM_BANK_UNDEFINED], cpsr_before);
}

TEST(BridgeWithoutMachineDeathTest, NoActiveBusStopsTheProcess) {
  EXPECT_DEATH(runtime_bridge_interpret(0x08000000, false, 0, 0),
               "runtime_arm: bridge interpret for pc=0x08000000 with no active bus \xE2\x80\x94 cannot bridge\\.");
}

TEST_F(BridgeTest, TopLevelNoticeOncePerAddressOnlyWhenVerbose) {
  machine.put_arm(kEntry, {arm::kBxLr});
  g_cpu.R[14] = fam::kArmStop;
  const char* notice = "SELF-HEAL bridge entered at top level";

  ::testing::internal::CaptureStderr();
  runtime_bridge_interpret(kEntry, false, 0, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find(notice), std::string::npos);

  // The first entry set the flag although nothing was printed.
  setenv("GBAVANTRO_SELFHEAL_VERBOSE", "1", 1);
  ::testing::internal::CaptureStderr();
  runtime_bridge_interpret(kEntry, false, 0, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find(notice), std::string::npos);

  ::testing::internal::CaptureStderr();
  runtime_bridge_interpret(kEntry + 0x40, false, 0, 1);
  runtime_bridge_interpret(kEntry + 0x40, false, 0, 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "runtime_arm: SELF-HEAL bridge entered at top level (empty call-return stack) for pc=0x08000040; "
            "LR=0x08000100 (fallback stop) - will heal to the next static entry. [logged once/PC; see exit "
            "miss-report for counts]\n");
  // Top-level entries make records of their own, never counted as bridged misses.
  EXPECT_EQ(gbavantro::self_heal_distinct_misses(), 2u);
  unsetenv("GBAVANTRO_SELFHEAL_VERBOSE");
}

int take_over_function(std::uint32_t /*address*/, int /*thumb*/, void* cpu) {
  auto* state = static_cast<ArmCpuState*>(cpu);
  state->R[0] = 0x55;
  state->R[15] = fam::kArmStop;
  return 1;
}

TEST_F(BridgeTest, AModHookOnAFunctionEntryEndsTheBridgeBeforeIt) {
  const std::uint32_t hooked = kEntry + 0x20;
  machine.put_arm(kEntry, {arm::kMovR0_1, arm_b(kEntry + 4, hooked)});
  machine.put_arm(hooked, {arm::kAddR0_1, arm::kBxLr});
  ASSERT_EQ(gba_mod_register_function_entry_plugin("take_over", hooked, 0, take_over_function), 1);
  ASSERT_EQ(gba_mod_set_function_hook_enabled("take_over", 1), 1);
  g_cpu.R[14] = kEntry + 0x40;

  EXPECT_EQ(runtime_bridge_interpret(kEntry, false, 0, 0), 1u);
  EXPECT_EQ(g_cpu.R[0], 0x55u) << "the state is what the hook left";
  EXPECT_EQ(g_cpu.R[15], fam::kArmStop);
  EXPECT_EQ(gbavantro::self_heal_interpreted_insns(), 2u);
}

TEST_F(BridgeTest, ForcedStepExecutesOneInstructionUnlessTheRuntimeWantsToYield) {
  machine.put_arm(kEntry, {arm::kMovR0_1, arm::kAddR0_1});
  g_cpu.R[15] = kEntry;
  runtime_force_interp_step();
  EXPECT_EQ(g_cpu.R[0], 1u);
  EXPECT_EQ(g_cpu.R[15], kEntry + 4);

  runtime_set_frame_present_hook([] { return true; });
  g_frame_present_quit = true;  // every yield check now says yield
  runtime_force_interp_step();
  EXPECT_EQ(g_cpu.R[0], 1u);
  EXPECT_EQ(g_cpu.R[15], kEntry + 4);
  EXPECT_EQ(g_runtime_force_interp_step_active, 0u);
  runtime_set_frame_present_hook({});
}

TEST(BridgeStateConversion, RoundTripKeepsRegistersAndDropsReservedStatusBits) {
  ArmCpuState src{};
  for (int i = 0; i < 16; ++i) src.R[i] = 0x1000u + i;
  src.cpsr = 0xF0000000u | 0x0FFFFF00u | CPSR_I_BIT | CPSR_T_BIT | ARM_MODE_IRQ;
  for (int i = 0; i < ARM_BANK_COUNT; ++i) {
    src.r13_bank[i] = 0x2000u + i;
    src.r14_bank[i] = 0x3000u + i;
    src.spsr_bank[i] = 0x4000u + i;
  }
  for (int i = 0; i < ARM_FIQ_BANKED_COUNT; ++i) {
    src.usr_r8_r12[i] = 0x5000u + i;
    src.fiq_r8_r12[i] = 0x6000u + i;
  }
  armv4t::CPUState interp{};
  gbavantro::load_arm_cpu_into_interp(src, interp);
  EXPECT_TRUE(interp.thumb_state);
  EXPECT_EQ(unsigned{interp.cpsr.mode}, ARM_MODE_IRQ);

  ArmCpuState back{};
  gbavantro::store_interp_into_arm_cpu(interp, back);
  ArmCpuState expected = src;
  expected.cpsr = 0xF0000000u | CPSR_I_BIT | CPSR_T_BIT | ARM_MODE_IRQ;
  EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
}

}  // namespace
