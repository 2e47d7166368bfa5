// Cycle counts: the base cycles of each operation plus what the bus charges for each access,
// the register-shift cycle, the R15-refill surcharge and the multiplier's early termination.
#include <gtest/gtest.h>

#include <vector>

#include "armv4t/support/flat_bus.h"
#include "armv4t/support/step.h"

namespace armv4t::testing {
namespace {

// Lies 0x100 above the region's base, so the push row, which stores from kData - 8 upward, stays
// inside it.
constexpr std::uint32_t kData = FlatBus::kIwramBase + 0x100;

// Distinct charges per size and kind, so a wrong size or sequential flag shows in the sum.
constexpr std::uint32_t kByteN = 2, kHalfN = 3, kWordN = 5, kWordS = 4;

// One instruction, the state it runs in and its expected total. Thumb rows use only the low 16
// bits of the code.
struct Case {
  const char* name;
  bool thumb;
  std::uint32_t code;
  std::uint8_t mode;
  std::uint32_t cycles;
};

// Sums are written out by part: base cycles, then the register-shift cycle or the accesses, then 2
// when R15 is refilled. So add pc, r1, r2, lsl r3 is 1 + 1 + 2 = 4, and ldmia r1, {r2-r5} is 2 + 5
// + 3 * 4 = 19, its first word nonsequential and the other three sequential. For multiplies the
// second term is the wait that depends on the multiplier's value. The swp rows stay at 3 although
// a word access here costs 5, because swaps are not charged by the bus.
const Case kCases[] = {
    // name                     thumb  code        mode          cycles
    {"mov r0, r1",               false, 0xE1A00001, kModeSystem,  1},
    {"mov r0, r1, lsl r2",       false, 0xE1A00211, kModeSystem,  2},
    {"mov pc, r1",               false, 0xE1A0F001, kModeSystem,  1 + 2},
    {"add pc, r1, r2, lsl r3",   false, 0xE081F312, kModeSystem,  1 + 1 + 2},
    {"movs pc, lr (IRQ)",        false, 0xE1B0F00E, kModeIrq,     1 + 2},
    {"cmp r0, r1",               false, 0xE1500001, kModeSystem,  1},
    {"mrs r0, cpsr",             false, 0xE10F0000, kModeSystem,  1},
    {"msr cpsr_f, r0",           false, 0xE128F000, kModeSystem,  1},
    {"b",                        false, 0xEA000000, kModeSystem,  3},
    {"bl",                       false, 0xEB000000, kModeSystem,  3},
    {"bx r1",                    false, 0xE12FFF11, kModeSystem,  3},
    {"swi",                      false, 0xEF000000, kModeSystem,  3},
    {"beq (not taken)",          false, 0x0A000000, kModeSystem,  1},
    {"undefined",                false, 0xE7F000F0, kModeSystem,  1},
    {"ldr r0, [r1]",             false, 0xE5910000, kModeSystem,  2 + kWordN},
    {"ldrb r0, [r1]",            false, 0xE5D10000, kModeSystem,  2 + kByteN},
    {"ldrh r0, [r1]",            false, 0xE1D100B0, kModeSystem,  2 + kHalfN},
    {"ldrsb r0, [r1]",           false, 0xE1D100D0, kModeSystem,  2 + kByteN},
    {"ldrsh r0, [r1]",           false, 0xE1D100F0, kModeSystem,  2 + kHalfN},
    {"ldr pc, [r1]",             false, 0xE591F000, kModeSystem,  2 + kWordN + 2},
    {"str r0, [r1]",             false, 0xE5810000, kModeSystem,  1 + kWordN},
    {"strb r0, [r1]",            false, 0xE5C10000, kModeSystem,  1 + kByteN},
    {"strh r0, [r1]",            false, 0xE1C100B0, kModeSystem,  1 + kHalfN},
    {"ldmia r1, {r2-r5}",        false, 0xE891003C, kModeSystem,  2 + kWordN + 3 * kWordS},
    {"stmia r1, {r2-r5}",        false, 0xE881003C, kModeSystem,  1 + kWordN + 3 * kWordS},
    {"ldmia r1, {r2, pc}",       false, 0xE8918004, kModeSystem,  2 + kWordN + kWordS + 2},
    {"ldmia r1, {}",             false, 0xE8910000, kModeSystem,  2 + kWordN + 2},
    {"stmia r1, {}",             false, 0xE8810000, kModeSystem,  1 + kWordN},
    {"swp r0, r2, [r1]",         false, 0xE1010092, kModeSystem,  3},
    {"swpb r0, r2, [r1]",        false, 0xE1410092, kModeSystem,  3},
    {"mul r0, r2, r6 (-256)",    false, 0xE0000692, kModeSystem,  1 + 1},
    {"mul r0, r2, r7 (0xFFFFFF)",false, 0xE0000792, kModeSystem,  1 + 3},
    {"mla r0, r2, r8, r0 (7)",   false, 0xE0200892, kModeSystem,  2 + 1},
    {"umull r0, r2, r3, r9",     false, 0xE0820993, kModeSystem,  2 + 2},  // r9 = 0x100
    {"umlal r0, r2, r3, r10",    false, 0xE0A20A93, kModeSystem,  3 + 4},  // r10 = 0x1000000
    {"smull r0, r2, r3, r6",     false, 0xE0C20693, kModeSystem,  2 + 1},
    {"smlal r0, r2, r3, r10",    false, 0xE0E20A93, kModeSystem,  3 + 4},
    {"umull r0, r2, r3, r6",     false, 0xE0820693, kModeSystem,  2 + 4},  // unsigned -256
    {"thumb mul r0, r7 (r0=7)",  true,  0x4378,     kModeSystem,  1 + 1},  // Rd is the multiplier
    {"thumb lsl r0, r2",         true,  0x4090,     kModeSystem,  2},
    {"thumb bl.hi",              true,  0xF000,     kModeSystem,  1},
    {"thumb bl.lo",              true,  0xF800,     kModeSystem,  3},
    {"thumb pop {r2, pc}",       true,  0xBD04,     kModeSystem,  2 + kWordN + kWordS + 2},
    {"thumb push {r2, lr}",      true,  0xB504,     kModeSystem,  1 + kWordN + kWordS},
    {"thumb ldr r0, [pc, #0]",   true,  0x4800,     kModeSystem,  2 + kWordN},
    {"thumb mov pc, r1",         true,  0x468F,     kModeSystem,  1 + 2},
};

TEST(InterpCycles, Table) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh bus and state for each row keep stores and changed registers from reaching the next
    // one.
    FlatBus bus;
    bus.nonseq_cycles[0] = kByteN;
    bus.nonseq_cycles[1] = kHalfN;
    bus.nonseq_cycles[2] = kWordN;
    // Only words need a sequential charge, as the rows with several accesses all transfer words.
    bus.seq_cycles[2] = kWordS;
    CPUState s = state_in(c.mode, c.thumb);
    // The multiplier in the Thumb mul row, giving one wait cycle. Taking r7 by mistake would give
    // three, so the row tells the operands apart.
    s.R[0] = 7;
    // Serves as the base address of the loads and stores and as the target of the branches through
    // r1. Only cycles are compared, so the target needs no code.
    s.R[1] = kData;
    s.R[2] = 3;
    s.R[3] = 2;
    // The upper 24 bits are all ones, which ends a signed multiply after one wait cycle but an
    // unsigned one only after four: smull with r6 takes 2 + 1, umull 2 + 4.
    s.R[6] = 0xFFFFFF00;
    s.R[7] = 0x00FFFFFF;
    s.R[8] = 7;
    // With r10 below, marks byte boundaries of the multiplier: 0x100 needs two wait cycles and
    // 0x01000000 needs four.
    s.R[9] = 0x100;
    s.R[10] = 0x01000000;
    // Pop reads upward from here and push stores below it.
    s.R[13] = kData;
    s.R[14] = 0x08000000;
    std::uint32_t cycles = 0;
    if (c.thumb) {
      step_thumb(s, bus, static_cast<std::uint16_t>(c.code), &cycles);
    } else {
      step_arm(s, bus, c.code, &cycles);
    }
    EXPECT_EQ(cycles, c.cycles);
  }
}

