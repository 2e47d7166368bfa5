// Bodies of the six multiplies: the multiplier's data-dependent cycles, the product in a local,
// the destination registers and, with the S bit, N and Z. C and V are left as they were.
#include <string>

#include "armv4t/codegen/arm_codegen.h"
#include "armv4t/codegen/arm_codegen_internal.h"

namespace armv4t {
namespace {

using codegen::reg;
using codegen::var;

// Arguments of runtime_mul_cycles after the multiplier value: signed rule and extra cycles.
struct MulCycleArgs {
  const char* is_signed;
  const char* extra;
};

MulCycleArgs mul_cycle_args(IrOp op) {
  switch (op) {
    case IrOp::MUL: return {"1u", "0u"};
    case IrOp::MLA: case IrOp::SMULL: return {"1u", "1u"};
    case IrOp::UMULL: return {"0u", "1u"};
    case IrOp::UMLAL: return {"0u", "2u"};
    default: return {"1u", "2u"};  // SMLAL
  }
}

// N from bit 63 and Z from the whole 64-bit value; `sign_open` is "if (" or "if ((uint64_t)".
std::string long_flags(const std::string& in, const std::string& sign_open, const std::string& x) {
  return in + "{ uint32_t _c = g_cpu.cpsr & ~(CPSR_N_BIT|CPSR_Z_BIT); " + sign_open + x + " >> 63) _c |= CPSR_N_BIT; " +
         "if (" + x + " == 0) _c |= CPSR_Z_BIT; g_cpu.cpsr = _c; }\n";
}

// RdLo is written before RdHi, so with both the same register the high word stays.
void write_pair(std::ostream& out, const std::string& in, const Instr& instr, const std::string& value,
                const char* cast) {
  out << in << reg(instr.rn) << " = (uint32_t)(" << cast << value << " & 0xFFFFFFFFu);\n";
  out << in << reg(instr.rd) << " = (uint32_t)(" << cast << value << " >> 32);\n";
}

}  // namespace

bool ArmCodegen::emit_multiply(std::ostream& out, const Instr& instr, const std::string& in) {
  const auto value = static_cast<std::uint16_t>(instr.op);
  if (value < static_cast<std::uint16_t>(IrOp::MUL) || value > static_cast<std::uint16_t>(IrOp::SMLAL)) return false;
  const IrOp op = instr.op;
  const std::uint32_t a = instr.address;
  // Thumb MUL keeps its destination in the Rm field, and that operand sets the early termination.
  const std::uint8_t multiplier = op == IrOp::MUL && instr.is_thumb ? instr.rm : instr.rs;
  const MulCycleArgs args = mul_cycle_args(op);
  out << in << cyc_var_for(a) << " += runtime_mul_cycles(" << reg(multiplier) << ", " << args.is_signed << ", "
      << args.extra << ");\n";

  if (op == IrOp::MUL || op == IrOp::MLA) {
    const std::string r = var("_r", a);
    out << in << "uint32_t " << r << " = " << reg(instr.rm) << " * " << reg(instr.rs);
    if (op == IrOp::MLA) out << " + " << reg(instr.rn);
    out << ";\n";
    out << in << reg(instr.rd) << " = " << r << ";\n";
    if (instr.set_flags) out << in << "arm_set_nz(" << r << ");\n";
    return true;
  }

  const std::string p = var("_p", a);
  const bool is_signed = op == IrOp::SMULL || op == IrOp::SMLAL;
  if (is_signed) {
    out << in << "int64_t " << p << " = (int64_t)(int32_t)" << reg(instr.rm) << " * (int64_t)(int32_t)" << reg(instr.rs)
        << ";\n";
  } else {
    out << in << "uint64_t " << p << " = (uint64_t)" << reg(instr.rm) << " * (uint64_t)" << reg(instr.rs) << ";\n";
  }
  if (op == IrOp::UMULL || op == IrOp::SMULL) {
    write_pair(out, in, instr, p, is_signed ? "(uint64_t)" : "");
    if (instr.set_flags) out << long_flags(in, is_signed ? "if ((uint64_t)" : "if (", p);
    return true;
  }
  // The accumulator is read before either half is written.
  const std::string acc = var("_acc", a);
  const std::string sum = var("_sum", a);
  out << in << "uint64_t " << acc << " = ((uint64_t)" << reg(instr.rd) << " << 32) | " << reg(instr.rn) << ";\n";
  out << in << "uint64_t " << sum << " = " << acc << " + " << (is_signed ? "(uint64_t)" : "") << p << ";\n";
  write_pair(out, in, instr, sum, "");
  if (instr.set_flags) out << long_flags(in, "if (", sum);
  return true;
}

}  // namespace armv4t
