// Interpreter: conditions, R15 operand values, data processing with R15 as destination,
// branches, multiplies and the statuses of instructions it does not perform.
#include <gtest/gtest.h>

#include <cstring>

#include "armv4t/support/flat_bus.h"
#include "armv4t/support/step.h"

namespace armv4t::testing {
namespace {

constexpr std::uint32_t A = kCodeAddress;

TEST(InterpAlu, FailedConditionSkipsEvenUndefinedRecords) {
  FlatBus bus;
  for (const bool thumb : {false, true}) {
    CPUState s = state_in(kModeSystem, thumb);
    Instr r = thumb ? ThumbDecoder::decode(0xD0FE, A) : ArmDecoder::decode(0x0A000000, A);  // beq
    std::uint32_t cycles = 0;
    EXPECT_EQ(Interpreter::step(s, bus, r, &cycles), StepResult::Next);
    EXPECT_EQ(s.R[15], A + (thumb ? 2u : 4u));
    EXPECT_EQ(cycles, 1u);
  }
  CPUState s = state_in(kModeSystem);
  std::uint32_t cycles = 0;
  EXPECT_EQ(step_arm(s, bus, 0x07F000F0, &cycles), StepResult::Next);  // undefined, EQ fails
  EXPECT_EQ(s.R[15], A + 4);
  EXPECT_EQ(step_arm(s, bus, 0xF3A00001, &cycles), StepResult::Next);  // NV never runs
  EXPECT_EQ(s.R[0], 0u);
  EXPECT_FALSE(Interpreter::cond_passes(Cond::NV, s.cpsr));
  EXPECT_TRUE(Interpreter::cond_passes(Cond::AL, s.cpsr));
}

TEST(InterpAlu, StatusesThatPerformNothing) {
  FlatBus bus;
  CPUState s = state_in(kModeSystem);
  const CPUState before = s;
  std::uint32_t cycles = 0;
  EXPECT_EQ(step_arm(s, bus, 0xE7F000F0, &cycles), StepResult::Undefined);
  EXPECT_EQ(cycles, 1u);
  EXPECT_EQ(step_arm(s, bus, 0xEF000005, &cycles), StepResult::Swi);
  EXPECT_EQ(cycles, 3u);
  Instr r{};
  r.address = A;
  r.cond = Cond::AL;
  for (const std::uint16_t op : {0, 20, 44}) {
    r.op = static_cast<IrOp>(op);
    EXPECT_EQ(Interpreter::step(s, bus, r, &cycles), StepResult::NotImplemented) << op;
    EXPECT_EQ(cycles, 1u);
  }
  EXPECT_EQ(0, std::memcmp(&s, &before, sizeof s));
  EXPECT_EQ(bus.writes, 0u);
}

TEST(InterpAlu, R15OperandValues) {
  FlatBus bus;
  CPUState s = state_in(kModeSystem);
  step_arm(s, bus, 0xE28F0000);  // add r0, pc, #0
  EXPECT_EQ(s.R[0], A + 8);
  s = state_in(kModeSystem);
  step_arm(s, bus, 0xE08F0211);  // add r0, pc, r1, lsl r2: a register shift reads a word later
  EXPECT_EQ(s.R[0], A + 12);
  s = state_in(kModeSystem);
  step_arm(s, bus, 0xE1A0021F);  // mov r0, pc, lsl r2
  EXPECT_EQ(s.R[0], A + 12);
  s = state_in(kModeSystem);
  s.R[1] = 0x80000000;
  step_arm(s, bus, 0xE1B00F31);  // movs r0, r1, lsr pc: Rs reads A + 12 (low byte 0x0C)
  EXPECT_EQ(s.R[0], 0x80000000u >> ((A + 12) & 0xFF));

  for (const std::uint32_t at : {A, A + 2}) {  // add r0, pc, #4 adds to the word-aligned PC
    s = state_in(kModeSystem, true);
    s.R[15] = at;
    step_thumb(s, bus, 0xA001);
    EXPECT_EQ(s.R[0], ((at + 4) & ~3u) + 4) << at;
  }
  s = state_in(kModeSystem, true);
  s.R[15] = A + 2;
  s.R[0] = 0x10;
  step_thumb(s, bus, 0x4478);  // add r0, pc: no alignment
  EXPECT_EQ(s.R[0], A + 2 + 4 + 0x10);
}

TEST(InterpAlu, ExceptionReturnsThroughDataProcessing) {
  FlatBus bus;
  CPUState s = state_in(kModeIrq);
  s.spsr_bank[kBankIrq] = 0x20000010;  // User, C
  s.R[13] = 0xAAAA;
  s.R[14] = 0x08000104;
  std::uint32_t cycles = 0;
  EXPECT_EQ(step_arm(s, bus, 0xE25EF004, &cycles), StepResult::ExceptionReturn);  // subs pc, lr, #4
  EXPECT_EQ(cycles, 3u);
  EXPECT_EQ(s.R[15], 0x08000100u);
  EXPECT_EQ(cpsr_pack(s.cpsr), 0x20000010u);
  EXPECT_EQ(s.R[13], 0x13000000u);  // User's
  EXPECT_EQ(s.R[14], 0x14000000u);
  EXPECT_EQ(s.r13_bank[kBankIrq], 0xAAAAu);
  EXPECT_EQ(s.r14_bank[kBankIrq], 0x08000104u);

  s = state_in(kModeSupervisor);
  s.spsr_bank[kBankSupervisor] = 0x0000003F;  // System, Thumb
  s.R[14] = 0x08000203;
  EXPECT_EQ(step_arm(s, bus, 0xE1B0F00E), StepResult::ExceptionReturn);  // movs pc, lr
  EXPECT_EQ(s.R[15], 0x08000203u);  // unmasked: the restored state decides
  EXPECT_TRUE(s.thumb_state);
  EXPECT_EQ(s.cpsr.mode, kModeSystem);

  s = state_in(kModeUser);
  s.R[14] = 0x80000006;
  EXPECT_EQ(step_arm(s, bus, 0xE1B0F00E, &cycles), StepResult::Branch);
  EXPECT_EQ(s.R[15], 0x80000004u);
  EXPECT_EQ(cpsr_pack(s.cpsr) >> 28, 0x8u);  // N from the result
  EXPECT_EQ(cycles, 3u);
}

// A compare whose Rd field is 15 never writes R15. In ARM code it is the old status-restoring
// form: flags first, then, in a privileged mode, CPSR from SPSR, and on in sequence: no
// exception return, so a handler running it goes on. In Thumb it is a plain compare.
TEST(InterpAlu, ComparesWithRd15) {
  FlatBus bus;
  CPUState s = state_in(kModeSystem);
  s.R[0] = 5;
  std::uint32_t cycles = 0;
  EXPECT_EQ(step_arm(s, bus, 0xE13FF000, &cycles), StepResult::Next);  // teq pc, r0 (Rd 15)
  EXPECT_EQ(s.R[15], A + 4);
  EXPECT_EQ(s.cpsr.z, 0);
  EXPECT_EQ(cycles, 1u);

  s = state_in(kModeIrq);
  s.spsr_bank[kBankIrq] = 0x4000001F;  // System, Z
  s.R[13] = 0x5555;
  EXPECT_EQ(step_arm(s, bus, 0xE13FF000, &cycles), StepResult::Next);
  EXPECT_EQ(s.R[15], A + 4);
  EXPECT_EQ(cpsr_pack(s.cpsr), 0x4000001Fu);
  EXPECT_EQ(s.R[13], 0x13000000u);
  EXPECT_EQ(s.r13_bank[kBankIrq], 0x5555u);
  EXPECT_EQ(cycles, 1u);

  for (const std::uint8_t mode : {kModeSystem, kModeIrq}) {
    s = state_in(mode, true);
    s.spsr_bank[kBankIrq] = 0x1F;
    s.R[0] = A + 4;
    EXPECT_EQ(step_thumb(s, bus, 0x4587), StepResult::Next);  // cmp pc, r0
    EXPECT_EQ(s.R[15], A + 2);
    EXPECT_EQ(s.cpsr.z, 1);
    EXPECT_EQ(s.cpsr.c, 1);
    EXPECT_EQ(s.cpsr.mode, mode);
  }
}

TEST(InterpAlu, Branches) {
  FlatBus bus;
  CPUState s = state_in(kModeSystem);
  EXPECT_EQ(step_arm(s, bus, 0xEB000010), StepResult::Branch);  // bl
  EXPECT_EQ(s.R[15], A + 8 + 0x40);
  EXPECT_EQ(s.R[14], A + 4);
  s = state_in(kModeSystem);
  s.R[2] = 0x08000301;
  EXPECT_EQ(step_arm(s, bus, 0xE12FFF12), StepResult::Branch);  // bx r2
  EXPECT_EQ(s.R[15], 0x08000300u);
  EXPECT_TRUE(s.thumb_state);
  EXPECT_EQ(s.cpsr.t, 1);
  s = state_in(kModeSystem);
  step_arm(s, bus, 0xE12FFF1F);  // bx pc: to A + 8, staying in ARM
  EXPECT_EQ(s.R[15], A + 8);
  EXPECT_FALSE(s.thumb_state);
  s = state_in(kModeSystem, true);
  s.R[15] = A + 2;
  step_thumb(s, bus, 0x4778);  // bx pc in Thumb: A + 4 with bit 0 clear: to ARM
  EXPECT_EQ(s.R[15], A + 6);
  EXPECT_FALSE(s.thumb_state);

  s = state_in(kModeSystem, true);
  std::uint32_t cycles = 0;
  EXPECT_EQ(step_thumb(s, bus, 0xF001, &cycles), StepResult::Next);  // bl.hi: LR = A + 4 + 0x1000
  EXPECT_EQ(cycles, 1u);
  EXPECT_EQ(s.R[14], A + 4 + 0x1000);
  EXPECT_EQ(s.R[15], A + 2);
  EXPECT_EQ(step_thumb(s, bus, 0xF802, &cycles), StepResult::Branch);  // bl.lo: + 4
  EXPECT_EQ(cycles, 3u);
  EXPECT_EQ(s.R[15], A + 4 + 0x1000 + 4);
  EXPECT_EQ(s.R[14], (A + 4) | 1);
}

TEST(InterpAlu, Multiplies) {
  FlatBus bus;
  CPUState s = state_in(kModeSystem);
  s.R[3] = 0xFFFFFFFF;
  s.R[4] = 0xFFFFFFFF;
  step_arm(s, bus, 0xE0811493);  // umull r1, r1, r3, r4: RdHi written last
  EXPECT_EQ(s.R[1], 0xFFFFFFFEu);
  s.R[1] = 0;
  s.R[2] = 0;
  step_arm(s, bus, 0xE0C21493);  // smull r1, r2, r3, r4: -1 * -1
  EXPECT_EQ(s.R[1], 1u);
  EXPECT_EQ(s.R[2], 0u);
  s = state_in(kModeSystem, true);
  s.R[0] = 7;
  s.R[1] = 6;
  step_thumb(s, bus, 0x4348);  // mul r0, r1
  EXPECT_EQ(s.R[0], 42u);
}

}  // namespace
}  // namespace armv4t::testing
