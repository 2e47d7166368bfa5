/*
 * Turns one decoded instruction into a line of text. format_ir writes the address, instruction set
 * letter, mnemonic, condition and flag suffix, then either the raw encoding of an undefined
 * instruction or the operands. append_operands picks the layout by op and hands the compound ones
 * to the op2, memory, block and MSR helpers. They all append to one shared string, so the order of
 * the calls is the order of the text.
 */
#include "armv4t/ir_format.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>

namespace armv4t {
namespace {

// printf-style append; every piece of the line is short.
[[gnu::format(printf, 2, 3)]] void append(std::string& out, const char* format, ...) {
  std::array<char, 96> buffer{};
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would need, so the minimum caps a long piece at
  // the 95 characters the buffer really holds. A negative result, meaning a formatting error,
  // appends nothing.
  if (length > 0) out.append(buffer.data(), std::min<std::size_t>(length, buffer.size() - 1));
}

const char* shift_name(ShiftType type) {
  switch (type) {
    case ShiftType::LSL: return "lsl";
    case ShiftType::LSR: return "lsr";
    case ShiftType::ASR: return "asr";
    case ShiftType::ROR: return "ror";
    case ShiftType::RRX: return "rrx";
  }
  return "?";
}

void append_op2(std::string& out, const Op2& op2) {
  if (!op2.is_reg) {
    append(out, "#0x%x", op2.imm);
    return;
  }
  append(out, "r%u", op2.rm);
  // LSL by an immediate 0 changes nothing, so the register stands bare. The shift_by_reg test
  // matters: there shift_amount is a register number, and 0 means r0.
  if (op2.shift_type == ShiftType::LSL && !op2.shift_by_reg && op2.shift_amount == 0) return;
  append(out, ",%s", shift_name(op2.shift_type));
  // RRX shifts by exactly one bit through the carry, so it has no amount to show.
  if (op2.shift_type == ShiftType::RRX) return;
  if (op2.shift_by_reg) {
    append(out, " r%u", op2.shift_amount);
  } else {
    append(out, " #%u", op2.shift_amount);  // as encoded: LSR #32 reads #0
  }
}

// The place of the closing bracket tells the indexing mode. Base r1 with offset 4 reads
// "r0,[r1,#0x4]" when pre-indexed and "r0,[r1],#0x4" when post-indexed.
void append_memory(std::string& out, const Instr& instr) {
  const MemOperand& mem = instr.mem;
  append(out, "r%u,[r%u", instr.rd, mem.base);
  if (!mem.pre_index) out += ']';
  if (mem.reg_offset) {
    append(out, ",%sr%u", mem.add ? "+" : "-", mem.offset_rm);
  } else if (mem.offset_imm != 0) {
    append(out, ",#%s0x%x", mem.add ? "" : "-", mem.offset_imm);
  }
  if (mem.pre_index) {
    out += ']';
    if (mem.writeback) out += '!';
  }
}

void append_block(std::string& out, const BlockTransfer& block) {
  append(out, "r%u%s%s,{", block.base, block.writeback ? "!" : "", block.user_bank ? "^" : "");
  bool first = true;
  // Bit n of the list stands for register n, so the registers come out in ascending order: 0x4003
  // gives {r0,r1,r14}, and an empty list gives {}.
  for (unsigned reg = 0; reg < 16; ++reg) {
    if ((block.reg_list >> reg & 1u) == 0) continue;
    append(out, first ? "r%u" : ",r%u", reg);
    first = false;
  }
  out += '}';
}

void append_msr(std::string& out, const Instr& instr) {
  static constexpr std::array<char, 4> kFieldLetters = {'c', 'x', 's', 'f'};
  std::string fields;
  // Bit i of psr_fields selects letter i, so 0b1001 prints as "cf".
  for (std::size_t i = 0; i < kFieldLetters.size(); ++i) {
    if ((instr.psr_fields >> i & 1u) != 0) fields += kFieldLetters[i];
  }
  append(out, "%s_%s,", instr.use_spsr ? "spsr" : "cpsr", fields.c_str());
  if (instr.op2.is_reg) {
    append(out, "r%u", instr.op2.rm);
  } else {
    append(out, "#0x%x", instr.op2.imm);
  }
}

void append_operands(std::string& out, const Instr& instr) {
  switch (instr.op) {
    case IrOp::AND: case IrOp::EOR: case IrOp::SUB: case IrOp::RSB: case IrOp::ADD:
    case IrOp::ADC: case IrOp::SBC: case IrOp::RSC: case IrOp::ORR: case IrOp::BIC:
      // The trailing comma belongs to the operand that append_op2 adds next.
      append(out, "r%u,r%u,", instr.rd, instr.rn);
      append_op2(out, instr.op2);
      return;
    case IrOp::TST: case IrOp::TEQ: case IrOp::CMP: case IrOp::CMN:
      append(out, "r%u,", instr.rn);
      append_op2(out, instr.op2);
      return;
    case IrOp::MOV: case IrOp::MVN:
      append(out, "r%u,", instr.rd);
      append_op2(out, instr.op2);
      return;
    case IrOp::B: case IrOp::BL: case IrOp::BL_HI: case IrOp::BL_LO:
      append(out, "0x%08x", instr.target);
      return;
    case IrOp::BX: case IrOp::BLX:
      append(out, "r%u", instr.rm);
      return;
    case IrOp::LDR: case IrOp::STR: case IrOp::LDRB: case IrOp::STRB:
    case IrOp::LDRH: case IrOp::STRH: case IrOp::LDRSB: case IrOp::LDRSH:
      append_memory(out, instr);
      return;
    case IrOp::LDM: case IrOp::STM:
      append_block(out, instr.block);
      return;
    case IrOp::MUL:
      append(out, "r%u,r%u,r%u", instr.rd, instr.rm, instr.rs);
      return;
    case IrOp::MLA:
      // rn holds the accumulator and is printed last, after the two factors.
      append(out, "r%u,r%u,r%u,r%u", instr.rd, instr.rm, instr.rs, instr.rn);
      return;
    case IrOp::SWI:
      append(out, "#0x%x", instr.swi_imm);
      return;
    case IrOp::MRS:
      append(out, "r%u,%s", instr.rd, instr.use_spsr ? "spsr" : "cpsr");
      return;
    case IrOp::MSR:
      append_msr(out, instr);
      return;
    default:  // UND without the flag, swaps, long multiplies, values above MSR
      append(out, "raw=0x%08x", instr.raw);
      return;
  }
}

}  // namespace

std::string format_ir(const Instr& instr) {
  std::string out;
  out.reserve(48);
  append(out, "%08x %s %s%s%s ", instr.address, instr.is_thumb ? "T" : "A", ir_op_name(instr.op),
         cond_text(instr.cond), instr.set_flags ? "s" : "");
  // Tested before the op is looked at, so a record with this flag shows its raw encoding whatever
  // op it carries.
  if (instr.undefined) {
    append(out, "raw=0x%08x", instr.raw);
  } else {
    append_operands(out, instr);
  }
  return out;
}

}  // namespace armv4t
