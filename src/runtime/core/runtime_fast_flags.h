/* Inline bodies of the flag setters and shifters, included by runtime_fast.h only. They are the
 * same arithmetic as arm_flags.cpp (the runtime's agreement tests hold those to the reference
 * interpreter); a family that inlines them leaves no call in an ALU instruction. */
#ifndef GBAVANTRO_RUNTIME_RUNTIME_FAST_FLAGS_H
#define GBAVANTRO_RUNTIME_RUNTIME_FAST_FLAGS_H

/* Each mask names the CPSR bits one kind of setter replaces. Bits outside it survive, so a logical
   operation leaves V alone and a plain N/Z update leaves both C and V. */
#define RUNTIME_FAST_NZCV (CPSR_N_BIT | CPSR_Z_BIT | CPSR_C_BIT | CPSR_V_BIT)
#define RUNTIME_FAST_NZC (CPSR_N_BIT | CPSR_Z_BIT | CPSR_C_BIT)
#define RUNTIME_FAST_NZ (CPSR_N_BIT | CPSR_Z_BIT)

/* N sits at bit 31 in the CPSR just as the sign does in the result, so it is masked across without
   a shift. */
RUNTIME_FAST_INLINE uint32_t runtime_fast_nz_of(uint32_t result) {
  return (result & CPSR_N_BIT) | (result == 0u ? CPSR_Z_BIT : 0u);
}
RUNTIME_FAST_INLINE void runtime_fast_set_flags(uint32_t mask, uint32_t flags) { g_cpu.cpsr = (g_cpu.cpsr & ~mask) | flags; }
RUNTIME_FAST_INLINE void runtime_fast_set_carry(uint32_t carry) {
  runtime_fast_set_flags(CPSR_C_BIT, carry != 0u ? CPSR_C_BIT : 0u);
}
/* Signed overflow needs operands of equal sign and a result of the other: 0x7FFFFFFF + 1 =
   0x80000000 sets V. */
RUNTIME_FAST_INLINE uint32_t runtime_fast_add_v(uint32_t a, uint32_t b, uint32_t r) {
  return ((~(a ^ b) & (a ^ r)) & CPSR_N_BIT) != 0u ? CPSR_V_BIT : 0u;
}
/* A subtraction overflows only when the operand signs differ and the result's sign differs from a:
   0x80000000 - 1 = 0x7FFFFFFF sets V. */
RUNTIME_FAST_INLINE uint32_t runtime_fast_sub_v(uint32_t a, uint32_t b, uint32_t r) {
  return (((a ^ b) & (a ^ r)) & CPSR_N_BIT) != 0u ? CPSR_V_BIT : 0u;
}

RUNTIME_FAST_INLINE void runtime_fast_set_nz(uint32_t r) { runtime_fast_set_flags(RUNTIME_FAST_NZ, runtime_fast_nz_of(r)); }
RUNTIME_FAST_INLINE void runtime_fast_set_nzc_logic(uint32_t r, uint32_t carry) {
  runtime_fast_set_flags(RUNTIME_FAST_NZC, runtime_fast_nz_of(r) | (carry != 0u ? CPSR_C_BIT : 0u));
}
/* Here r must be the wrapped 32-bit sum; it is below a exactly when the addition carried out. */
RUNTIME_FAST_INLINE void runtime_fast_set_add(uint32_t a, uint32_t b, uint32_t r) {
  runtime_fast_set_flags(RUNTIME_FAST_NZCV,
                         runtime_fast_nz_of(r) | (r < a ? CPSR_C_BIT : 0u) | runtime_fast_add_v(a, b, r));
}
RUNTIME_FAST_INLINE void runtime_fast_set_adc(uint32_t a, uint32_t b, uint32_t carry_in, uint32_t r) {
  /* The r < a test fails with a carry-in: 5 + 0xFFFFFFFF + 1 wraps to 5, yet carries. Bit 32 of
     the wide sum shows it. */
  const uint64_t wide = (uint64_t)a + b + carry_in;
  runtime_fast_set_flags(RUNTIME_FAST_NZCV, runtime_fast_nz_of(r) | (((wide >> 32) & 1u) != 0u ? CPSR_C_BIT : 0u) |
                                                runtime_fast_add_v(a, b, r));
}
/* C after a subtraction means "no borrow", so equal operands set both C and Z. */
RUNTIME_FAST_INLINE void runtime_fast_set_sub(uint32_t a, uint32_t b, uint32_t r) {
  runtime_fast_set_flags(RUNTIME_FAST_NZCV,
                         runtime_fast_nz_of(r) | (a >= b ? CPSR_C_BIT : 0u) | runtime_fast_sub_v(a, b, r));
}
RUNTIME_FAST_INLINE void runtime_fast_set_sbc(uint32_t a, uint32_t b, uint32_t carry_in, uint32_t r) {
  /* Subtraction as a + ~b + carry, with the complement kept to 32 bits so that bit 32 is only the
     carry. For 5 - 5, carry-in 0 gives 0xFFFFFFFF and C clear; carry-in 1 gives 0x100000000 and C
     set. */
  const uint64_t wide = (uint64_t)a + (uint32_t)~b + carry_in;
  runtime_fast_set_flags(RUNTIME_FAST_NZCV, runtime_fast_nz_of(r) | (((wide >> 32) & 1u) != 0u ? CPSR_C_BIT : 0u) |
                                                runtime_fast_sub_v(a, b, r));
}

