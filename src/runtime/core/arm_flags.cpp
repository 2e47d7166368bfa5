// Condition tests and flag setters of translated code. Callers pass the result they already
// computed; the setters derive the flags from it and leave every other CPSR bit alone.
#include "runtime/core/runtime_arm.h"

namespace {

// Evaluates ARM condition codes, performs the four shifts and updates N, Z, C and V in g_cpu.cpsr,
// the only state shared here. Writes go through set_flags, whose mask decides which flags an
// operation replaces and which survive. Conditions read whatever the latest setter left, so order
// matters. The adc and sbc setters take the incoming carry as an argument because the C bit is
// about to be replaced.
constexpr uint32_t kNzcvMask = CPSR_N_BIT | CPSR_Z_BIT | CPSR_C_BIT | CPSR_V_BIT;
constexpr uint32_t kNzMask = CPSR_N_BIT | CPSR_Z_BIT;
constexpr uint32_t kNzcMask = CPSR_N_BIT | CPSR_Z_BIT | CPSR_C_BIT;
constexpr uint32_t kSignBit = 0x80000000u;
constexpr uint32_t kWordBits = 32;
constexpr uint32_t kCondMask = 0xF;

// N sits in bit 31 of the CPSR, so the result's sign bit is used in place without a shift.
inline uint32_t nz_of(uint32_t result) {
  return (result & kSignBit) | (result == 0 ? CPSR_Z_BIT : 0u);
}
inline uint32_t flag_if(bool on, uint32_t bit) { return on ? bit : 0u; }
// Bits in flags must lie inside mask, since others would be ORed into the preserved part.
inline void set_flags(uint32_t mask, uint32_t flags) { g_cpu.cpsr = (g_cpu.cpsr & ~mask) | flags; }
inline void set_carry(uint32_t carry_bit) { set_flags(CPSR_C_BIT, flag_if(carry_bit != 0, CPSR_C_BIT)); }

// Signed overflow needs operands of equal sign and a result of the other: 0x7FFFFFFF + 1 gives
// 0x80000000.
inline uint32_t add_overflow(uint32_t a, uint32_t b, uint32_t result) {
  return (~(a ^ b) & (a ^ result)) & kSignBit;
}
// Subtraction overflows only when the operand signs differ and the result's sign departs from a:
// 0x80000000 - 1 gives 0x7FFFFFFF.
inline uint32_t sub_overflow(uint32_t a, uint32_t b, uint32_t result) {
  return ((a ^ b) & (a ^ result)) & kSignBit;
}

}  // namespace

