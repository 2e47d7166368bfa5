// Bodies of the sixteen data-processing operations: operand 2 and its shifter carry computed
// inline, the result, the flags through the runtime's flag functions, and Rd or a branch.
#include <string>

#include "armv4t/codegen/arm_codegen.h"
#include "armv4t/codegen/arm_codegen_internal.h"

namespace armv4t {
namespace {

using codegen::dec;
using codegen::hex;
using codegen::kPc;
using codegen::var;

constexpr std::uint32_t kWordBits = 32;

// Operand 2 as statements to write first, the value expression and the carry-out expression.
struct Op2Code {
  // Complete, indented lines that end in a newline. Stays empty for an immediate known at
  // generation time.
  std::string prelude;
  // A local's name or a constant. It is pasted into both the result line and the flag call, so it
  // must be free of side effects and needs no parentheses.
  std::string value;
  // Used by the logical operations alone. When it is the text "cpsr_c()", the flag must still be
  // unchanged where the expression is evaluated.
  std::string carry;
};

bool is_test_op(IrOp op) { return op == IrOp::TST || op == IrOp::TEQ || op == IrOp::CMP || op == IrOp::CMN; }

// The logical operations take C from the shifter; the others compute it from their operands. This
// choice selects the flag function in flag_call.
bool is_logical(IrOp op) {
  switch (op) {
    case IrOp::AND: case IrOp::EOR: case IrOp::TST: case IrOp::TEQ:
    case IrOp::ORR: case IrOp::MOV: case IrOp::BIC: case IrOp::MVN:
      return true;
    default:
      return false;
  }
}

// With a register shift amount, ARM code sees R15 further ahead than read_reg_expr gives. Both Rm
// and Rn check this before they read R15.
bool reg_shift_arm(const Instr& instr) {
  return !instr.is_thumb && instr.op2.is_reg && instr.op2.shift_by_reg;
}

// Shift by an immediate amount as decoded: LSR #0 and ASR #0 encode a shift by 32, ROR #0 is RRX.
std::string immediate_shift(const std::string& in, const std::string& rm, const std::string& op2,
                            const std::string& co, ShiftType type, std::uint32_t n) {
  std::string s;
  switch (type) {
    case ShiftType::LSL:
      if (n != 0) {
        // The carry is the last bit shifted out. With n = 4 and Rm = 0x18000001, the value is
        // 0x80000010 and the carry is bit 28, which is 1. Amount 0 needs its own branch because
        // the complementary shift would be by 32, which C leaves undefined.
        s += in + op2 + " = " + rm + " << " + dec(n) + ";\n";
        s += in + co + " = (" + rm + " >> " + dec(kWordBits - n) + ") & 1u;\n";
      } else {
        s += in + op2 + " = " + rm + ";\n";
        s += in + co + " = cpsr_c();\n";
      }
      return s;
    case ShiftType::LSR:
      if (n != 0) {
        s += in + op2 + " = " + rm + " >> " + dec(n) + ";\n";
        s += in + co + " = (" + rm + " >> " + dec(n - 1) + ") & 1u;\n";
      } else {
        // The shift by 32 is written out as its result, since a C shift of a 32-bit value by 32 is
        // undefined. The last bit out is bit 31.
        s += in + op2 + " = 0u;\n";
        s += in + co + " = (" + rm + " >> 31) & 1u;\n";
      }
      return s;
    case ShiftType::ASR:
      if (n != 0) {
        // The signed cast makes the right shift copy the sign bit downwards, and the outer cast
        // brings the value back to unsigned.
        s += in + op2 + " = (uint32_t)((int32_t)" + rm + " >> " + dec(n) + ");\n";
        s += in + co + " = (" + rm + " >> " + dec(n - 1) + ") & 1u;\n";
      } else {
        s += in + op2 + " = (" + rm + " & 0x80000000u) ? 0xFFFFFFFFu : 0u;\n";
        s += in + co + " = (" + rm + " >> 31) & 1u;\n";
      }
      return s;
    case ShiftType::ROR:
      if (n != 0) {
        s += in + op2 + " = (" + rm + " >> " + dec(n) + ") | (" + rm + " << " + dec(kWordBits - n) + ");\n";
        // Reads the value assigned by the line before, so the two lines must stay in this order.
        // Bit n - 1 of Rm has landed in bit 31.
        s += in + co + " = (" + op2 + " >> 31) & 1u;\n";
        return s;
      }
      break;  // ROR #0 is RRX
    case ShiftType::RRX:
      break;
  }
  // Reached only by RRX and ROR #0. The old C enters at bit 31 and bit 0 leaves as the new carry:
  // Rm = 3 with C set gives 0x80000001 and carry 1.
  s += in + op2 + " = (" + rm + " >> 1) | (cpsr_c() << 31);\n";
  s += in + co + " = " + rm + " & 1u;\n";
  return s;
}

// Shift by the low byte of Rs: 0 leaves operand and carry alone, 32 and above saturate.
std::string register_shift(const Instr& instr, const std::string& in, const std::string& rm,
                           const std::string& op2, const std::string& co) {
  const std::uint32_t a = instr.address;
  const std::string cnt = var("_cnt", a);
  // For a register shift this field holds the number of Rs, not an amount.
  const std::uint8_t rs = instr.op2.shift_amount;
  std::string rs_value = codegen::reg(rs);
  // R15 has to become a constant here, because g_cpu.R[15] holds the instruction's own address
  // during the body.
  if (rs == kPc) rs_value = hex(a + (instr.is_thumb ? codegen::kThumbPcAheadLate : codegen::kArmPcAheadLate));
  // Only the low byte counts, so Rs = 0x100 is a shift by 0, not by 256.
  std::string s = in + "uint32_t " + cnt + " = (" + rs_value + ") & 0xFFu;\n";
  const ShiftType type = instr.op2.shift_type;
  if (type == ShiftType::RRX) {
    // No decoder produces a register-amount RRX; a damaged record stops the run here.
    s += in + "runtime_unimplemented_op(\"reg-shift RRX\", 0x" + codegen::short_hex(a) + "u);\n";
    s += in + op2 + " = 0u; " + co + " = 0u;\n";
    return s;
  }
  // Zero must be tested first: the branches below compute 32 - count or count - 1, which would
  // give a shift by 32 or a wrapped amount.
  s += in + "if (" + cnt + " == 0)      { " + op2 + " = " + rm + "; " + co + " = cpsr_c(); }\n";
  // Shared by LSL and LSR for counts 33 to 255, where even the last bit shifted out is a zero.
  const std::string saturated = in + "else                                { " + op2 + " = 0u; " + co + " = 0u; }\n";
  switch (type) {
    case ShiftType::LSL:
      s += in + "else if (" + cnt + " < 32) { " + op2 + " = " + rm + " << " + cnt + "; " + co + " = (" + rm +
           " >> (32u - " + cnt + ")) & 1u; }\n";
      s += in + "else if (" + cnt + " == 32){ " + op2 + " = 0u; " + co + " = " + rm + " & 1u; }\n";
      s += saturated;
      break;
    case ShiftType::LSR:
      s += in + "else if (" + cnt + " < 32) { " + op2 + " = " + rm + " >> " + cnt + "; " + co + " = (" + rm +
           " >> (" + cnt + " - 1u)) & 1u; }\n";
      s += in + "else if (" + cnt + " == 32){ " + op2 + " = 0u; " + co + " = (" + rm + " >> 31) & 1u; }\n";
      s += saturated;
      break;
    case ShiftType::ASR:
      s += in + "else if (" + cnt + " < 32) { " + op2 + " = (uint32_t)((int32_t)" + rm + " >> " + cnt + "); " + co +
           " = (" + rm + " >> (" + cnt + " - 1u)) & 1u; }\n";
      // No separate case for 32 is needed: from there on the value and the carry both consist of
      // copies of the sign bit.
      s += in + "else                                { " + op2 + " = (" + rm + " & 0x80000000u) ? 0xFFFFFFFFu : 0u; " +
           co + " = (" + rm + " >> 31) & 1u; }\n";
      break;
    default:  // ROR
      // A nonzero multiple of 32 leaves the value alone but still sets the carry from bit 31,
      // unlike count 0. Count 33 rotates by 1. The fixed name _n cannot clash between instructions
      // because it lives inside its own braces.
      s += in + "else { uint32_t _n = " + cnt + " & 31u; if (_n == 0) { " + op2 + " = " + rm + "; " + co + " = (" + rm +
           " >> 31) & 1u; } else { " + op2 + " = (" + rm + " >> _n) | (" + rm + " << (32u - _n)); " + co + " = (" +
           op2 + " >> 31) & 1u; } }\n";
      break;
  }
  return s;
}

Op2Code operand2(const Instr& instr, const CodegenCtx& ctx, const std::string& in) {
  const Op2& op2 = instr.op2;
  const std::uint32_t a = instr.address;
  Op2Code code;
  if (op2.is_reg) {
    const std::string rm = var("_rm", a);
    const std::string value = var("_op2", a);
    const std::string carry = var("_co", a);
    const std::string rm_value =
        reg_shift_arm(instr) && op2.rm == kPc ? hex(a + codegen::kArmPcAheadLate) : ArmCodegen::read_reg_expr(op2.rm, instr);
    // Rm is copied once into a local, since the shift text mentions it several times.
    code.prelude = in + "uint32_t " + rm + " = " + rm_value + ";\n";
    code.prelude += in + "uint32_t " + value + ";\n";
    code.prelude += in + "uint32_t " + carry + ";\n";
    code.prelude += op2.shift_by_reg ? register_shift(instr, in, rm, value, carry)
                                     : immediate_shift(in, rm, value, carry, op2.shift_type, op2.shift_amount);
    code.value = value;
    code.carry = carry;
    return code;
  }
  if (ctx.thumb_alu_imm_sites != nullptr && ctx.thumb_alu_imm_sites->count(a) != 0) {
    code.value = var("_imm", a);
    // The runtime supplies the operand, given the address and the decoded immediate. The local
    // keeps it to one call although the value is used again for the flags.
    code.prelude = in + "uint32_t " + code.value + " = runtime_thumb_alu_immediate(" + hex(a) + ", " + hex(op2.imm) + ");\n";
  } else {
    code.value = hex(op2.imm);
  }
  if (op2.imm_carry == kImmCarryUnchanged) {
    code.carry = "cpsr_c()";
  } else {
    // The carry of an immediate is known at generation time, so it becomes a constant.
    code.carry = (op2.imm_carry & 1) != 0 ? "1u" : "0u";
  }
  return code;
}

std::string rn_value(const Instr& instr) {
  if (instr.rn == kPc && reg_shift_arm(instr)) return hex(instr.address + codegen::kArmPcAheadLate);
  std::string value = ArmCodegen::read_reg_expr(instr.rn, instr);
  // Thumb ADD Rd, PC, #imm and its kin add to the word-aligned PC.
  if (instr.is_thumb && instr.rn == kPc && !instr.op2.is_reg) value += " & ~3u";
  // The text may end in an unparenthesised mask. That works because it is used as the whole
  // initialiser of the Rn local, not inside a larger expression.
  return value;
}

std::string operation(IrOp op, const std::string& rn, const std::string& v) {
  switch (op) {
    case IrOp::AND: case IrOp::TST: return rn + " & " + v;
    case IrOp::EOR: case IrOp::TEQ: return rn + " ^ " + v;
    case IrOp::SUB: case IrOp::CMP: return rn + " - " + v;
    case IrOp::RSB: return v + " - " + rn;
    case IrOp::ADD: case IrOp::CMN: return rn + " + " + v;
    case IrOp::ADC: return rn + " + " + v + " + cpsr_c()";
    // C clear means a borrow, so one more is subtracted: 5 - 3 gives 2 with C set and 1 with C
    // clear.
    case IrOp::SBC: return rn + " - " + v + " - (1u - cpsr_c())";
    case IrOp::RSC: return v + " - " + rn + " - (1u - cpsr_c())";
    case IrOp::ORR: return rn + " | " + v;
    case IrOp::MOV: return v;
    case IrOp::BIC: return rn + " & ~(" + v + ")";
    default: return "~(" + v + ")";  // MVN
  }
}

std::string flag_call(IrOp op, const std::string& rn, const Op2Code& op2, const std::string& r) {
  const std::string& v = op2.value;
  // Only the result and the shifter carry are passed; the arithmetic calls below also need both
  // operands, in the order of the subtraction or addition.
  if (is_logical(op)) return "arm_set_nzc_logic(" + r + ", " + op2.carry + ");\n";
  switch (op) {
    case IrOp::SUB: case IrOp::CMP: return "arm_set_nzcv_sub(" + rn + ", " + v + ", " + r + ");\n";
    // The operands are swapped to match the result, which is operand 2 minus Rn. RSC below does
    // the same.
    case IrOp::RSB: return "arm_set_nzcv_sub(" + v + ", " + rn + ", " + r + ");\n";
    case IrOp::ADD: case IrOp::CMN: return "arm_set_nzcv_add(" + rn + ", " + v + ", " + r + ");\n";
    case IrOp::ADC: return "arm_set_nzcv_adc(" + rn + ", " + v + ", cpsr_c(), " + r + ");\n";
    case IrOp::SBC: return "arm_set_nzcv_sbc(" + rn + ", " + v + ", cpsr_c(), " + r + ");\n";
    default: return "arm_set_nzcv_sbc(" + v + ", " + rn + ", cpsr_c(), " + r + ");\n";  // RSC
  }
}

// MOV PC, LR (any shift type, immediate amount 0) returns to a pending caller when it can.
bool is_return_style_move(const Instr& instr) {
  const Op2& op2 = instr.op2;
  return instr.op == IrOp::MOV && op2.is_reg && op2.rm == codegen::kLr && !op2.shift_by_reg && op2.shift_amount == 0;
}

}  // namespace

bool ArmCodegen::emit_data_processing(std::ostream& out, const Instr& instr, const CodegenCtx& ctx,
                                      const std::string& in) {
  const auto value = static_cast<std::uint16_t>(instr.op);
  // Relies on the data-processing operations lying in one unbroken run from AND to MVN in IrOp.
  // The check comes before any output, so a refused instruction leaves the stream untouched.
  if (value < static_cast<std::uint16_t>(IrOp::AND) || value > static_cast<std::uint16_t>(IrOp::MVN)) return false;
  const IrOp op = instr.op;
  const std::uint32_t a = instr.address;
  const std::string cyc = cyc_var_for(a);
  const std::string rn = var("_rn", a);
  const std::string r = var("_r", a);
  const bool test = is_test_op(op);

  const Op2Code op2 = operand2(instr, ctx, in);
  out << op2.prelude;
  if (op != IrOp::MOV && op != IrOp::MVN) out << in << "uint32_t " << rn << " = " << rn_value(instr) << ";\n";
  out << in << "uint32_t " << r << ";\n";
  // Must precede the flag call: ADC, SBC and RSC read the old C here and once more as an argument
  // of that call.
  out << in << r << " = " << operation(op, rn, op2.value) << ";\n";

  if (instr.set_flags) {
    if (!test && instr.rd == kPc) {
      // MOVS PC, LR / SUBS PC, LR, #4 in a mode with an SPSR: return from the exception with
      // the unmasked result; the restored state decides how the address is used.
      out << in << "if (" << codegen::kPrivilegedTest << ") {\n";
      // This path returns early, so it has to report its cycles itself. It also leaves before the
      // flag call, which therefore runs only when the privileged test fails.
      out << in << "    runtime_tick(" << cyc << ");\n";
      out << in << "    runtime_exception_return(" << r << ");\n";
      out << in << "    return;\n";
      out << in << "}\n";
    }
    out << in << flag_call(op, rn, op2, r);
    // The old "P" form of an ARM compare reloads the status from SPSR. A Thumb compare of R15
    // keeps 15 in its record but is only ever a plain compare.
    if (test && instr.rd == kPc && !instr.is_thumb) {
      out << in << "if (" << codegen::kPrivilegedTest << ") {\n";
      // Placed after the flag call, so the status loaded from SPSR replaces the flags the compare
      // has just set.
      out << in << "    runtime_restore_cpsr_from_spsr();\n";
      out << in << "}\n";
    }
  }
  // Compares end here even when their record names R15 as Rd, so they do not write a register or
  // branch.
  if (test) return true;

  if (instr.rd != kPc) {
    out << in << codegen::reg(instr.rd) << " = " << r << ";\n";
    return true;
  }
  const std::string pc = var("_pc", a);
  // Clears the low bits to the instruction size: a result of 0x08000103 becomes 0x08000102 in
  // Thumb and 0x08000100 in ARM. The T bit is left alone, so the state does not change.
  out << in << "uint32_t " << pc << " = " << r << (instr.is_thumb ? " & ~1u" : " & ~3u") << ";\n";
  // R15 must be set before any return, because the calling host function compares it with its
  // return address to decide whether to continue in line.
  out << in << "g_cpu.R[15] = " << pc << ";\n";
  out << in << "runtime_tick(" << cyc << ");\n";
  if (is_return_style_move(instr)) out << in << "if (runtime_call_should_return(" << pc << ")) return;\n";
  out << in << "runtime_dispatch(" << pc << ");\n";
  // Ends the host function after the dispatch, so the text of the following instructions does not
  // run.
  out << in << "return;\n";
  return true;
}

}  // namespace armv4t
