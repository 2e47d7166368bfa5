// Processor modes: banked registers across MSR, SPSR restore and exception return, user-bank
// access, and the interrupt bookkeeping of exception return.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/core/runtime_arm.h"

namespace {

// Checks that a change of processor mode swaps the right registers in and out of g_cpu, whichever
// runtime call makes the change. The fixture fills the banks with values that name their place and
// loads R as the chosen mode would see it. A case then calls the runtime, and expect_visible
// compares R with the names due in the new mode. R holds the live registers of the current mode,
// so the bank slot behind them can be stale until the mode is left.
constexpr uint32_t kModes[] = {ARM_MODE_USER,  ARM_MODE_FIQ,   ARM_MODE_IRQ,      ARM_MODE_SUPERVISOR,
                               ARM_MODE_ABORT, ARM_MODE_UNDEFINED, ARM_MODE_SYSTEM};
constexpr uint32_t kMsrControl = 1u;
constexpr uint32_t kMsrFlags = 8u;
constexpr uint32_t kMsrAll = 0xFu;

// Values that name their place: 0xB<bank>0D<reg> for banked SP/LR, 0xF1<n> for FIQ's R8-R12,
// 0x5E<n> for the shared R8-R12.
uint32_t sp_of(uint32_t bank) { return 0xB0000D00u | (bank << 20) | 13u; }
// For bank 2 this gives 0xB0200D0E, one above the SP value 0xB0200D0D, so a swap that mixes up SP
// and LR shows as well as one that picks the wrong bank.
uint32_t lr_of(uint32_t bank) { return 0xB0000D00u | (bank << 20) | 14u; }
uint32_t fiq_reg(int n) { return 0xF1000000u + static_cast<uint32_t>(n); }
uint32_t shared_reg(int n) { return 0x5E000000u + static_cast<uint32_t>(n); }

// The test keeps its own mapping, so its expectations do not lean on the runtime's. User and
// System fall to the default and share one bank, as does any number that names no mode.
uint32_t bank_of(uint32_t mode) {
  switch (mode) {
    case ARM_MODE_FIQ: return ARM_BANK_FIQ;
    case ARM_MODE_IRQ: return ARM_BANK_IRQ;
    case ARM_MODE_SUPERVISOR: return ARM_BANK_SUPERVISOR;
    case ARM_MODE_ABORT: return ARM_BANK_ABORT;
    case ARM_MODE_UNDEFINED: return ARM_BANK_UNDEFINED;
    default: return ARM_BANK_USER;
  }
}

class CpuModes : public ::testing::Test {
 protected:
  // Every bank distinct; current mode `mode` with its registers in R.
  void enter_with_distinct_banks(uint32_t mode) {
    std::memset(&g_cpu, 0, sizeof g_cpu);
    for (uint32_t b = 0; b < ARM_BANK_COUNT; ++b) {
      g_cpu.r13_bank[b] = sp_of(b);
      g_cpu.r14_bank[b] = lr_of(b);
      // The bank number sits in the low bits, so a value read through MRS can be traced to its
      // slot.
      g_cpu.spsr_bank[b] = 0x5F500000u | b;
    }
    for (int n = 0; n < ARM_FIQ_BANKED_COUNT; ++n) {
      g_cpu.fiq_r8_r12[n] = fiq_reg(n);
      g_cpu.usr_r8_r12[n] = shared_reg(n);
    }
    // CPSR is set directly, not through runtime_msr_cpsr, because a swap here would store the
    // zeroed R over a bank just filled. R is then loaded by hand.
    g_cpu.cpsr = mode;
    load_visible(mode);
  }
  static void load_visible(uint32_t mode) {
    const uint32_t b = bank_of(mode);
    g_cpu.R[13] = g_cpu.r13_bank[b];
    g_cpu.R[14] = g_cpu.r14_bank[b];
    for (int n = 0; n < ARM_FIQ_BANKED_COUNT; ++n) {
      g_cpu.R[8 + n] = mode == ARM_MODE_FIQ ? g_cpu.fiq_r8_r12[n] : g_cpu.usr_r8_r12[n];
    }
  }
  // Compares with the generated names, not with the bank slots, so a slot damaged by an earlier
  // swap is noticed once its mode is entered again. It fits only registers the case has not
  // overwritten with values of its own.
  static void expect_visible(uint32_t mode) {
    const uint32_t b = bank_of(mode);
    SCOPED_TRACE(::testing::Message() << "mode 0x" << std::hex << mode);
    EXPECT_EQ(g_cpu.cpsr & CPSR_MODE_MASK, mode);
    EXPECT_EQ(g_cpu.R[13], sp_of(b));
    EXPECT_EQ(g_cpu.R[14], lr_of(b));
    for (int n = 0; n < ARM_FIQ_BANKED_COUNT; ++n) {
      EXPECT_EQ(g_cpu.R[8 + n], mode == ARM_MODE_FIQ ? fiq_reg(n) : shared_reg(n)) << "R" << 8 + n;
    }
  }
  void SetUp() override {
    // These counters live outside g_cpu, so the memset in enter_with_distinct_banks does not clear
    // them.
    g_irq_nest_depth = 0;
    g_irq_iret_depth = 0;
  }
};

TEST_F(CpuModes, MsrWalksThroughEveryModeAndKeepsEachBank) {
  enter_with_distinct_banks(ARM_MODE_SYSTEM);
  // FIQ is entered from System, IRQ and Undefined, since R8-R12 change hands only on the way into
  // or out of FIQ. Going back to modes already visited reads the values that were stored on
  // leaving them.
  const uint32_t path[] = {ARM_MODE_FIQ,   ARM_MODE_IRQ,      ARM_MODE_FIQ,    ARM_MODE_SUPERVISOR,
                           ARM_MODE_ABORT, ARM_MODE_UNDEFINED, ARM_MODE_SYSTEM, ARM_MODE_UNDEFINED,
                           ARM_MODE_FIQ,   ARM_MODE_SYSTEM};
  for (uint32_t mode : path) {
    runtime_msr_cpsr(mode, kMsrControl);
    expect_visible(mode);
  }
}

TEST_F(CpuModes, ExceptionReturnAndSpsrRestoreSwapEveryBankPair) {
  for (uint32_t from : kModes) {
    // User and System have no SPSR to return through. The other five modes, each paired with all
    // seven targets, give 35 pairs, including a return to the same mode.
    if (from == ARM_MODE_USER || from == ARM_MODE_SYSTEM) continue;
    for (uint32_t to : kModes) {
      SCOPED_TRACE(::testing::Message() << std::hex << "from 0x" << from << " to 0x" << to);
      enter_with_distinct_banks(from);
      // T and C are set to show that the whole SPSR reaches CPSR, not just its mode bits.
      g_cpu.spsr_bank[bank_of(from)] = CPSR_T_BIT | CPSR_C_BIT | to;
      runtime_exception_return(0x08000200u);
      expect_visible(to);
      EXPECT_EQ(g_cpu.cpsr, CPSR_T_BIT | CPSR_C_BIT | to);
      EXPECT_EQ(g_cpu.R[15], 0x08000200u);

      enter_with_distinct_banks(from);
      g_cpu.R[15] = 0x1234u;
      g_cpu.spsr_bank[bank_of(from)] = to;
      runtime_restore_cpsr_from_spsr();
      expect_visible(to);
      EXPECT_EQ(g_cpu.R[15], 0x1234u) << "restore does not branch";
    }
  }
}

TEST_F(CpuModes, ValuesWrittenInOneModeSurviveARoundTrip) {
  enter_with_distinct_banks(ARM_MODE_SYSTEM);
  // Written to R alone, so the value survives only if the switch to FIQ stores it in the user
  // bank.
  g_cpu.R[13] = 0x03007F00u;
  g_cpu.R[9] = 0x99u;
  runtime_msr_cpsr(ARM_MODE_FIQ, kMsrControl);
  g_cpu.R[9] = 0xF9u;
  g_cpu.R[13] = 0x03007FA0u;
  runtime_msr_cpsr(ARM_MODE_IRQ, kMsrControl);
  EXPECT_EQ(g_cpu.R[9], 0x99u) << "IRQ sees the shared R9 again";
  // R9 is index 1 of the R8-R12 arrays, 9 - 8.
  EXPECT_EQ(g_cpu.usr_r8_r12[1], 0x99u);
  EXPECT_EQ(g_cpu.fiq_r8_r12[1], 0xF9u);
  runtime_msr_cpsr(ARM_MODE_FIQ, kMsrControl);
  EXPECT_EQ(g_cpu.R[9], 0xF9u);
  EXPECT_EQ(g_cpu.R[13], 0x03007FA0u);
  runtime_msr_cpsr(ARM_MODE_SYSTEM, kMsrControl);
  EXPECT_EQ(g_cpu.R[13], 0x03007F00u);
  EXPECT_EQ(g_cpu.R[9], 0x99u);
}

TEST_F(CpuModes, UserModeMsrChangesOnlyTheFlagByte) {
  enter_with_distinct_banks(ARM_MODE_USER);
  // The mask is 0xF without 8, so 7: control, extension and status. User mode may write none of
  // them, and CPSR stays as it was.
  runtime_msr_cpsr(ARM_MODE_SUPERVISOR | CPSR_I_BIT, kMsrAll & ~kMsrFlags);
  EXPECT_EQ(g_cpu.cpsr, ARM_MODE_USER);
  // Now the flag field is selected too. The top byte 0xF0 goes in, while the Supervisor mode bits
  // and T are dropped.
  runtime_msr_cpsr(0xF0000000u | ARM_MODE_SUPERVISOR | CPSR_T_BIT, kMsrAll);
  EXPECT_EQ(g_cpu.cpsr, 0xF0000000u | ARM_MODE_USER);
  expect_visible(ARM_MODE_USER);
}

TEST_F(CpuModes, MsrFieldMaskSelectsBytes) {
  enter_with_distinct_banks(ARM_MODE_SYSTEM);
  g_cpu.cpsr = 0x00000000u | ARM_MODE_SYSTEM;
  // Mask 6 selects bits 8 to 23. From 0xA5B6C7DF it takes B6 and C7, and the System mode byte 0x1F
  // stays, which gives 0x00B6C71F.
  runtime_msr_cpsr(0xA5B6C7D0u | ARM_MODE_SYSTEM, 2u | 4u);  // extension and status only
  EXPECT_EQ(g_cpu.cpsr, 0x00B6C700u | ARM_MODE_SYSTEM);
  runtime_msr_cpsr(0xF0000000u | ARM_MODE_IRQ, kMsrFlags | kMsrControl);  // MSR CPSR_fc
  EXPECT_EQ(g_cpu.cpsr, 0xF0B6C700u | ARM_MODE_IRQ);
  expect_visible(ARM_MODE_IRQ);
  EXPECT_EQ(g_cpu.r13_bank[ARM_BANK_USER], sp_of(ARM_BANK_USER));
}

TEST_F(CpuModes, SpsrAccessFollowsTheCurrentBank) {
  enter_with_distinct_banks(ARM_MODE_SYSTEM);
  runtime_msr_spsr(0xFFFFFFFFu, kMsrAll);
  EXPECT_EQ(g_cpu.spsr_bank[ARM_BANK_USER], 0x5F500000u) << "no SPSR in System mode";
  EXPECT_EQ(runtime_mrs_spsr(), 0x5F500000u) << "MRS SPSR reads slot 0 there";
  enter_with_distinct_banks(ARM_MODE_ABORT);
  // The slot held 0x5F5 in its top digits; replacing the flag byte turns 5F into AB and leaves the
  // 5 and the bank number.
  runtime_msr_spsr(0xAB000000u, kMsrFlags);
  EXPECT_EQ(runtime_mrs_spsr(), 0xAB500000u | ARM_BANK_ABORT) << "only the flag byte changed";
  EXPECT_EQ(runtime_mrs_cpsr(), ARM_MODE_ABORT);
}

TEST_F(CpuModes, UserRegisterAccessReachesTheUserBank) {
  enter_with_distinct_banks(ARM_MODE_SUPERVISOR);
  EXPECT_EQ(runtime_read_user_reg(13), sp_of(ARM_BANK_USER));
  EXPECT_EQ(runtime_read_user_reg(14 | 0x30), lr_of(ARM_BANK_USER)) << "only the low four bits count";
  EXPECT_EQ(runtime_read_user_reg(9), shared_reg(1));
  // Supervisor has an R13 of its own, so the write must go to the user slot and leave the live R13
  // alone.
  runtime_write_user_reg(13, 0x1111u);
  EXPECT_EQ(g_cpu.r13_bank[ARM_BANK_USER], 0x1111u);
  EXPECT_EQ(g_cpu.R[13], sp_of(ARM_BANK_SUPERVISOR));

  enter_with_distinct_banks(ARM_MODE_FIQ);
  // In FIQ, R[9] is FIQ's own, so the shared value has to come from usr_r8_r12.
  EXPECT_EQ(runtime_read_user_reg(9), shared_reg(1));
  runtime_write_user_reg(10, 0x2222u);
  EXPECT_EQ(g_cpu.usr_r8_r12[2], 0x2222u);
  EXPECT_EQ(g_cpu.R[10], fiq_reg(2));

  enter_with_distinct_banks(ARM_MODE_SYSTEM);
  EXPECT_EQ(runtime_read_user_reg(13), sp_of(ARM_BANK_USER));
  // Changes the live register and leaves the bank slot stale. A read that went straight to the
  // slot would return the old value.
  g_cpu.R[13] = 0x3333u;
  EXPECT_EQ(runtime_read_user_reg(13), 0x3333u) << "System's R13 is the user R13";
  runtime_write_user_reg(15, 0x08000000u);
  EXPECT_EQ(runtime_current_pc(), 0x08000000u);
}

TEST_F(CpuModes, ExceptionReturnInSystemModeOnlyBranches) {
  enter_with_distinct_banks(ARM_MODE_SYSTEM);
  const ArmCpuState before = g_cpu;
  runtime_exception_return(0x08000200u);
  EXPECT_EQ(g_cpu.R[15], 0x08000200u);
  // R15 is the one field allowed to differ, so it is put back before the whole state is compared.
  g_cpu.R[15] = before.R[15];
  EXPECT_EQ(std::memcmp(&g_cpu, &before, sizeof g_cpu), 0);
}

TEST_F(CpuModes, LeavingIrqMarksTheInnermostHandlerReturned) {
  enter_with_distinct_banks(ARM_MODE_IRQ);
  g_cpu.spsr_bank[ARM_BANK_IRQ] = ARM_MODE_SYSTEM;
  // With two handlers nested, the return should record depth 2, the level of the handler that
  // ended.
  g_irq_nest_depth = 2;
  runtime_exception_return(0x08000300u);
  EXPECT_EQ(g_irq_iret_depth, 2u);
  expect_visible(ARM_MODE_SYSTEM);

  enter_with_distinct_banks(ARM_MODE_SUPERVISOR);
  g_irq_iret_depth = 0;
  runtime_exception_return(0x08000300u);
  EXPECT_EQ(g_irq_iret_depth, 0u) << "only IRQ mode ends a handler";

  // This call is told which mode was left and does not look at CPSR. The nest depth is still 2, so
  // the IRQ call records 2 again.
  runtime_note_interpreted_exception_return(ARM_MODE_SUPERVISOR);
  EXPECT_EQ(g_irq_iret_depth, 0u);
  runtime_note_interpreted_exception_return(ARM_MODE_IRQ);
  EXPECT_EQ(g_irq_iret_depth, 2u);
}

TEST_F(CpuModes, UnnamedModesUseBankZeroAndItsSpsr) {
  enter_with_distinct_banks(ARM_MODE_SYSTEM);
  runtime_msr_cpsr(0x15u, kMsrControl);  // no such mode: same bank as System, no swap
  EXPECT_EQ(g_cpu.R[13], sp_of(ARM_BANK_USER));
  EXPECT_EQ(runtime_mrs_spsr(), 0x5F500000u);
  // Unlike System, an unnamed mode does return through slot 0, so the mode placed here decides
  // where the return lands.
  g_cpu.spsr_bank[ARM_BANK_USER] = ARM_MODE_IRQ;
  runtime_exception_return(0x100u);
  expect_visible(ARM_MODE_IRQ);
}

}  // namespace
