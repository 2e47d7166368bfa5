// Internal helpers of the finder: instruction fetch (through the code copies, or along a
// function's own source) and the instruction shapes the finder looks for.
#pragma once

#include <bit>
#include <cstdint>

#include "armv4t/arm_decode.h"
#include "armv4t/arm_ir.h"
#include "armv4t/thumb_decode.h"
#include "runtime/finder/function_finder.h"

namespace gbavantro::finder_detail {

inline constexpr std::uint8_t kRegSp = 13;
inline constexpr std::uint8_t kRegLr = 14;
inline constexpr std::uint8_t kRegPc = 15;
inline constexpr std::uint8_t kRegCount = 16;
inline constexpr std::uint32_t kWordAlignMask = 3;

// The instruction at a guest address, read through the code copies (callers test readability).
inline armv4t::Instr finder_decode(const FunctionFinder& finder, std::uint32_t addr, CpuMode mode) {
  if (mode == CpuMode::THUMB) {
    return armv4t::ThumbDecoder::decode(finder.read_u16(addr), addr);
  }
  return armv4t::ArmDecoder::decode(finder.read_u32(addr), addr);
}

inline bool is_single_transfer(armv4t::IrOp op) {
  return op >= armv4t::IrOp::LDR && op <= armv4t::IrOp::LDRSH;
}

// A register operand used as it is: no shift, and not shifted by a register.
inline bool plain_register(const armv4t::Op2& op2) {
  return op2.is_reg && !op2.shift_by_reg && op2.shift_amount == 0;
}

// The signed immediate offset a single transfer applies before its access (0 post-indexed).
inline std::int32_t signed_offset(const armv4t::MemOperand& mem) {
  if (!mem.pre_index) {
    return 0;
  }
  const auto imm = static_cast<std::int32_t>(mem.offset_imm);
  return mem.add ? imm : -imm;
}

// The word an unaligned LDR returns: the aligned word rotated by the byte offset.
inline std::uint32_t rotated_word(const FunctionFinder& finder, std::uint32_t address) {
  return std::rotr(finder.read_u32(address & ~kWordAlignMask),
                   static_cast<int>(8 * (address & kWordAlignMask)));
}

// STMDB sp!, {...}: the full-descending push of a function prologue.
inline bool is_stmdb_sp_writeback(const armv4t::Instr& in) {
  return in.op == armv4t::IrOp::STM && !in.block.load && in.block.writeback &&
         in.block.base == kRegSp && in.block.pre_index && !in.block.add;
}

// STMDB sp!, {..., lr}: the push that saves the return address.
inline bool is_push_with_lr(const armv4t::Instr& in) {
  return is_stmdb_sp_writeback(in) && (in.block.reg_list & (1u << kRegLr)) != 0;
}

// The raw instruction at guest address pc of the function being swept, read at image position
// pc - start + source (no code-copy lookup: the sweep follows its own source). False when the
// position wraps past 2^32 or fewer than `size` bytes remain in the image there.
inline bool sweep_fetch(const FunctionFinder& finder, const Function& fn, std::uint32_t pc,
                        std::uint32_t size, std::uint32_t* value) {
  const std::uint64_t pos = static_cast<std::uint64_t>(fn.source) +
                            static_cast<std::uint32_t>(pc - fn.start);
  if (pos >= (std::uint64_t{1} << 32) || pos < finder.base) {
    return false;
  }
  const std::uint64_t offset = pos - finder.base;
  if (offset >= finder.image_size || finder.image_size - offset < size) {
    return false;
  }
  std::uint32_t v = 0;
  for (std::uint32_t i = 0; i < size; ++i) {
    v |= static_cast<std::uint32_t>(finder.image[offset + i]) << (8 * i);
  }
  *value = v;
  return true;
}

// Destination of a Thumb BL pair whose first half is `hi`: the second half must follow in the
// image and decode as bl.lo. Bit 0 (the Thumb return marker) is cleared.
inline bool thumb_bl_pair_target(const FunctionFinder& finder, const Function& fn,
                                 const armv4t::Instr& hi, std::uint32_t* target) {
  std::uint32_t half = 0;
  const std::uint32_t lo_pc = hi.address + kFinderThumbInstrSize;
  if (!sweep_fetch(finder, fn, lo_pc, kFinderThumbInstrSize, &half)) {
    return false;
  }
  const armv4t::Instr lo = armv4t::ThumbDecoder::decode(static_cast<std::uint16_t>(half), lo_pc);
  if (lo.op != armv4t::IrOp::BL_LO) {
    return false;
  }
  *target = (hi.target + lo.swi_imm) & ~1u;
  return true;
}

}  // namespace gbavantro::finder_detail