// A register move makes no bus access, so this covers just the reporting of the count through a
// null pointer.
TEST(InterpCycles, NullCyclesPointerIsAccepted) {
  FlatBus bus;
  CPUState s = state_in(kModeSystem);
  EXPECT_EQ(step_arm(s, bus, 0xE1A00001, nullptr), StepResult::Next);
}

// The bus's default charge is one cycle per access.
TEST(InterpCycles, DefaultBusChargesOneCyclePerAccess) {
  // Overrides the data accesses alone, so the cycle charge comes from Bus itself.
  class MinimalBus : public Bus {
   public:
    std::uint8_t read8(std::uint32_t) override { return 0; }
    std::uint16_t read16(std::uint32_t) override { return 0; }
    std::uint32_t read32(std::uint32_t) override { return 0; }
    void write8(std::uint32_t, std::uint8_t) override {}
    void write16(std::uint32_t, std::uint16_t) override {}
    void write32(std::uint32_t, std::uint32_t) override {}
  } bus;
  CPUState s = state_in(kModeSystem);
  std::uint32_t cycles = 0;
  step_arm(s, bus, 0xE891000F, &cycles);  // ldmia r1, {r0-r3}
  // Base 2 plus four accesses at 1 each.
  EXPECT_EQ(cycles, 6u);
  // The load above put 0 in r1, so this stores from address 0, which is fine as the bus ignores
  // writes. The total is 1 + 4.
  step_arm(s, bus, 0xE881000F, &cycles);  // stmia r1, {r0-r3}
  EXPECT_EQ(cycles, 5u);
}

