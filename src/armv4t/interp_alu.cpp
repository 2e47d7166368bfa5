// Operand 2, the barrel shifter and the sixteen data-processing operations.
#include "armv4t/interp_internal.h"
#include "armv4t/interpreter.h"

namespace armv4t::detail {
namespace {

constexpr std::uint32_t kSignBit = 0x80000000u;
constexpr std::uint32_t kWordBits = 32;
constexpr std::uint32_t kShiftCountMask = 0xFF;  // a register shift uses the low byte of Rs

bool bit_of(std::uint32_t value, std::uint32_t n) { return ((value >> n) & 1u) != 0; }

// The shifter for a decoded amount. `from_reg` tells a register amount (where 0 means "no
// shift") from an immediate one (where LSR #0 and ASR #0 encode a shift by 32).
Shifted shift(ShiftType type, std::uint32_t value, std::uint32_t n, bool from_reg, bool carry_in) {
  switch (type) {
    case ShiftType::LSL:
      if (n == 0) return {value, carry_in};
      if (n < kWordBits) return {value << n, bit_of(value, kWordBits - n)};
      if (n == kWordBits) return {0, bit_of(value, 0)};
      return {0, false};
    case ShiftType::LSR:
      if (n == 0 && from_reg) return {value, carry_in};
      if (n == 0 || n == kWordBits) return {0, bit_of(value, 31)};
      if (n < kWordBits) return {value >> n, bit_of(value, n - 1)};
      return {0, false};
    case ShiftType::ASR:
      if (n == 0 && from_reg) return {value, carry_in};
      if (n == 0 || n >= kWordBits) {
        return {(value & kSignBit) != 0 ? 0xFFFFFFFFu : 0u, bit_of(value, 31)};
      }
      return {static_cast<std::uint32_t>(static_cast<std::int32_t>(value) >> n), bit_of(value, n - 1)};
    case ShiftType::ROR: {
      if (n == 0) return {value, carry_in};
      const std::uint32_t r = n % kWordBits;
      const std::uint32_t rotated = r == 0 ? value : (value >> r) | (value << (kWordBits - r));
      return {rotated, bit_of(rotated, 31)};
    }
    case ShiftType::RRX:
      return {(static_cast<std::uint32_t>(carry_in) << 31) | (value >> 1), bit_of(value, 0)};
  }
  return {value, carry_in};
}

bool is_test_op(IrOp op) {
  return op == IrOp::TST || op == IrOp::TEQ || op == IrOp::CMP || op == IrOp::CMN;
}

bool is_arithmetic(IrOp op) {
  switch (op) {
    case IrOp::SUB: case IrOp::RSB: case IrOp::ADD: case IrOp::ADC:
    case IrOp::SBC: case IrOp::RSC: case IrOp::CMP: case IrOp::CMN:
      return true;
    default:
      return false;
  }
}

std::uint32_t rn_value(const CPUState& state, const Instr& instr) {
  if (instr.rn != kPc) return state.R[instr.rn];
  if (!instr.is_thumb) {
    const bool late = instr.op2.is_reg && instr.op2.shift_by_reg;
    return instr.address + (late ? kArmPcAheadLate : kArmPcAhead);
  }
  // ADD Rd, PC, #imm and its kin add to the word-aligned PC.
  if (!instr.op2.is_reg && is_arithmetic(instr.op)) return (instr.address + kThumbPcAhead) & ~3u;
  return instr.address + kThumbPcAhead;
}

struct AluOut {
  std::uint32_t result;
  bool c;
  bool v;
};

// X + Y + carry in 64 bits: C is bit 32, V the signed overflow of the 32-bit addition.
AluOut add_with_carry(std::uint32_t x, std::uint32_t y, std::uint32_t carry) {
  const std::uint64_t wide = std::uint64_t{x} + y + carry;
  const auto result = static_cast<std::uint32_t>(wide);
  const bool overflow = ((~(x ^ y) & (x ^ result)) & kSignBit) != 0;
  return {result, (wide >> kWordBits) != 0, overflow};
}

// An immediate operand: its rotation's carry, or the C flag where the rotation was zero.
inline Shifted immediate_op2(const CPUState& state, const Op2& op2) {
  const bool carry = op2.imm_carry == 0 || op2.imm_carry == 1 ? op2.imm_carry == 1 : state.cpsr.c != 0;
  return {op2.imm, carry};
}

}  // namespace

Shifted eval_op2(const CPUState& state, const Instr& instr) {
  const Op2& op2 = instr.op2;
  const bool carry_in = state.cpsr.c != 0;
  if (!op2.is_reg) return immediate_op2(state, op2);
  std::uint32_t value = state.R[op2.rm];
  if (op2.rm == kPc) {
    const bool late = op2.shift_by_reg && !instr.is_thumb;
    value = instr.address +
            (instr.is_thumb ? kThumbPcAhead : (late ? kArmPcAheadLate : kArmPcAhead));
  }
  if (!op2.shift_by_reg) return shift(op2.shift_type, value, op2.shift_amount, false, carry_in);
  std::uint32_t amount = state.R[op2.shift_amount & 0xF];
  if (op2.shift_amount == kPc) {
    amount = instr.address + (instr.is_thumb ? kThumbPcAheadLate : kArmPcAheadLate);
  }
  return shift(op2.shift_type, value, amount & kShiftCountMask, true, carry_in);
}

Effect exec_data_processing(CPUState& state, const Instr& instr) {
  Effect effect;
  // Immediates inline: most data processing takes one.
  const Shifted b = instr.op2.is_reg ? eval_op2(state, instr) : immediate_op2(state, instr.op2);
  const std::uint32_t a = rn_value(state, instr);
  const std::uint32_t c_in = state.cpsr.c;

  std::uint32_t result = 0;
  bool c = b.carry;
  bool v = state.cpsr.v != 0;
  AluOut arith{};
  switch (instr.op) {
    case IrOp::AND: case IrOp::TST: result = a & b.value; break;
    case IrOp::EOR: case IrOp::TEQ: result = a ^ b.value; break;
    case IrOp::ORR: result = a | b.value; break;
    case IrOp::MOV: result = b.value; break;
    case IrOp::BIC: result = a & ~b.value; break;
    case IrOp::MVN: result = ~b.value; break;
    case IrOp::SUB: case IrOp::CMP: arith = add_with_carry(a, ~b.value, 1); break;
    case IrOp::RSB: arith = add_with_carry(b.value, ~a, 1); break;
    case IrOp::ADD: case IrOp::CMN: arith = add_with_carry(a, b.value, 0); break;
    case IrOp::ADC: arith = add_with_carry(a, b.value, c_in); break;
    case IrOp::SBC: arith = add_with_carry(a, ~b.value, c_in); break;
    case IrOp::RSC: arith = add_with_carry(b.value, ~a, c_in); break;
    default: break;
  }
  if (is_arithmetic(instr.op)) {
    result = arith.result;
    c = arith.c;
    v = arith.v;
  }

  const bool test = is_test_op(instr.op);
  const auto set_flags = [&] {
    state.cpsr.n = result >> 31;
    state.cpsr.z = result == 0;
    state.cpsr.c = c;
    state.cpsr.v = v;
  };

  if (instr.rd != kPc || !instr.set_flags) {
    if (instr.set_flags) set_flags();
    if (test) return effect;
    if (instr.rd == kPc) {
      state.R[kPc] = result & align_pc_for(instr);
      effect.pc_written = true;
    } else {
      state.R[instr.rd] = result;
    }
    return effect;
  }

  // S set with Rd = 15.
  const bool privileged = !is_user_or_system(state.cpsr.mode);
  if (test) {
    set_flags();
    // The old "P" form of an ARM compare (TEQP and kin): in a privileged mode the status is then
    // reloaded from SPSR, as the translated code does, and execution continues in sequence. That
    // is no exception return: a handler running it goes on, and its caller must not take it for
    // the handler's return. A Thumb compare keeps Rd = Rn = 15 in its record but is only ever a
    // plain compare.
    if (privileged && !instr.is_thumb) restore_cpsr_from_spsr(state);
    return effect;
  }
  if (privileged) {
    // MOVS PC, LR / SUBS PC, LR, #4: return from an exception to the unmasked result; the
    // restored state decides how the address is used.
    exception_return(state, result);
    effect.pc_written = true;
    effect.cpsr_restored = true;
    return effect;
  }
  set_flags();
  state.R[kPc] = result & align_pc_for(instr);
  effect.pc_written = true;
  return effect;
}

}  // namespace armv4t::detail
