// Interpreter mode handling: MSR limits and bank swaps, SPSR access, exception entries.
#include <gtest/gtest.h>

#include "armv4t/support/flat_bus.h"
#include "armv4t/support/step.h"

namespace armv4t::testing {
namespace {

TEST(InterpModes, MsrInUserModeChangesOnlyTheFlags) {
  FlatBus bus;
  CPUState s = state_in(kModeUser);
  s.R[0] = 0xF00000D3;  // flags, and an attempt at Supervisor with interrupts off
  step_arm(s, bus, 0xE129F000);  // msr cpsr_fc, r0
  EXPECT_EQ(cpsr_pack(s.cpsr), 0xF0000010u);
  EXPECT_EQ(s.R[13], 0u);
}

TEST(InterpModes, MsrSwapsBanksOnlyWhenTheBankChanges) {
  FlatBus bus;
  CPUState s = state_in(kModeSupervisor);
  s.R[13] = 0x5313;
  s.R[14] = 0x5314;
  s.R[0] = kModeIrq;
  step_arm(s, bus, 0xE121F000);  // msr cpsr_c, r0
  EXPECT_EQ(s.cpsr.mode, kModeIrq);
  EXPECT_EQ(s.R[13], 0x13000002u);
  EXPECT_EQ(s.R[14], 0x14000002u);
  EXPECT_EQ(s.r13_bank[kBankSupervisor], 0x5313u);
  EXPECT_EQ(s.r14_bank[kBankSupervisor], 0x5314u);

  s = state_in(kModeUser);
  s.R[13] = 0x1013;
  s.cpsr.mode = kModeSystem;  // System to User and back share bank 0
  s.R[0] = kModeUser;
  step_arm(s, bus, 0xE121F000);
  EXPECT_EQ(s.cpsr.mode, kModeUser);
  EXPECT_EQ(s.R[13], 0x1013u);
  EXPECT_EQ(s.r13_bank[kBankUser], 0x13000000u);

  s = state_in(kModeIrq);
  for (int i = 0; i < 5; ++i) s.R[8 + i] = 0x1208u + static_cast<std::uint32_t>(i);
  s.R[0] = kModeFiq;
  step_arm(s, bus, 0xE121F000);
  EXPECT_EQ(s.R[8], 0xF800u);  // FIQ's own
  EXPECT_EQ(s.usr_r8_r12[0], 0x1208u);
  s.R[0] = kModeIrq;
  step_arm(s, bus, 0xE121F000);
  EXPECT_EQ(s.R[8], 0x1208u);
  EXPECT_EQ(s.R[12], 0x120Cu);
  EXPECT_EQ(s.fiq_r8_r12[0], 0xF800u);
}

TEST(InterpModes, MsrToCpsrCanEnterThumb) {
  FlatBus bus;
  CPUState s = state_in(kModeSystem);
  s.R[0] = 0x3F;
  step_arm(s, bus, 0xE121F000);
  EXPECT_TRUE(s.thumb_state);
  EXPECT_EQ(s.cpsr.t, 1);
}

// User and System mode have no SPSR: writes go nowhere, reads see the unused slot 0.
TEST(InterpModes, SpsrAccess) {
  FlatBus bus;
  for (const std::uint8_t mode : {kModeUser, kModeSystem}) {
    CPUState s = state_in(mode);
    s.spsr_bank[0] = 0x1234;
    s.R[0] = 0xFFFFFFFF;
    step_arm(s, bus, 0xE16FF000);  // msr spsr_fsxc, r0
    EXPECT_EQ(s.spsr_bank[0], 0x1234u);
    step_arm(s, bus, 0xE14F1000);  // mrs r1, spsr
    EXPECT_EQ(s.R[1], 0x1234u);
  }
  CPUState s = state_in(kModeAbort);
  s.spsr_bank[kBankAbort] = 0x000000D3;
  s.R[0] = 0xA0000010;
  step_arm(s, bus, 0xE168F000);  // msr spsr_f, r0
  EXPECT_EQ(s.spsr_bank[kBankAbort], 0xA00000D3u);
  step_arm(s, bus, 0xE14F1000);
  EXPECT_EQ(s.R[1], 0xA00000D3u);
  step_arm(s, bus, 0xE10F2000);  // mrs r2, cpsr
  EXPECT_EQ(s.R[2], static_cast<std::uint32_t>(kModeAbort));
}

TEST(InterpModes, ExceptionEntries) {
  CPUState s = state_in(kModeSystem, true);
  s.cpsr.c = 1;
  s.cpsr.f = 1;
  s.R[13] = 0x5555;
  s.R[14] = 0x6666;
  Interpreter::enter_irq(s, 0x08000100);
  EXPECT_EQ(s.spsr_bank[kBankIrq], 0x2000007Fu);
  EXPECT_EQ(s.r13_bank[kBankUser], 0x5555u);
  EXPECT_EQ(s.r14_bank[kBankUser], 0x6666u);
  EXPECT_EQ(s.R[13], 0x13000002u);
  EXPECT_EQ(s.R[14], 0x08000104u);
  EXPECT_EQ(s.R[15], 0x18u);
  EXPECT_EQ(cpsr_pack(s.cpsr), 0x200000D2u);  // I set, F kept, ARM
  EXPECT_FALSE(s.thumb_state);

  s = state_in(kModeUser);
  Interpreter::enter_swi(s, 0x08000204, false);
  EXPECT_EQ(s.spsr_bank[kBankSupervisor], 0x10u);
  EXPECT_EQ(s.R[13], 0x13000003u);
  EXPECT_EQ(s.R[14], 0x08000204u);
  EXPECT_EQ(s.R[15], 0x08u);
  EXPECT_EQ(cpsr_pack(s.cpsr), 0x93u);
}

TEST(InterpModes, BankIndexAndPacking) {
  const struct {
    std::uint32_t mode;
    int bank;
  } cases[] = {{0x10, 0}, {0x11, 1}, {0x12, 2}, {0x13, 3}, {0x17, 4}, {0x1B, 5},
               {0x1F, 0}, {0x00, 0}, {0x14, 0}, {0x1A, 0}, {0x1C, 0}};
  for (const auto& c : cases) EXPECT_EQ(bank_index(c.mode), c.bank) << c.mode;
  CPSR cpsr{};
  cpsr_unpack(cpsr, 0xFFFFFFFF);
  EXPECT_EQ(cpsr_pack(cpsr), 0xF00000FFu);  // only the modelled bits survive
}

}  // namespace
}  // namespace armv4t::testing
