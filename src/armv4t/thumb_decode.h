// Thumb (16-bit) instruction decoder. Each of the nineteen formats becomes the ARM operation it
// stands for, with the ARM decoder's field meanings; the two-halfword BL becomes two records,
// bl.hi and bl.lo. Stateless and total: every halfword decodes to some record.
#pragma once

#include <cstdint>

#include "armv4t/arm_ir.h"

namespace armv4t {

class ThumbDecoder {
 public:
  // Selects the format and fills the record: the entry point every caller uses.
  static Instr decode(std::uint16_t half, std::uint32_t address);

  static Instr fmt1_shift_imm(std::uint16_t half, std::uint32_t address);
  static Instr fmt2_add_sub(std::uint16_t half, std::uint32_t address);
  static Instr fmt3_alu_imm(std::uint16_t half, std::uint32_t address);
  static Instr fmt4_alu_reg(std::uint16_t half, std::uint32_t address);
  static Instr fmt5_hi_reg(std::uint16_t half, std::uint32_t address);
  static Instr fmt6_pc_rel_load(std::uint16_t half, std::uint32_t address);
  static Instr fmt7_ldst_reg(std::uint16_t half, std::uint32_t address);
  static Instr fmt8_ldst_sext_reg(std::uint16_t half, std::uint32_t address);
  static Instr fmt9_ldst_imm(std::uint16_t half, std::uint32_t address);
  static Instr fmt10_ldst_halfword_imm(std::uint16_t half, std::uint32_t address);
  static Instr fmt11_sp_rel(std::uint16_t half, std::uint32_t address);
  static Instr fmt12_load_address(std::uint16_t half, std::uint32_t address);
  static Instr fmt13_add_sub_sp(std::uint16_t half, std::uint32_t address);
  static Instr fmt14_pushpop(std::uint16_t half, std::uint32_t address);
  static Instr fmt15_multi_ldst(std::uint16_t half, std::uint32_t address);
  static Instr fmt16_cond_branch(std::uint16_t half, std::uint32_t address);
  static Instr fmt17_swi(std::uint16_t half, std::uint32_t address);
  static Instr fmt18_uncond_branch(std::uint16_t half, std::uint32_t address);
  static Instr fmt19_long_branch(std::uint16_t half, std::uint32_t address);
  static Instr undefined(std::uint16_t half, std::uint32_t address);
};

}  // namespace armv4t
