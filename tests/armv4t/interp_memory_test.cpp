// Interpreter memory operations: the R15 rules of loads, the exception return of LDM ^, and
// the order of write-back and bank switch. Rotations, addressing forms and base overlaps run in
// the self-checking programs.
#include <gtest/gtest.h>

#include "armv4t/support/flat_bus.h"
#include "armv4t/support/step.h"

namespace armv4t::testing {
namespace {

constexpr std::uint32_t A = kCodeAddress;
constexpr std::uint32_t kData = FlatBus::kIwramBase + 0x100;

TEST(InterpMemory, LoadsIntoR15) {
  FlatBus bus;
  bus.poke32(kData, 0x08000207);
  CPUState s = state_in(kModeSystem);
  s.R[1] = kData;
  std::uint32_t cycles = 0;
  EXPECT_EQ(step_arm(s, bus, 0xE591F000, &cycles), StepResult::Branch);  // ldr pc, [r1]
  EXPECT_EQ(s.R[15], 0x08000204u);  // an ARM load clears both low bits
  EXPECT_FALSE(s.thumb_state);
  EXPECT_EQ(cycles, 2u + 1 + 2);

  s = state_in(kModeSystem);
  s.R[1] = kData;
  EXPECT_EQ(step_arm(s, bus, 0xE8918000), StepResult::Branch);  // ldmia r1, {pc}
  EXPECT_EQ(s.R[15], 0x08000204u);

  s = state_in(kModeSystem, true);
  s.R[13] = kData;
  EXPECT_EQ(step_thumb(s, bus, 0xBD00), StepResult::Branch);  // pop {pc}: bit 0 only, no exchange
  EXPECT_EQ(s.R[15], 0x08000206u);
  EXPECT_TRUE(s.thumb_state);
  EXPECT_EQ(s.R[13], kData + 4);
}

TEST(InterpMemory, OffsetRegisterR15ReadsThePipelineValue) {
  FlatBus bus;
  bus.poke32(kData, 0x600DF00D);
  CPUState s = state_in(kModeSystem);
  s.R[1] = kData - (A + 8);
  step_arm(s, bus, 0xE791000F);  // ldr r0, [r1, pc]
  EXPECT_EQ(s.R[0], 0x600DF00Du);
}

TEST(InterpMemory, BlockExceptionReturnWritesBackFirst) {
  FlatBus bus;
  bus.poke32(kData, 0x11);
  bus.poke32(kData + 4, 0x08000403);  // a Thumb return address
  CPUState s = state_in(kModeIrq);
  s.spsr_bank[kBankIrq] = 0x0000003F;  // System, Thumb
  s.R[13] = kData;
  std::uint32_t cycles = 0;
  EXPECT_EQ(step_arm(s, bus, 0xE8FD8001, &cycles), StepResult::ExceptionReturn);  // ldmia sp!, {r0, pc}^
  EXPECT_EQ(s.R[0], 0x11u);
  EXPECT_EQ(s.r13_bank[kBankIrq], kData + 8);  // IRQ's SP written back before the switch
  EXPECT_EQ(s.R[13], 0x13000000u);            // System's SP now current
  EXPECT_EQ(s.cpsr.mode, kModeSystem);
  EXPECT_TRUE(s.thumb_state);
  EXPECT_EQ(s.R[15], 0x08000402u);  // Thumb target keeps bit 1
  EXPECT_EQ(cycles, 2u + 2 + 2);

  bus.poke32(kData + 4, 0x08000403);
  s = state_in(kModeIrq);
  s.spsr_bank[kBankIrq] = 0x0000001F;  // back to ARM code
  s.R[13] = kData;
  step_arm(s, bus, 0xE8FD8001);
  EXPECT_EQ(s.R[15], 0x08000400u);

  s = state_in(kModeSystem);  // ^ with R15 outside a privileged mode: a plain load
  s.R[13] = kData;
  EXPECT_EQ(step_arm(s, bus, 0xE8FD8001), StepResult::Branch);
  EXPECT_EQ(s.R[13], kData + 8);
}

TEST(InterpMemory, EmptyListsMoveTheBaseBy0x40) {
  FlatBus bus;
  bus.poke32(kData, 0x08000500);
  CPUState s = state_in(kModeSystem);
  s.R[0] = kData;
  std::uint32_t cycles = 0;
  EXPECT_EQ(step_arm(s, bus, 0xE8B00000, &cycles), StepResult::Branch);  // ldmia r0!, {}
  EXPECT_EQ(s.R[15], 0x08000500u);
  EXPECT_EQ(s.R[0], kData + 0x40);
  EXPECT_EQ(cycles, 2u + 1 + 2);

  const struct {
    std::uint32_t word;
    std::uint32_t stored_at;
    std::uint32_t new_base;
  } stores[] = {
      {0xE8A00000, kData, kData + 0x40},         // stmia
      {0xE9A00000, kData + 4, kData + 0x40},     // stmib
      {0xE8200000, kData - 0x3C, kData - 0x40},  // stmda
      {0xE9200000, kData - 0x40, kData - 0x40},  // stmdb
  };
  for (const auto& c : stores) {
    s = state_in(kModeSystem);
    s.R[0] = kData;
    EXPECT_EQ(step_arm(s, bus, c.word), StepResult::Next) << std::hex << c.word;
    EXPECT_EQ(bus.peek32(c.stored_at), A + 12) << std::hex << c.word;
    EXPECT_EQ(s.R[0], c.new_base) << std::hex << c.word;
  }
  s = state_in(kModeSystem, true);
  s.R[15] = A + 2;
  s.R[0] = kData;
  step_thumb(s, bus, 0xC000);  // stmia r0!, {}: Thumb stores its own R15 value
  EXPECT_EQ(bus.peek32(kData), ((A + 2 + 4) & ~2u) + 4);
  EXPECT_EQ(stm_pc_store_value(s, ThumbDecoder::decode(0xC000, A + 2)), A + 8);
}

TEST(InterpMemory, StoresOfR15) {
  FlatBus bus;
  CPUState s = state_in(kModeSystem);
  s.R[0] = kData;
  step_arm(s, bus, 0xE580F000);  // str pc, [r0]
  EXPECT_EQ(bus.peek32(kData), A + 12);
  step_arm(s, bus, 0xE8808000);  // stmia r0, {pc} (R15 now A + 4)
  EXPECT_EQ(bus.peek32(kData), A + 4 + 12);
}

}  // namespace
}  // namespace armv4t::testing