RUNTIME_FAST_INLINE uint32_t runtime_fast_lsl(uint32_t value, uint32_t amount, int set_carry) {
  /* A zero amount returns before the carry write, so C keeps its old value; the other shifters do
     the same. */
  if (amount == 0u) return value;
  uint32_t result = 0u, carry = 0u;
  if (amount < 32u) {
    result = value << amount;
    carry = (value >> (32u - amount)) & 1u;
  } else if (amount == 32u) {
    carry = value & 1u;
  }
  if (set_carry) runtime_fast_set_carry(carry);
  return result;
}
RUNTIME_FAST_INLINE uint32_t runtime_fast_lsr(uint32_t value, uint32_t amount, int set_carry) {
  if (amount == 0u) return value;
  uint32_t result = 0u, carry = 0u;
  if (amount < 32u) {
    result = value >> amount;
    carry = (value >> (amount - 1u)) & 1u;
  } else if (amount == 32u) {
    /* At exactly 32 the last bit shifted out is bit 31; beyond that both result and carry are 0. */
    carry = value >> 31;
  }
  if (set_carry) runtime_fast_set_carry(carry);
  return result;
}
RUNTIME_FAST_INLINE uint32_t runtime_fast_asr(uint32_t value, uint32_t amount, int set_carry) {
  if (amount == 0u) return value;
  uint32_t result, carry;
  if (amount < 32u) {
    result = (uint32_t)((int32_t)value >> amount);
    carry = (value >> (amount - 1u)) & 1u;
  } else {
    /* From 32 upwards only copies of the sign remain, in result and carry alike: 0x80000000 by 40
       gives 0xFFFFFFFF with C set. */
    carry = value >> 31;
    result = carry ? 0xFFFFFFFFu : 0u;
  }
  if (set_carry) runtime_fast_set_carry(carry);
  return result;
}
RUNTIME_FAST_INLINE uint32_t runtime_fast_ror(uint32_t value, uint32_t amount, int set_carry) {
  if (amount == 0u) return value;
  const uint32_t rot = amount % 32u;
  /* Multiples of 32 leave the value whole, and the test avoids an undefined shift by 32. Amount 33
     rotates by 1: value 1 becomes 0x80000000, and its top bit is the carry. */
  const uint32_t result = rot == 0u ? value : (value >> rot) | (value << (32u - rot));
  if (set_carry) runtime_fast_set_carry(result >> 31);
  return result;
}

/* These macros follow the bodies and redirect the contract's names in the code after them. Each
   argument is passed once to a function, so it is evaluated once. */
#define arm_set_nz(r) runtime_fast_set_nz(r)
#define arm_set_nzc_logic(r, carry) runtime_fast_set_nzc_logic(r, carry)
#define arm_set_nzcv_add(a, b, r) runtime_fast_set_add(a, b, r)
#define arm_set_nzcv_adc(a, b, carry_in, r) runtime_fast_set_adc(a, b, carry_in, r)
#define arm_set_nzcv_sub(a, b, r) runtime_fast_set_sub(a, b, r)
#define arm_set_nzcv_sbc(a, b, carry_in, r) runtime_fast_set_sbc(a, b, carry_in, r)
#define arm_shift_lsl(value, amount, set_carry) runtime_fast_lsl(value, amount, set_carry)
#define arm_shift_lsr(value, amount, set_carry) runtime_fast_lsr(value, amount, set_carry)
#define arm_shift_asr(value, amount, set_carry) runtime_fast_asr(value, amount, set_carry)
#define arm_shift_ror(value, amount, set_carry) runtime_fast_ror(value, amount, set_carry)

#endif /* GBAVANTRO_RUNTIME_RUNTIME_FAST_FLAGS_H */
