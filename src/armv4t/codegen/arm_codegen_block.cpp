// Bodies of LDM and STM (and the Thumb PUSH, POP, LDMIA and STMIA they carry): the register list
// unrolled at generation time into one bus access per register, in ascending register order,
// from an address computed once from the base.
#include <bit>
#include <string>

#include "armv4t/codegen/arm_codegen.h"
#include "armv4t/codegen/arm_codegen_internal.h"

namespace armv4t {
namespace {

using codegen::dec;
using codegen::hex;
using codegen::kPc;
using codegen::kRegisterBytes;
using codegen::reg;
using codegen::var;

// An ARMv4 empty list transfers R15 alone but moves the base as if all sixteen registers went.
// Written as the short constants 0x40 (16 words) and 0x3C (15 words, decrement-after's lowest).
constexpr const char* kEmptySpanText = "0x40u";
constexpr const char* kEmptySpanLessOneText = "0x3Cu";

// The return address of an exception return by LDM ^: bit 0 always goes, and bit 1 too when the
// restored state is ARM (ARM code is word aligned). The SPSR is read before the return moves it.
std::string exception_return_test(const std::string& cyc, const std::string& pc) {
  return std::string("if (") + codegen::kPrivilegedTest + ") { runtime_tick(" + cyc + "); runtime_exception_return(" + pc +
         " & ((runtime_mrs_spsr() & CPSR_T_BIT) ? ~1u : ~3u)); return; }\n";
}

struct BlockVars {
  std::string b, a, fb, pc, cyc;
};

BlockVars block_vars(std::uint32_t address) {
  return {var("_b", address), var("_a", address), var("_fb", address), var("_pc", address),
          ArmCodegen::cyc_var_for(address)};
}

std::string trace_store(const Instr& instr, const std::string& a, const std::string& value) {
  return "if (runtime_trace_enabled()) runtime_trace_event(RUNTIME_TRACE_MEM_WRITE, " + hex(instr.address) + ", " + a +
         " & ~3u, " + value + ", 4u);\n";
}

void emit_empty_list(std::ostream& out, const Instr& instr, const std::string& in) {
  const BlockTransfer& block = instr.block;
  const BlockVars v = block_vars(instr.address);
  out << in << "uint32_t " << v.b << " = " << reg(block.base) << ";\n";
  if (block.add) {
    out << in << "uint32_t " << v.a << " = " << v.b << (block.pre_index ? " + 4u" : "") << ";\n";
    out << in << "uint32_t " << v.fb << " = " << v.b << " + " << kEmptySpanText << ";\n";
  } else {
    out << in << "uint32_t " << v.a << " = " << v.b << " - " << (block.pre_index ? kEmptySpanText : kEmptySpanLessOneText)
        << ";\n";
    out << in << "uint32_t " << v.fb << " = " << v.b << " - " << kEmptySpanText << ";\n";
  }
  out << in << v.cyc << " += runtime_mem_cycles(" << v.a << " & ~3u, 4u, 0u);\n";
  if (!block.load) {
    const std::string pc_value = hex(codegen::stored_pc_value(instr));
    out << in << trace_store(instr, v.a, pc_value);
    out << in << "bus_write_u32(" << v.a << " & ~3u, " << pc_value << ");\n";
    if (block.writeback) out << in << reg(block.base) << " = " << v.fb << ";\n";
    return;
  }
  out << in << "uint32_t " << v.pc << " = bus_read_u32(" << v.a << " & ~3u);\n";
  // Written back in the mode that ran the instruction, before an exception return moves banks.
  if (block.writeback) out << in << reg(block.base) << " = " << v.fb << ";\n";
  if (block.user_bank) out << in << exception_return_test(v.cyc, v.pc);
  out << in << "g_cpu.R[15] = " << v.pc << codegen::loaded_pc_mask(instr) << ";\n";
  out << in << "runtime_tick(" << v.cyc << ");\n";
  out << in << "runtime_dispatch(g_cpu.R[15]);\n";
  out << in << "return;\n";
}

}  // namespace

void ArmCodegen::emit_block_transfer(std::ostream& out, const Instr& instr, const std::string& in) {
  const BlockTransfer& block = instr.block;
  const std::uint32_t list = block.reg_list;
  if (list == 0) {
    emit_empty_list(out, instr, in);
    return;
  }
  const BlockVars v = block_vars(instr.address);
  const auto count = static_cast<std::uint32_t>(std::popcount(list));
  const bool has_pc = ((list >> kPc) & 1u) != 0;
  const bool base_in_list = ((list >> block.base) & 1u) != 0;
  // The base goes out as its final value only when a lower register went out before it.
  const bool base_not_first = (list & ((1u << block.base) - 1u)) != 0;
  const bool write_back = block.writeback && !(block.load && base_in_list);
  const std::string write_back_line = in + reg(block.base) + " = " + v.fb + ";\n";

  out << in << "uint32_t " << v.b << " = " << reg(block.base) << ";\n";
  if (block.add) {
    out << in << "uint32_t " << v.a << " = " << v.b << (block.pre_index ? " + 4u" : "") << ";\n";
  } else {
    // The block lies below the base; the transfer still runs upwards from its lowest word.
    const std::uint32_t below = kRegisterBytes * (block.pre_index ? count : count - 1);
    out << in << "uint32_t " << v.a << " = " << v.b << " - " << dec(below) << "u;\n";
  }
  out << in << "uint32_t " << v.fb << " = " << v.b << (block.add ? " + " : " - ") << dec(kRegisterBytes * count)
      << "u;\n";

  bool first = true;
  for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(codegen::kRegisterCount); ++j) {
    if (((list >> j) & 1u) == 0) continue;
    out << in << v.cyc << " += runtime_mem_cycles(" << v.a << " & ~3u, 4u, " << (first ? "0u" : "1u") << ");\n";
    first = false;
    if (block.load) {
      if (j == kPc) {
        out << in << "uint32_t " << v.pc << " = bus_read_u32(" << v.a << " & ~3u);\n";
        if (block.user_bank) {
          if (write_back) out << write_back_line;
          out << in << exception_return_test(v.cyc, v.pc);
        }
        out << in << "g_cpu.R[15] = " << v.pc << codegen::loaded_pc_mask(instr) << ";\n";
      } else if (block.user_bank && !has_pc) {
        out << in << "runtime_write_user_reg(" << dec(j) << "u, bus_read_u32(" << v.a << " & ~3u));\n";
      } else {
        out << in << reg(j) << " = bus_read_u32(" << v.a << " & ~3u);\n";
      }
    } else {
      std::string value;
      if (j == kPc) {
        value = hex(codegen::stored_pc_value(instr));
      } else if (block.writeback && j == block.base && base_not_first) {
        value = v.fb;
      } else if (block.user_bank) {
        value = "runtime_read_user_reg(" + dec(j) + "u)";
      } else {
        value = reg(j);
      }
      out << in << trace_store(instr, v.a, value);
      out << in << "bus_write_u32(" << v.a << " & ~3u, " << value << ");\n";
    }
    out << in << v.a << " += 4u;\n";
  }

  if (write_back && !(block.load && block.user_bank && has_pc)) out << write_back_line;
  if (!(block.load && has_pc)) return;
  out << in << "runtime_tick(" << v.cyc << ");\n";
  if (block.base == codegen::kSp) out << in << "if (runtime_call_should_return(g_cpu.R[15])) return;\n";
  out << in << "runtime_dispatch(g_cpu.R[15]);\n";
  out << in << "return;\n";
}

}  // namespace armv4t
