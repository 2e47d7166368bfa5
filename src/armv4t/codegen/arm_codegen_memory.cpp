// Bodies of the single-register loads and stores and of the swaps. Every access goes through the
// bus functions, every store is announced to the runtime trace first, and single transfers add
// their wait states to the instruction's cycle variable.
#include <string>

#include "armv4t/codegen/arm_codegen.h"
#include "armv4t/codegen/arm_codegen_internal.h"

namespace armv4t {
namespace {

using codegen::dec;
using codegen::hex;
using codegen::kPc;
using codegen::reg;
using codegen::var;

constexpr std::uint32_t kWordBits = 32;

std::uint32_t access_size(IrOp op) {
  switch (op) {
    case IrOp::LDR: case IrOp::STR: return 4;
    case IrOp::LDRH: case IrOp::STRH: case IrOp::LDRSH: return 2;
    default: return 1;
  }
}

bool is_load(IrOp op) {
  return op == IrOp::LDR || op == IrOp::LDRB || op == IrOp::LDRH || op == IrOp::LDRSB || op == IrOp::LDRSH;
}

// The offset register's immediate shift; its carry-out goes nowhere in an address.
std::string offset_shift(const MemOperand& mem, const std::string& off, const std::string& rm) {
  const std::uint32_t n = mem.offset_shift_amount;
  switch (mem.offset_shift_type) {
    case ShiftType::LSL:
      return n != 0 ? off + " = " + rm + " << " + dec(n) + ";\n" : off + " = " + rm + ";\n";
    case ShiftType::LSR:
      return n != 0 ? off + " = " + rm + " >> " + dec(n) + ";\n" : off + " = 0u;\n";
    case ShiftType::ASR:
      if (n != 0) return off + " = (uint32_t)((int32_t)" + rm + " >> " + dec(n) + ");\n";
      return off + " = (" + rm + " & 0x80000000u) ? 0xFFFFFFFFu : 0u;\n";
    case ShiftType::ROR:
      if (n != 0) return off + " = (" + rm + " >> " + dec(n) + ") | (" + rm + " << " + dec(kWordBits - n) + ");\n";
      break;  // ROR #0 is RRX
    case ShiftType::RRX:
      break;
  }
  return off + " = (" + rm + " >> 1) | (cpsr_c() << 31);\n";
}

std::string read_line(IrOp op, const std::string& ea, const std::string& v) {
  switch (op) {
    case IrOp::LDR:
      // An unaligned word load reads the aligned word and rotates the addressed byte to bit 0.
      return "{ uint32_t _w = bus_read_u32(" + ea + " & ~3u); uint32_t _rot = (" + ea + " & 3u) * 8u; " + v +
             " = (_rot == 0u) ? _w : ((_w >> _rot) | (_w << (32u - _rot))); }\n";
    case IrOp::LDRB:
      return v + " = bus_read_u8(" + ea + ");\n";
    case IrOp::LDRH:
      // An odd address reads the aligned halfword rotated right by 8 in 32 bits.
      return "{ uint32_t _h = bus_read_u16(" + ea + " & ~1u); if (" + ea + " & 1u) " + v +
             " = ((_h >> 8) | (_h << 24)); else " + v + " = _h; }\n";
    default:  // LDRSB
      return v + " = (uint32_t)(int32_t)(int8_t)bus_read_u8(" + ea + ");\n";
  }
}

void emit_load(std::ostream& out, const Instr& instr, const std::string& in, const std::string& ea,
               const std::string& post) {
  const MemOperand& mem = instr.mem;
  const std::string v = var("_v", instr.address);
  out << in << "uint32_t " << v << ";\n";
  if (instr.op == IrOp::LDRSH) {
    // At an odd address the ARM7TDMI loads and sign-extends the addressed byte.
    out << in << "if (" << ea << " & 1u) " << v << " = (uint32_t)(int32_t)(int8_t)bus_read_u8(" << ea << ");\n";
    out << in << "else " << v << " = (uint32_t)(int32_t)(int16_t)bus_read_u16(" << ea << ");\n";
  } else {
    out << in << read_line(instr.op, ea, v);
  }
  if (mem.writeback || !mem.pre_index) {
    // The loaded value wins over the write-back when Rd is the base.
    out << in << "if (" << dec(mem.base) << "u != " << dec(instr.rd) << "u) " << reg(mem.base) << " = "
        << (mem.pre_index ? ea : post) << ";\n";
  }
  if (instr.rd != kPc) {
    out << in << reg(instr.rd) << " = " << v << ";\n";
    return;
  }
  // A load into R15 never changes the instruction set and is never taken as a return.
  const char* mask = codegen::loaded_pc_mask(instr);
  out << in << "g_cpu.R[15] = " << v << mask << ";\n";
  out << in << "runtime_tick(" << ArmCodegen::cyc_var_for(instr.address) << ");\n";
  out << in << "runtime_dispatch(" << v << mask << ");\n";
  out << in << "return;\n";
}

void emit_store(std::ostream& out, const Instr& instr, const std::string& in, const std::string& ea,
                const std::string& post) {
  const MemOperand& mem = instr.mem;
  const std::string a = hex(instr.address);
  const std::string s = instr.rd == kPc ? hex(instr.address + codegen::kArmPcAheadLate) : reg(instr.rd);
  const std::string trace = "if (runtime_trace_enabled()) runtime_trace_event(RUNTIME_TRACE_MEM_WRITE, " + a + ", ";
  if (instr.op == IrOp::STRB) {
    out << in << trace << ea << ", (uint32_t)(" << s << " & 0xFFu), 1u);\n";
    out << in << "bus_write_u8(" << ea << ", (uint8_t)(" << s << " & 0xFFu));\n";
  } else if (instr.op == IrOp::STRH) {
    out << in << trace << ea << " & ~1u, (uint32_t)(" << s << " & 0xFFFFu), 2u);\n";
    out << in << "bus_write_u16(" << ea << " & ~1u, (uint16_t)(" << s << " & 0xFFFFu));\n";
  } else {
    out << in << trace << ea << " & ~3u, " << s << ", 4u);\n";
    out << in << "bus_write_u32(" << ea << " & ~3u, " << s << ");\n";
  }
  if (mem.writeback || !mem.pre_index) out << in << reg(mem.base) << " = " << (mem.pre_index ? ea : post) << ";\n";
}

}  // namespace

bool ArmCodegen::emit_memory(std::ostream& out, const Instr& instr, const std::string& in) {
  const auto value = static_cast<std::uint16_t>(instr.op);
  if (value < static_cast<std::uint16_t>(IrOp::LDR) || value > static_cast<std::uint16_t>(IrOp::LDRSH)) return false;
  const MemOperand& mem = instr.mem;
  const std::uint32_t a = instr.address;
  const std::string base = var("_base", a);
  const std::string off = var("_off", a);
  const std::string ea = var("_ea", a);
  const std::string post = var("_post", a);

  // The Thumb PC-relative load reads from the word-aligned PC.
  const char* base_suffix = instr.is_thumb && mem.base == kPc ? " & ~3u" : "";
  out << in << "uint32_t " << base << " = " << read_reg_expr(mem.base, instr) << base_suffix << ";\n";
  out << in << "uint32_t " << off << ";\n";
  if (mem.reg_offset) {
    const std::string morm = var("_morm", a);
    out << in << "uint32_t " << morm << " = " << read_reg_expr(mem.offset_rm, instr) << ";\n";
    out << in << offset_shift(mem, off, morm);
  } else {
    out << in << off << " = " << hex(mem.offset_imm) << ";\n";
  }
  const char* sign = mem.add ? " + " : " - ";
  out << in << "uint32_t " << ea << " = " << (mem.pre_index ? base + sign + off : base) << ";\n";
  out << in << "uint32_t " << post << " = " << base << sign << off << ";\n";
  out << in << cyc_var_for(a) << " += runtime_mem_cycles(" << ea << ", " << dec(access_size(instr.op)) << "u, 0u);\n";
  if (is_load(instr.op)) {
    emit_load(out, instr, in, ea, post);
  } else {
    emit_store(out, instr, in, ea, post);
  }
  return true;
}

namespace codegen {

// The old value is read before Rm is written and Rd is written last, so SWP R0, R0, [R1] stores
// the old R0 and loads the old memory word.
void emit_swap(std::ostream& out, const Instr& instr, const std::string& in) {
  const std::string a = var("_a", instr.address);
  const std::string o = var("_o", instr.address);
  const std::string trace =
      "if (runtime_trace_enabled()) runtime_trace_event(RUNTIME_TRACE_MEM_WRITE, " + hex(instr.address) + ", ";
  out << in << "uint32_t " << a << " = " << reg(instr.rn) << ";\n";
  if (instr.op == IrOp::SWP) {
    out << in << "uint32_t " << o << " = bus_read_u32(" << a << " & ~3u);\n";
    out << in << "{ uint32_t _rot = (" << a << " & 3u) * 8u; if (_rot) " << o << " = (" << o << " >> _rot) | (" << o
        << " << (32u - _rot)); }\n";
    out << in << trace << a << " & ~3u, " << reg(instr.rm) << ", 4u);\n";
    out << in << "bus_write_u32(" << a << " & ~3u, " << reg(instr.rm) << ");\n";
  } else {
    out << in << "uint8_t " << o << " = bus_read_u8(" << a << ");\n";
    out << in << trace << a << ", (uint32_t)(" << reg(instr.rm) << " & 0xFFu), 1u);\n";
    out << in << "bus_write_u8(" << a << ", (uint8_t)(" << reg(instr.rm) << " & 0xFFu));\n";
  }
  out << in << reg(instr.rd) << " = " << o << ";\n";
}

}  // namespace codegen
}  // namespace armv4t
