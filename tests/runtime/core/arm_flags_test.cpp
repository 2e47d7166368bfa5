// Condition tests, flag setters and shifts against expectations computed independently:
// carries and overflows from 64-bit and signed arithmetic, shifts by shifting one bit at a
// time (the architecture's definition), which covers amounts 0, 32 and above 32.
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/core/runtime_arm.h"

namespace {

constexpr uint32_t kNzcv = CPSR_N_BIT | CPSR_Z_BIT | CPSR_C_BIT | CPSR_V_BIT;
// Each test compares the whole CPSR, so a setter that disturbs one of these bits is caught as
// well.
constexpr uint32_t kOtherBits = 0x0ABCDEFFu & ~kNzcv;  // I, F, T, mode and bits 8-27

uint32_t flags(bool n, bool z, bool c, bool v) {
  return (n ? CPSR_N_BIT : 0) | (z ? CPSR_Z_BIT : 0) | (c ? CPSR_C_BIT : 0) | (v ? CPSR_V_BIT : 0);
}

// The values sit around the places where zero, sign, carry and overflow change, with a few mixed
// patterns; the tests pair each one with every other and with itself.
const uint32_t kValues[] = {0x00000000u, 0x00000001u, 0x7FFFFFFFu, 0x80000000u, 0x80000001u,
                            0xFFFFFFFFu, 0x12345678u, 0xF0F0F0F0u, 0x0000FFFFu};

TEST(ArmCond, EveryConditionOnEveryFlagCombination) {
  for (uint32_t nzcv = 0; nzcv < 16; ++nzcv) {
    const bool n = nzcv & 8, z = nzcv & 4, c = nzcv & 2, v = nzcv & 1;
    // The index is the condition code, two codes to a test and its opposite, up to 14 (always) and
    // 15 (never here). With nzcv 9, N and V are set and Z is clear, so n == v holds: codes 10 and
    // 12 pass, 11 and 13 do not.
    const bool expected[16] = {z,  !z, c,      !c,      n,          !n,         v,    !v,
                               c && !z, !c || z, n == v, n != v, !z && n == v, z || n != v, true, false};
    g_cpu.cpsr = flags(n, z, c, v) | kOtherBits;
    for (uint32_t cond = 0; cond < 16; ++cond) {
      EXPECT_EQ(arm_cond_passes(cond), expected[cond] ? 1 : 0) << "cond " << cond << " nzcv " << nzcv;
      EXPECT_EQ(arm_cond_passes(cond | 0x10u), arm_cond_passes(cond)) << "only the low four bits count";
    }
    // Testing a condition only reads the flags.
    EXPECT_EQ(g_cpu.cpsr, flags(n, z, c, v) | kOtherBits);
  }
}

// Reference flag sets from wide arithmetic.
uint32_t add_flags(uint32_t a, uint32_t b, uint32_t cin) {
  // Carry is whatever passes bit 31 of the unsigned sum, overflow whatever leaves the signed
  // 32-bit range. For 0xFFFFFFFF + 1 the wide sum is 0x100000000, so C and Z are set, while the
  // signed sum -1 + 1 = 0 leaves V clear.
  const uint64_t wide = uint64_t{a} + b + cin;
  const int64_t sum = int64_t{static_cast<int32_t>(a)} + static_cast<int32_t>(b) + cin;
  const uint32_t r = static_cast<uint32_t>(wide);
  return flags(r >> 31, r == 0, wide > 0xFFFFFFFFu, sum < INT32_MIN || sum > INT32_MAX);
}
// C means "no borrow" after a subtraction, so a plain subtraction is the case cin = 1. For 5 - 5
// with cin 0, 5 >= 6 is false: C is clear and the result is 0xFFFFFFFF. The comparison is made in
// 64 bits because b + 1 would wrap to 0 for b = 0xFFFFFFFF.
uint32_t sub_flags(uint32_t a, uint32_t b, uint32_t cin) {  // a - b - (1 - cin)
  const int64_t diff = int64_t{static_cast<int32_t>(a)} - static_cast<int32_t>(b) - (1 - int64_t{cin});
  const uint32_t r = a - b - (1 - cin);
  const bool no_borrow = uint64_t{a} >= uint64_t{b} + (1 - cin);
  return flags(r >> 31, r == 0, no_borrow, diff < INT32_MIN || diff > INT32_MAX);
}

TEST(ArmFlags, ArithmeticSettersMatchWideArithmetic) {
  for (uint32_t a : kValues) {
    for (uint32_t b : kValues) {
      // Starting from all flags clear and from all set shows that the add both sets and clears
      // each flag. The later setters start from the flags the one before them left.
      for (uint32_t old_flags : {0u, kNzcv}) {
        SCOPED_TRACE(::testing::Message() << std::hex << "a=" << a << " b=" << b << " old=" << old_flags);
        g_cpu.cpsr = old_flags | kOtherBits;
        arm_set_nzcv_add(a, b, a + b);
        EXPECT_EQ(g_cpu.cpsr, add_flags(a, b, 0) | kOtherBits) << "add";
        arm_set_nzcv_sub(a, b, a - b);
        EXPECT_EQ(g_cpu.cpsr, sub_flags(a, b, 1) | kOtherBits) << "sub";
        for (uint32_t cin : {0u, 1u}) {
          arm_set_nzcv_adc(a, b, cin, a + b + cin);
          EXPECT_EQ(g_cpu.cpsr, add_flags(a, b, cin) | kOtherBits) << "adc cin " << cin;
          arm_set_nzcv_sbc(a, b, cin, a - b - (1 - cin));
          EXPECT_EQ(g_cpu.cpsr, sub_flags(a, b, cin) | kOtherBits) << "sbc cin " << cin;
        }
      }
    }
  }
}

TEST(ArmFlags, NamedEdgeCases) {
  // The setters take the result from the caller, so each case passes it worked out by hand. The
  // lambdas capture nothing, which lets them convert to plain function pointers.
  struct Case { const char* what; void (*run)(); uint32_t expected; };
  const Case cases[] = {
      {"add -1 + 1", [] { arm_set_nzcv_add(0xFFFFFFFFu, 1, 0); }, flags(0, 1, 1, 0)},
      {"add max + 1", [] { arm_set_nzcv_add(0x7FFFFFFFu, 1, 0x80000000u); }, flags(1, 0, 0, 1)},
      {"sub 0 - 1", [] { arm_set_nzcv_sub(0, 1, 0xFFFFFFFFu); }, flags(1, 0, 0, 0)},
      {"sub a - a", [] { arm_set_nzcv_sub(5, 5, 0); }, flags(0, 1, 1, 0)},
      {"sbc a - a borrow", [] { arm_set_nzcv_sbc(5, 5, 0, 0xFFFFFFFFu); }, flags(1, 0, 0, 0)},
      {"adc -1 + 0 + 1", [] { arm_set_nzcv_adc(0xFFFFFFFFu, 0, 1, 0); }, flags(0, 1, 1, 0)},
  };
  for (const Case& c : cases) {
    g_cpu.cpsr = kOtherBits;
    c.run();
    EXPECT_EQ(g_cpu.cpsr, c.expected | kOtherBits) << c.what;
  }
}

TEST(ArmFlags, LogicAndNzSettersKeepTheRest) {
  // C, V and N start set so that each step shows what it clears and what it keeps: the logic
  // setter replaces N, Z and C but not V, and arm_set_nz leaves both C and V.
  g_cpu.cpsr = CPSR_C_BIT | CPSR_V_BIT | CPSR_N_BIT | kOtherBits;
  arm_set_nzc_logic(0, 0);
  EXPECT_EQ(g_cpu.cpsr, CPSR_Z_BIT | CPSR_V_BIT | kOtherBits);
  arm_set_nzc_logic(0x80000000u, 7);
  EXPECT_EQ(g_cpu.cpsr, CPSR_N_BIT | CPSR_C_BIT | CPSR_V_BIT | kOtherBits) << "any non-zero carry sets C";
  arm_set_nz(0);
  EXPECT_EQ(g_cpu.cpsr, CPSR_Z_BIT | CPSR_C_BIT | CPSR_V_BIT | kOtherBits);
  EXPECT_EQ(cpsr_c(), 1u);
}

enum class Shift { Lsl, Lsr, Asr, Ror };

// One bit per step, as the architecture defines a shift by n: the carry is the last bit out.
void reference_shift(Shift kind, uint32_t value, uint32_t amount, uint32_t& result, int& carry) {
  result = value;
  // Stays -1 only for an amount of 0, where the test then expects the incoming C.
  carry = -1;  // unchanged
  for (uint32_t i = 0; i < amount; ++i) {
    switch (kind) {
      case Shift::Lsl: carry = result >> 31; result <<= 1; break;
      case Shift::Lsr: carry = result & 1; result >>= 1; break;
      case Shift::Asr: carry = result & 1; result = (result >> 1) | (result & 0x80000000u); break;
      case Shift::Ror: carry = result & 1; result = (result >> 1) | (result << 31); break;
    }
  }
}

uint32_t run_shift(Shift kind, uint32_t value, uint32_t amount, int set_carry) {
  switch (kind) {
    case Shift::Lsl: return arm_shift_lsl(value, amount, set_carry);
    case Shift::Lsr: return arm_shift_lsr(value, amount, set_carry);
    case Shift::Asr: return arm_shift_asr(value, amount, set_carry);
    case Shift::Ror: return arm_shift_ror(value, amount, set_carry);
  }
  return 0;
}

TEST(ArmShift, EveryKindAmountAndCarryInMatchesBitwiseShifting) {
  // 256 and 0x80000020 do not fit in a byte. Cut to their low eight bits they would act as 0 and
  // 32; LSL of 1 by 32, for one, carries out a 1, while by 0x80000020 it carries out a 0.
  const uint32_t amounts[] = {0, 1, 2, 4, 15, 31, 32, 33, 40, 63, 64, 65, 255, 256, 0x80000020u};
  for (Shift kind : {Shift::Lsl, Shift::Lsr, Shift::Asr, Shift::Ror}) {
    for (uint32_t value : kValues) {
      for (uint32_t amount : amounts) {
        // The reference for huge amounts equals the one for amount mod 64 past 32 bits of
        // shifting, except ROR, which depends on amount mod 32.
        const uint32_t steps = amount > 64 ? (kind == Shift::Ror ? 32 + amount % 32 : 64) : amount;
        // The extra 32 for ROR keeps a multiple of 32 from becoming zero steps, which would leave
        // the carry unchanged: 256 gives 32 steps, a full turn with bit 31 as carry, and 255 gives
        // 63.
        uint32_t expected = 0;
        int carry = 0;
        reference_shift(kind, value, steps, expected, carry);
        for (uint32_t carry_in : {0u, 1u}) {
          SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind) << std::hex << " value=" << value
                                            << std::dec << " amount=" << amount << " cin=" << carry_in);
          // N is set as well, to show that a shift writes C and no other flag.
          const uint32_t before = (carry_in ? CPSR_C_BIT : 0) | CPSR_N_BIT | kOtherBits;
          g_cpu.cpsr = before;
          EXPECT_EQ(run_shift(kind, value, amount, 0), expected);
          EXPECT_EQ(g_cpu.cpsr, before) << "no carry written without set_carry";
          // The call without set_carry left CPSR as it was, so this one still starts from the
          // chosen carry.
          EXPECT_EQ(run_shift(kind, value, amount, 1), expected);
          const bool c = carry < 0 ? carry_in != 0 : carry != 0;
          EXPECT_EQ(g_cpu.cpsr, (before & ~CPSR_C_BIT) | (c ? CPSR_C_BIT : 0));
        }
      }
    }
  }
}

TEST(ArmShift, NamedEdgeCases) {
  g_cpu.cpsr = 0;
  EXPECT_EQ(arm_shift_lsl(1, 32, 1), 0u);
  EXPECT_EQ(cpsr_c(), 1u);
  EXPECT_EQ(arm_shift_lsl(1, 33, 1), 0u);
  EXPECT_EQ(cpsr_c(), 0u);
  EXPECT_EQ(arm_shift_lsr(0x80000000u, 32, 1), 0u);
  EXPECT_EQ(cpsr_c(), 1u);
  // Cleared before each single check, so that the expected C of 1 cannot be left over from the
  // call before.
  g_cpu.cpsr = 0;
  EXPECT_EQ(arm_shift_asr(0x80000000u, 40, 1), 0xFFFFFFFFu);
  EXPECT_EQ(cpsr_c(), 1u);
  g_cpu.cpsr = 0;
  EXPECT_EQ(arm_shift_ror(0x80000000u, 32, 1), 0x80000000u);
  EXPECT_EQ(cpsr_c(), 1u);
}

}  // namespace