TEST(InterpCycles, AccessQueriesNameTheAccess) {
  FlatBus bus;
  bus.log_cycle_queries = true;
  CPUState s = state_in(kModeSystem);
  // The queries must still carry word-aligned addresses: kData, kData + 4 and kData + 8.
  s.R[1] = kData + 2;  // not word aligned
  step_arm(s, bus, 0xE8910007);  // ldmia r1, {r0-r2}
  ASSERT_EQ(bus.cycle_queries.size(), 3u);
  EXPECT_EQ(bus.cycle_queries[0].address, kData);
  EXPECT_FALSE(bus.cycle_queries[0].sequential);
  EXPECT_EQ(bus.cycle_queries[2].address, kData + 8);
  EXPECT_TRUE(bus.cycle_queries[1].sequential && bus.cycle_queries[2].sequential);
  EXPECT_EQ(bus.cycle_queries[2].size, 4);

  // The log accumulates across steps, so it is emptied before each new instruction.
  bus.cycle_queries.clear();
  // Set again because r1 was in the list just loaded and no longer holds the base.
  s.R[1] = kData + 3;
  step_arm(s, bus, 0xE1D100F0);  // ldrsh r0, [r1]: asked with the unaligned address and size 2
  ASSERT_EQ(bus.cycle_queries.size(), 1u);
  EXPECT_EQ(bus.cycle_queries[0].address, kData + 3);
  EXPECT_EQ(bus.cycle_queries[0].size, 2);
  EXPECT_FALSE(bus.cycle_queries[0].sequential);

  bus.cycle_queries.clear();
  // r1 is still the odd address kData + 3, as the halfword load changed only r0.
  step_arm(s, bus, 0xE1010092);  // swp: no access charge
  EXPECT_TRUE(bus.cycle_queries.empty());
  // Covers all three instructions: the halfword query showed the raw address, yet the accesses
  // themselves reached the bus aligned.
  EXPECT_EQ(bus.misaligned_accesses, 0u);
}

}  // namespace
}  // namespace armv4t::testing
