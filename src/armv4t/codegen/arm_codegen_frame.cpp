// The frame around every instruction: R15 store, yield test, footprint hook, cycle variable,
// condition wrap, body and closing tick; the static cycle count; the choice of body emitter.
#include <sstream>

#include "armv4t/codegen/arm_codegen.h"
#include "armv4t/codegen/arm_codegen_internal.h"

namespace armv4t {
namespace {

using codegen::dec;
using codegen::hex;
using codegen::kPc;

constexpr const char* kFrameIndent = "    ";
constexpr const char* kWrappedIndent = "        ";
// Writing R15 refills the pipeline: two cycles more than the operation's base.
constexpr std::uint32_t kPcWriteCycles = 2;
constexpr std::uint32_t kRegShiftCycles = 1;

bool in_range(IrOp op, IrOp first, IrOp last) {
  const auto v = static_cast<std::uint16_t>(op);
  return v >= static_cast<std::uint16_t>(first) && v <= static_cast<std::uint16_t>(last);
}

// Ops that pay the pipeline refill when their Rd is R15. Stores and compares never branch by Rd.
bool pays_rd_pc_refill(IrOp op) {
  switch (op) {
    case IrOp::AND: case IrOp::EOR: case IrOp::SUB: case IrOp::RSB:
    case IrOp::ADD: case IrOp::ADC: case IrOp::SBC: case IrOp::RSC:
    case IrOp::ORR: case IrOp::MOV: case IrOp::BIC: case IrOp::MVN:
    case IrOp::LDR: case IrOp::LDRB: case IrOp::LDRH: case IrOp::LDRSB: case IrOp::LDRSH:
      return true;
    default:
      return false;
  }
}

// Cycles known at generation time; memory and multiplier terms are added at run time.
std::uint32_t static_cycles(const Instr& instr) {
  std::uint32_t cycles = instr_cycle_base(instr.op);
  if (instr.op2.is_reg && instr.op2.shift_by_reg) cycles += kRegShiftCycles;
  if (pays_rd_pc_refill(instr.op) && instr.rd == kPc) cycles += kPcWriteCycles;
  // An LDM list with bit 15 set loads the PC; an empty list transfers the PC alone.
  if (instr.op == IrOp::LDM && static_cast<std::int16_t>(instr.block.reg_list) <= 0) {
    cycles += kPcWriteCycles;
  }
  return cycles;
}

void emit_unsupported(std::ostream& out, const Instr& instr, const std::string& indent) {
  out << indent << "runtime_unimplemented_op(\"" << ir_op_name(instr.op) << "\", " << hex(instr.address)
      << ");\n";
  out << indent << "return;\n";
}

// The body by op; false when the op has no lowering.
bool emit_body(std::ostream& out, const Instr& instr, const CodegenCtx& ctx, const std::string& indent) {
  const IrOp op = instr.op;
  if (in_range(op, IrOp::AND, IrOp::MVN)) return ArmCodegen::emit_data_processing(out, instr, ctx, indent);
  if (in_range(op, IrOp::B, IrOp::BX) || op == IrOp::BL_HI || op == IrOp::BL_LO) {
    codegen::emit_branch(out, instr, ctx, indent);
    return true;
  }
  if (in_range(op, IrOp::LDR, IrOp::LDRSH)) return ArmCodegen::emit_memory(out, instr, indent);
  if (op == IrOp::LDM || op == IrOp::STM) {
    ArmCodegen::emit_block_transfer(out, instr, indent);
    return true;
  }
  if (op == IrOp::SWP || op == IrOp::SWPB) {
    codegen::emit_swap(out, instr, indent);
    return true;
  }
  if (in_range(op, IrOp::MUL, IrOp::SMLAL)) return ArmCodegen::emit_multiply(out, instr, indent);
  if (in_range(op, IrOp::SWI, IrOp::MSR)) {
    codegen::emit_system(out, instr, indent);
    return true;
  }
  return false;  // UND without the decoder's flag, blx, damaged values
}

}  // namespace

std::string ArmCodegen::cyc_var_for(std::uint32_t address) { return codegen::var("_cyc", address); }

std::string ArmCodegen::read_reg_expr(std::uint8_t reg, const Instr& instr) {
  if (reg != kPc) return codegen::reg(reg);
  return hex(instr.address + (instr.is_thumb ? codegen::kThumbPcAhead : codegen::kArmPcAhead));
}

std::string ArmCodegen::emit_instr(const Instr& instr, const CodegenCtx& ctx, bool* unsupported) {
  if (unsupported != nullptr) *unsupported = false;
  const std::uint32_t a = instr.address;
  const std::uint32_t n = codegen::next_address(instr);
  std::ostringstream out;

  if (instr.undefined && instr.cond != Cond::NV) {
    // The console's undefined-instruction exception, as the interpreter takes it: a failed
    // condition skips the word for one cycle, a passed one enters Undefined mode at 0x04.
    out << "    /* undefined instruction at 0x" << codegen::short_hex(a) << " */\n";
    out << "    g_cpu.R[15] = " << hex(a) << ";\n";
    out << "    if (runtime_should_yield()) return;\n";
    out << "    if (g_runtime_insn_trace) runtime_insn_fp();\n";
    if (instr.cond == Cond::AL) {
      out << "    runtime_undefined_instruction(" << hex(a) << ");\n";
      out << "    return;\n";
      return out.str();
    }
    out << "    if (arm_cond_passes(0x" << codegen::short_hex(static_cast<std::uint32_t>(instr.cond)) << "u)) {\n";
    out << kWrappedIndent << "runtime_undefined_instruction(" << hex(a) << ");\n";
    out << kWrappedIndent << "return;\n";
    out << "    }\n";
    out << "    g_cpu.R[15] = " << hex(n) << ";\n";
    out << "    runtime_tick(1u);\n";
    return out.str();
  }
  if (instr.cond == Cond::NV) {
    out << "    /* cond NV: never executes */\n";
    out << "    g_cpu.R[15] = " << hex(a) << ";\n";
    out << "    if (g_runtime_insn_trace) runtime_insn_fp();\n";
    out << "    g_cpu.R[15] = " << hex(n) << ";\n";
    out << "    runtime_tick(1u);\n";
    return out.str();
  }

  const std::string cyc = cyc_var_for(a);
  out << "    g_cpu.R[15] = " << hex(a) << ";\n";
  out << "    if (runtime_should_yield()) return;\n";
  out << "    if (g_runtime_insn_trace) runtime_insn_fp();\n";
  out << "    uint32_t " << cyc << " = 1u;\n";
  const bool wrapped = instr.cond != Cond::AL;
  const std::string indent = wrapped ? kWrappedIndent : kFrameIndent;
  if (wrapped) out << "    if (arm_cond_passes(0x" << codegen::short_hex(static_cast<std::uint32_t>(instr.cond)) << "u)) {\n";
  // An SWI hands over to the runtime, which charges the exception entry itself.
  if (instr.op != IrOp::SWI) out << indent << cyc << " = " << dec(static_cycles(instr)) << "u;\n";
  if (!emit_body(out, instr, ctx, indent)) {
    emit_unsupported(out, instr, indent);
    if (unsupported != nullptr) *unsupported = true;
  }
  if (wrapped) out << "    }\n";
  out << "    g_cpu.R[15] = " << hex(n) << ";\n";
  out << "    runtime_tick(" << cyc << ");\n";
  return out.str();
}

CodegenBlock ArmCodegen::emit_block(const std::vector<Instr>& instrs, const CodegenCtx& ctx) {
  CodegenBlock block;
  block.instr_count = instrs.size();
  for (const Instr& instr : instrs) {
    bool unsupported = false;
    block.code += emit_instr(instr, ctx, &unsupported);
    if (unsupported) block.unsupported = true;
  }
  return block;
}

}  // namespace armv4t
