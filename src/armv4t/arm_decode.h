// ARM (32-bit) instruction decoder of the ARMv4T set an ARM7TDMI executes. Stateless and
// total: every word decodes to some record, anything outside the set to an undefined record.
#pragma once

#include <cstdint>

#include "armv4t/arm_ir.h"

namespace armv4t {

class ArmDecoder {
 public:
  // Classifies the word and fills the record: the entry point every caller uses.
  static Instr decode(std::uint32_t word, std::uint32_t address);

  // One class each; each fills the whole record by itself.
  static Instr decode_data_processing(std::uint32_t word, std::uint32_t address);
  static Instr decode_psr_transfer(std::uint32_t word, std::uint32_t address);
  static Instr decode_multiply(std::uint32_t word, std::uint32_t address);
  static Instr decode_multiply_long(std::uint32_t word, std::uint32_t address);
  static Instr decode_swap(std::uint32_t word, std::uint32_t address);
  static Instr decode_single_data_transfer(std::uint32_t word, std::uint32_t address);
  static Instr decode_halfword_transfer(std::uint32_t word, std::uint32_t address);
  static Instr decode_block_data_transfer(std::uint32_t word, std::uint32_t address);
  static Instr decode_branch(std::uint32_t word, std::uint32_t address);
  static Instr decode_branch_exchange(std::uint32_t word, std::uint32_t address);
  static Instr decode_software_interrupt(std::uint32_t word, std::uint32_t address);
  static Instr decode_undefined(std::uint32_t word, std::uint32_t address);

  // Operand 2 of a data-processing word (bit 25 selects immediate or register).
  static Op2 decode_op2(std::uint32_t word);
};

}  // namespace armv4t