extern "C" {

int arm_cond_passes(uint32_t cond) {
  const uint32_t cpsr = g_cpu.cpsr;
  const bool n = cpsr & CPSR_N_BIT;
  const bool z = cpsr & CPSR_Z_BIT;
  const bool c = cpsr & CPSR_C_BIT;
  const bool v = cpsr & CPSR_V_BIT;
  switch (cond & kCondMask) {
    case 0x0: return z;                // EQ
    case 0x1: return !z;               // NE
    case 0x2: return c;                // CS
    case 0x3: return !c;               // CC
    case 0x4: return n;                // MI
    case 0x5: return !n;               // PL
    case 0x6: return v;                // VS
    case 0x7: return !v;               // VC
    case 0x8: return c && !z;          // HI
    case 0x9: return !c || z;          // LS
    // Comparing N with V keeps signed order right after overflow: 0x80000000 minus 1 leaves N
    // clear and V set, which counts as less than.
    case 0xA: return n == v;           // GE
    case 0xB: return n != v;           // LT
    case 0xC: return !z && n == v;     // GT
    case 0xD: return z || n != v;      // LE
    case 0xE: return 1;                // AL
    default: return 0;                 // NV
  }
}

uint32_t arm_shift_lsl(uint32_t value, uint32_t amount, int set_carry_flag) {
  // A zero amount leaves C as it was, even when the carry is requested; the other shifts do the
  // same.
  if (amount == 0) return value;
  uint32_t result = 0;
  uint32_t carry = 0;
  // C++ leaves shifts by 32 or more undefined, so they are handled apart. At 32 the last bit out
  // is bit 0; beyond that result and carry are both zero.
  if (amount < kWordBits) {
    result = value << amount;
    carry = (value >> (kWordBits - amount)) & 1u;
  } else if (amount == kWordBits) {
    carry = value & 1u;
  }
  if (set_carry_flag) set_carry(carry);
  return result;
}

uint32_t arm_shift_lsr(uint32_t value, uint32_t amount, int set_carry_flag) {
  // The amount is the effective count, so an immediate encoding that stands for a shift by 32 has
  // to arrive as 32.
  if (amount == 0) return value;
  uint32_t result = 0;
  uint32_t carry = 0;
  if (amount < kWordBits) {
    result = value >> amount;
    // The carry is the last bit shifted out: 0b110 shifted by 2 gives 1 with carry 1.
    carry = (value >> (amount - 1)) & 1u;
  } else if (amount == kWordBits) {
    carry = value >> (kWordBits - 1);
  }
  if (set_carry_flag) set_carry(carry);
  return result;
}

uint32_t arm_shift_asr(uint32_t value, uint32_t amount, int set_carry_flag) {
  if (amount == 0) return value;
  uint32_t result;
  uint32_t carry;
  if (amount < kWordBits) {
    // The signed type makes the shift copy the sign: 0x80000000 by 4 gives 0xF8000000.
    result = static_cast<uint32_t>(static_cast<int32_t>(value) >> amount);
    carry = (value >> (amount - 1)) & 1u;
  } else {  // 32 and beyond fill with the sign
    carry = value >> (kWordBits - 1);
    result = carry ? 0xFFFFFFFFu : 0u;
  }
  if (set_carry_flag) set_carry(carry);
  return result;
}

uint32_t arm_shift_ror(uint32_t value, uint32_t amount, int set_carry_flag) {
  if (amount == 0) return value;
  const uint32_t rot = amount % kWordBits;
  // A multiple of 32 returns the value itself and avoids an undefined shift by 32. Carry still
  // becomes bit 31 of the result.
  const uint32_t result = rot == 0 ? value : (value >> rot) | (value << (kWordBits - rot));
  if (set_carry_flag) set_carry(result >> (kWordBits - 1));
  return result;
}

// C and V survive, so a carry set by a preceding shift stays in place.
void arm_set_nz(uint32_t result) { set_flags(kNzMask, nz_of(result)); }

void arm_set_nzc_logic(uint32_t result, uint32_t carry) {
  set_flags(kNzcMask, nz_of(result) | flag_if(carry != 0, CPSR_C_BIT));
}

void arm_set_nzcv_add(uint32_t a, uint32_t b, uint32_t result) {
  // An unsigned sum that wrapped is smaller than either operand: 0xFFFFFFFF + 2 gives 1. This
  // holds only without a carry in.
  set_flags(kNzcvMask, nz_of(result) | flag_if(result < a, CPSR_C_BIT) |
                           flag_if(add_overflow(a, b, result) != 0, CPSR_V_BIT));
}

void arm_set_nzcv_adc(uint32_t a, uint32_t b, uint32_t carry_in, uint32_t result) {
  // With b = 0xFFFFFFFF and carry 1 the result equals a although a carry left, so bit 32 of a wide
  // sum is tested instead.
  const uint64_t wide = static_cast<uint64_t>(a) + b + carry_in;
  set_flags(kNzcvMask, nz_of(result) | flag_if(((wide >> kWordBits) & 1u) != 0, CPSR_C_BIT) |
                           flag_if(add_overflow(a, b, result) != 0, CPSR_V_BIT));
}

void arm_set_nzcv_sub(uint32_t a, uint32_t b, uint32_t result) {
  // C means no borrow: 5 - 3 and 5 - 5 set it, 3 - 5 clears it.
  set_flags(kNzcvMask, nz_of(result) | flag_if(a >= b, CPSR_C_BIT) |
                           flag_if(sub_overflow(a, b, result) != 0, CPSR_V_BIT));
}

void arm_set_nzcv_sbc(uint32_t a, uint32_t b, uint32_t carry_in, uint32_t result) {
  // Subtraction as a + ~b + carry: 5 - 5 with carry 1 reaches bit 32 and sets C, while with carry
  // 0 it stops at 0xFFFFFFFF and clears it.
  const uint64_t wide = static_cast<uint64_t>(a) + static_cast<uint32_t>(~b) + carry_in;
  set_flags(kNzcvMask, nz_of(result) | flag_if(((wide >> kWordBits) & 1u) != 0, CPSR_C_BIT) |
                           flag_if(sub_overflow(a, b, result) != 0, CPSR_V_BIT));
}

}  // extern "C"
