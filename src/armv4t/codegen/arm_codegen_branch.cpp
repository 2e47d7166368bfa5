// Control transfers and the remaining system instructions: direct branches (in-function loop
// jumps, direct calls and tail calls of named translated functions, dispatch), BX, the two
// halves of the Thumb BL, SWI, MRS and MSR, with the call protocol of the call-return stack
// around every guest call.
#include <sstream>
#include <string>

#include "armv4t/codegen/arm_codegen.h"
#include "armv4t/codegen/arm_codegen_internal.h"

namespace armv4t {
namespace {

using codegen::dec;
using codegen::hex;
using codegen::kThumbBit;
using codegen::reg;
using codegen::var;

std::string label_for(std::uint32_t target) {
  char text[16];
  std::snprintf(text, sizeof text, "L_%08X", target);
  return text;
}

const std::string* host_name(const CodegenCtx& ctx, std::uint32_t target) {
  if (ctx.names == nullptr) return nullptr;
  const std::uint64_t key = (std::uint64_t{target} << 1) | (ctx.thumb != 0 ? 1u : 0u);
  const auto it = ctx.names->find(key);
  return it == ctx.names->end() ? nullptr : &it->second;
}

std::uint32_t with_thumb_bit(std::uint32_t address, bool thumb) {
  return thumb ? (address | kThumbBit) : (address & ~kThumbBit);
}

// After the callee returns the caller continues in line only when the guest PC is the return
// address; otherwise it drops its return entry and unwinds to the dispatcher.
std::string call_check(const std::string& in, std::uint32_t ret) {
  const std::string r = hex(ret & ~kThumbBit);
  return in + "if (g_cpu.R[15] != " + r + ") { runtime_call_cancel_return(" + r + "); return; }\n";
}

// Second half of the Thumb BL: the target comes from LR at run time, so the call dispatches.
void emit_bl_lo(std::ostream& out, const Instr& instr, const CodegenCtx& ctx, const std::string& in) {
  const std::uint32_t a = instr.address;
  const std::uint32_t ret = a + kThumbInstrSize;
  if (const auto mapped = ArmCodegen::link_branch_target(ctx, a)) {
    out << in << "g_cpu.R[14] = " << hex(ret | kThumbBit) << ";\n";
    out << ArmCodegen::emit_direct_branch(*mapped, a, false, 0, instr.is_thumb, ctx, in);
    return;
  }
  const std::string blt = var("_blt", a);
  const std::string cyc = ArmCodegen::cyc_var_for(a);
  out << in << "uint32_t " << blt << " = (g_cpu.R[14] + " << hex(instr.swi_imm) << ") & ~1u;\n";
  out << in << "g_cpu.R[14] = " << hex(ret | kThumbBit) << ";\n";
  out << in << "g_cpu.R[15] = " << blt << ";\n";
  out << in << "runtime_call_push_return(" << hex(ret) << ");\n";
  out << in << "runtime_tick(" << cyc << ");\n";
  out << in << cyc << " = 0u;\n";
  out << in << "runtime_dispatch(" << blt << ");\n";
  out << call_check(in, ret);
}

void emit_bx(std::ostream& out, const Instr& instr, const CodegenCtx& ctx, const std::string& in) {
  const std::string bxt = var("_bxt", instr.address);
  out << in << "uint32_t " << bxt << " = " << ArmCodegen::read_reg_expr(instr.rm, instr) << ";\n";
  out << in << "g_cpu.R[15] = " << bxt << " & ~1u;\n";
  out << in << "if (" << bxt << " & 1u) g_cpu.cpsr |= CPSR_T_BIT; else g_cpu.cpsr &= ~CPSR_T_BIT;\n";
  out << in << "runtime_tick(" << ArmCodegen::cyc_var_for(instr.address) << ");\n";
  if (instr.rm == codegen::kLr || ctx.bx_is_return != 0) {
    out << in << "if (runtime_call_should_return(g_cpu.R[15])) return;\n";
  }
  out << in << "runtime_dispatch_with_exchange(" << bxt << ");\n";
  out << in << "return;\n";
}

}  // namespace

std::optional<std::uint32_t> ArmCodegen::link_branch_target(const CodegenCtx& ctx, std::uint32_t address) {
  if (ctx.link_targets == nullptr) return std::nullopt;
  const auto it = ctx.link_targets->find(address);
  if (it == ctx.link_targets->end()) return std::nullopt;
  return it->second;
}

std::string ArmCodegen::emit_direct_branch(std::uint32_t target, std::uint32_t address, bool is_call,
                                           std::uint32_t ret, bool thumb, const CodegenCtx& ctx,
                                           const std::string& in) {
  std::ostringstream out;
  const std::string cyc = cyc_var_for(address);
  if (is_call) out << in << "g_cpu.R[14] = " << hex(with_thumb_bit(ret, thumb)) << ";\n";
  out << in << "g_cpu.R[15] = " << hex(target) << ";\n";
  // A call of the next instruction only reads the PC into LR.
  if (is_call && target == ret) return out.str();
  if (is_call) out << in << "runtime_call_push_return(" << hex(ret & ~kThumbBit) << ");\n";

  const std::uint32_t loop_limit = ctx.func_end < address ? ctx.func_end : address;
  if (!is_call && ctx.func_start <= target && target < loop_limit) {
    out << in << "if (runtime_trace_enabled()) runtime_trace_event(RUNTIME_TRACE_BRANCH, " << hex(address) << ", "
        << hex(target) << ", 0u, 0u);\n";
    out << in << "runtime_tick(" << cyc << ");\n";
    if (ctx.idle_backedges != nullptr && ctx.idle_backedges->count(address) != 0) {
      out << in << "runtime_idle_backedge(" << hex(target) << ");\n";
    }
    out << in << "goto " << label_for(target) << ";\n";
    return out.str();
  }

  out << in << "runtime_tick(" << cyc << ");\n";
  // The frame's closing tick then adds nothing after the callee returns.
  if (is_call) out << in << cyc << " = 0u;\n";
  if (!is_call && target == ctx.func_start) {
    // R15 already holds the entry: the run loop or the calling frame continues there.
    out << in << "return;\n";
    return out.str();
  }
  if (const std::string* name = host_name(ctx, target)) {
    out << in << *name << "();\n";
  } else {
    out << in << "runtime_dispatch(" << hex(target) << ");\n";
  }
  if (is_call) {
    out << call_check(in, ret);
  } else {
    out << in << "return;\n";  // a branch to another function is a tail call
  }
  return out.str();
}

namespace codegen {

void emit_branch(std::ostream& out, const Instr& instr, const CodegenCtx& ctx, const std::string& in) {
  const std::uint32_t a = instr.address;
  switch (instr.op) {
    case IrOp::B:
      out << ArmCodegen::emit_direct_branch(instr.target, a, false, 0, instr.is_thumb, ctx, in);
      return;
    case IrOp::BL: {
      const std::uint32_t ret = next_address(instr);
      if (const auto mapped = ArmCodegen::link_branch_target(ctx, a)) {
        out << in << "g_cpu.R[14] = " << hex(with_thumb_bit(ret, instr.is_thumb)) << ";\n";
        out << ArmCodegen::emit_direct_branch(*mapped, a, false, 0, instr.is_thumb, ctx, in);
        return;
      }
      out << ArmCodegen::emit_direct_branch(instr.target, a, true, ret, instr.is_thumb, ctx, in);
      return;
    }
    case IrOp::BX:
      emit_bx(out, instr, ctx, in);
      return;
    case IrOp::BL_HI:
      out << in << "g_cpu.R[14] = " << hex(instr.target) << ";\n";
      return;
    default:  // BL_LO
      emit_bl_lo(out, instr, ctx, in);
      return;
  }
}

void emit_system(std::ostream& out, const Instr& instr, const std::string& in) {
  if (instr.op == IrOp::SWI) {
    // The runtime performs the exception, cycles included; nothing follows it here.
    out << in << "g_cpu.R[15] = " << hex(next_address(instr)) << ";\n";
    out << in << "runtime_swi(" << hex(instr.swi_imm) << ");\n";
    out << in << "return;\n";
    return;
  }
  if (instr.op == IrOp::MRS) {
    out << in << reg(instr.rd) << " = " << (instr.use_spsr ? "runtime_mrs_spsr" : "runtime_mrs_cpsr") << "();\n";
    return;
  }
  const std::string v = var("_msrv", instr.address);
  out << in << "uint32_t " << v << ";\n";
  if (instr.op2.is_reg) {
    out << in << v << " = " << reg(instr.op2.rm) << ";\n";
  } else {
    out << in << v << " = " << hex(instr.op2.imm) << ";\n";
  }
  out << in << (instr.use_spsr ? "runtime_msr_spsr" : "runtime_msr_cpsr") << "(" << v << ", " << dec(instr.psr_fields)
      << "u);\n";
}

}  // namespace codegen
}  // namespace armv4t
