/*
 * Sorts a 32-bit ARM word into an instruction class by testing its fixed bits, then fills an Instr
 * from the register, flag and offset fields of that class. decode runs the tests in an order that
 * matters, because the encodings nest: multiplies, swaps, halfword transfers and status transfers
 * all lie inside the data-processing space. The class decoders start from common, which zeroes the
 * record, and mostly trust that the word belongs to them; the halfword decoder still falls back to
 * decode_undefined. Branch flags are set here too, so that consumers can see control flow without
 * reading the raw word again.
 */
#include "armv4t/arm_decode.h"

#include <array>

namespace armv4t {
namespace {

// count must stay below 32, since a 32-bit shift by 32 is undefined in C++; the widest field read
// here is 24 bits.
constexpr std::uint32_t bits(std::uint32_t word, int low, int count) {
  return (word >> low) & ((1u << count) - 1u);
}
constexpr bool bit(std::uint32_t word, int n) { return ((word >> n) & 1u) != 0; }
constexpr std::uint8_t reg(std::uint32_t word, int low) {
  return static_cast<std::uint8_t>(bits(word, low, 4));
}

constexpr std::uint8_t kPc = 15;
constexpr std::uint8_t kLr = 14;

// BX Rm: cond 0001 0010 1111 1111 1111 0001 Rm.
constexpr std::uint32_t kBxMask = 0x0FFFFFF0u;
constexpr std::uint32_t kBxPattern = 0x012FFF10u;
// Register operand written as ROR #0, which the encoding spends on RRX.
constexpr std::uint32_t kShiftFieldMask = 0xFE0u;
constexpr std::uint32_t kRorZeroPattern = 0x60u;
// Bits 4-7 of multiplies, swaps and halfword transfers.
constexpr std::uint32_t kMulSwapNibble = 0x9u;

// Data-processing operations in ARM opcode order (bits 21-24).
constexpr std::array<IrOp, 16> dp_ops = {IrOp::AND, IrOp::EOR, IrOp::SUB, IrOp::RSB, IrOp::ADD, IrOp::ADC,
                                         IrOp::SBC, IrOp::RSC, IrOp::TST, IrOp::TEQ, IrOp::CMP, IrOp::CMN,
                                         IrOp::ORR, IrOp::MOV, IrOp::BIC, IrOp::MVN};
// Makes a one-word set of operations. It holds only for operation values below 32; the
// data-processing ones run from 1 to 16.
constexpr std::uint32_t op_bit(IrOp op) { return 1u << static_cast<std::uint16_t>(op); }
// The data-processing operations that leave Rd alone.
constexpr std::uint32_t kDpTestOps = op_bit(IrOp::TST) | op_bit(IrOp::TEQ) | op_bit(IrOp::CMP) | op_bit(IrOp::CMN);

// Values of bits 5-6 in a halfword transfer: the low bit means halfword, the high bit signed, so a
// signed byte is 2 and a signed halfword 3.
constexpr std::uint8_t kSignedHalfSh = 3, kSignedByteSh = 2, kHalfSh = 1;

// Value-initialises the record, so fields that a class decoder leaves alone read as zero. The
// condition is copied as encoded, NV included.
Instr common(std::uint32_t word, std::uint32_t address) {
  Instr r{};
  r.address = address;
  r.raw = word;
  r.cond = static_cast<Cond>(bits(word, 28, 4));
  r.is_thumb = false;
  return r;
}

// Rotated 8-bit immediate of data processing and MSR.
Op2 rotated_immediate(std::uint32_t word) {
  Op2 o{};
  const std::uint32_t value = bits(word, 0, 8);
  const std::uint32_t rotate = bits(word, 8, 4) * 2;
  // Zero needs its own path: the formula below would shift left by 32, which is undefined, and an
  // unrotated immediate leaves the C flag alone.
  if (rotate == 0) {
    o.imm = value;
    o.imm_carry = kImmCarryUnchanged;
  } else {
    // The 4-bit field counts steps of two. With low bits 0x4FF the value is 0xFF and the rotation
    // 8, giving 0xFF000000 and a carry of 1.
    o.imm = (value >> rotate) | (value << (32 - rotate));
    o.imm_carry = static_cast<std::int32_t>(o.imm >> 31);
  }
  return o;
}

bool is_ror_zero(std::uint32_t word) { return (word & kShiftFieldMask) == kRorZeroPattern; }

}  // namespace

Op2 ArmDecoder::decode_op2(std::uint32_t word) {
  if (bit(word, 25)) return rotated_immediate(word);
  Op2 o{};
  o.is_reg = true;
  o.rm = reg(word, 0);
  // The two bits can only give LSL, LSR, ASR or ROR; RRX has no code of its own and is put in
  // below.
  o.shift_type = static_cast<ShiftType>(bits(word, 5, 2));
  if (bit(word, 4)) {
    o.shift_by_reg = true;
    // This is a register number, not a distance; shift_by_reg tells the reader which one it holds.
    o.shift_amount = reg(word, 8);
  } else if (is_ror_zero(word)) {
    o.shift_type = ShiftType::RRX;
    o.shift_amount = 0;
  } else {
    // The amount is kept as encoded. LSR and ASR with 0 mean a shift by 32 in the architecture, so
    // whoever evaluates the operand has to apply that.
    o.shift_amount = static_cast<std::uint8_t>(bits(word, 7, 5));
  }
  return o;
}

Instr ArmDecoder::decode(std::uint32_t word, std::uint32_t address) {
  // BX first: its pattern sits inside the data-processing space (a TEQ without S).
  if ((word & kBxMask) == kBxPattern) return decode_branch_exchange(word, address);
  const std::uint32_t b25_27 = bits(word, 25, 3);
  if (b25_27 == 0b101) return decode_branch(word, address);
  // Tests four bits rather than three, because 1110 in bits 24-27 is coprocessor space and must
  // fall through to the undefined record at the end.
  if (bits(word, 24, 4) == 0b1111) return decode_software_interrupt(word, address);
  if (b25_27 == 0b100) return decode_block_data_transfer(word, address);
  const std::uint32_t b26_27 = bits(word, 26, 2);
  if (b26_27 == 0b01) {
    // A register offset with bit 4 set is the architecture's undefined-instruction space.
    if (bit(word, 25) && bit(word, 4)) return decode_undefined(word, address);
    return decode_single_data_transfer(word, address);
  }
  if (b26_27 == 0b00) {
    // A data-processing word with a register-specified shift has bit 4 set and bit 7 clear, so
    // with bit 25 clear, having both set marks these other classes. The nibble 1001 has zero in
    // bits 5-6, which separates multiplies and swaps from the real halfword forms.
    if (!bit(word, 25) && bits(word, 4, 4) == kMulSwapNibble) {
      const std::uint32_t group = bits(word, 23, 5);
      if (group == 0) return decode_multiply(word, address);
      if (group == 1) return decode_multiply_long(word, address);
      if (group == 2 && bits(word, 20, 2) == 0) return decode_swap(word, address);
      // Bits 5-6 are zero here, so the halfword decoder matches no operation and returns an
      // undefined record.
      return decode_halfword_transfer(word, address);
    }
    if (!bit(word, 25) && bit(word, 7) && bit(word, 4)) return decode_halfword_transfer(word, address);
    // TST, TEQ, CMP and CMN without S are the status-register transfers.
    if (!bit(word, 20) && bit(word, 24) && !bit(word, 23)) return decode_psr_transfer(word, address);
    return decode_data_processing(word, address);
  }
  // Coprocessor space: the GBA has no coprocessor.
  return decode_undefined(word, address);
}

Instr ArmDecoder::decode_data_processing(std::uint32_t word, std::uint32_t address) {
  Instr r = common(word, address);
  r.op = dp_ops[bits(word, 21, 4)];
  r.set_flags = bit(word, 20);
  r.rd = reg(word, 12);
  r.rn = reg(word, 16);
  r.op2 = decode_op2(word);
  // Writing R15 is a jump to a computed address. The four test operations are left out because
  // they write no result, so a CMP with 15 in its Rd field is no branch.
  if (r.rd == kPc && (op_bit(r.op) & kDpTestOps) == 0) {
    r.is_branch = true;
    r.is_indirect = true;
    r.pc_dest = true;
  }
  return r;
}

Instr ArmDecoder::decode_psr_transfer(std::uint32_t word, std::uint32_t address) {
  Instr r = common(word, address);
  r.use_spsr = bit(word, 22);
  // Bit 21 gives the direction: clear reads a status register into Rd, set writes one from operand
  // 2.
  if (!bit(word, 21)) {
    r.op = IrOp::MRS;
    r.rd = reg(word, 12);
    return r;
  }
  r.op = IrOp::MSR;
  r.psr_fields = static_cast<std::uint8_t>(bits(word, 16, 4));
  if (bit(word, 25)) {
    r.op2 = rotated_immediate(word);
  } else {
    // The register form has no shift, so the zeroed shift fields stand as LSL by 0.
    r.op2.is_reg = true;
    r.op2.rm = reg(word, 0);
  }
  return r;
}

Instr ArmDecoder::decode_multiply(std::uint32_t word, std::uint32_t address) {
  Instr r = common(word, address);
  r.op = bit(word, 21) ? IrOp::MLA : IrOp::MUL;
  r.set_flags = bit(word, 20);
  // Multiplies place Rd in bits 16-19 and Rn in bits 12-15, the reverse of data processing. Rn is
  // the value MLA adds; it is filled for MUL as well.
  r.rd = reg(word, 16);
  r.rn = reg(word, 12);
  r.rs = reg(word, 8);
  r.rm = reg(word, 0);
  return r;
}

Instr ArmDecoder::decode_multiply_long(std::uint32_t word, std::uint32_t address) {
  Instr r = common(word, address);
  // Relies on UMULL, UMLAL, SMULL and SMLAL being consecutive in IrOp. Bit 22 selects signed and
  // bit 21 accumulate, so binary 10 gives 37 + 2 = 39, SMULL. Reordering the enum would break
  // this.
  r.op = static_cast<IrOp>(static_cast<std::uint16_t>(IrOp::UMULL) + bits(word, 21, 2));
  r.set_flags = bit(word, 20);
  r.rd = reg(word, 16);  // RdHi
  r.rn = reg(word, 12);  // RdLo
  r.rs = reg(word, 8);
  r.rm = reg(word, 0);
  return r;
}

Instr ArmDecoder::decode_swap(std::uint32_t word, std::uint32_t address) {
  Instr r = common(word, address);
  r.op = bit(word, 22) ? IrOp::SWPB : IrOp::SWP;
  r.rd = reg(word, 12);
  r.rn = reg(word, 16);
  r.rm = reg(word, 0);
  return r;
}

Instr ArmDecoder::decode_single_data_transfer(std::uint32_t word, std::uint32_t address) {
  Instr r = common(word, address);
  const bool load = bit(word, 20);
  const bool byte = bit(word, 22);
  r.op = load ? (byte ? IrOp::LDRB : IrOp::LDR) : (byte ? IrOp::STRB : IrOp::STR);
  r.rd = reg(word, 12);
  r.mem.base = reg(word, 16);
  r.mem.pre_index = bit(word, 24);
  r.mem.add = bit(word, 23);
  // Post-indexed addressing updates the base whatever bit 21 says; pre-indexed addressing does so
  // only when that bit is set.
  r.mem.writeback = !r.mem.pre_index || bit(word, 21);
  r.mem.byte = byte;
  // Bit 25 has the opposite sense to data processing: here set means a register offset and clear a
  // 12-bit immediate.
  r.mem.reg_offset = bit(word, 25);
  if (r.mem.reg_offset) {
    r.mem.offset_rm = reg(word, 0);
    r.mem.offset_shift_type = static_cast<ShiftType>(bits(word, 5, 2));
    r.mem.offset_shift_amount = static_cast<std::uint8_t>(bits(word, 7, 5));
    // Only the type changes, since the amount already read is zero in this encoding.
    if (is_ror_zero(word)) r.mem.offset_shift_type = ShiftType::RRX;
  } else {
    r.mem.offset_imm = bits(word, 0, 12);
  }
  if (load && r.rd == kPc) {
    r.is_branch = true;
    r.is_indirect = true;
    r.pc_dest = true;
  }
  return r;
}

Instr ArmDecoder::decode_halfword_transfer(std::uint32_t word, std::uint32_t address) {
  const bool load = bit(word, 20);
  const auto sh = static_cast<std::uint8_t>(bits(word, 5, 2));
  IrOp op = IrOp::UND;
  if (!load && sh == kHalfSh) op = IrOp::STRH;
  if (load && sh == kHalfSh) op = IrOp::LDRH;
  if (load && sh == kSignedByteSh) op = IrOp::LDRSB;
  if (load && sh == kSignedHalfSh) op = IrOp::LDRSH;
  // Covers zero in bits 5-6 and the signed codes with the load bit clear, so the record is built
  // only for a known operation.
  if (op == IrOp::UND) return decode_undefined(word, address);

  Instr r = common(word, address);
  r.op = op;
  r.rd = reg(word, 12);
  r.mem.base = reg(word, 16);
  r.mem.pre_index = bit(word, 24);
  r.mem.add = bit(word, 23);
  r.mem.writeback = !r.mem.pre_index || bit(word, 21);
  if (bit(word, 22)) {
    // The 8-bit offset is split around bits 4-7: 0xA in bits 8-11 and 0x4 in bits 0-3 join to
    // 0xA4.
    r.mem.offset_imm = (bits(word, 8, 4) << 4) | bits(word, 0, 4);
  } else {
    r.mem.reg_offset = true;
    r.mem.offset_rm = reg(word, 0);
  }
  return r;
}

Instr ArmDecoder::decode_block_data_transfer(std::uint32_t word, std::uint32_t address) {
  Instr r = common(word, address);
  const bool load = bit(word, 20);
  r.op = load ? IrOp::LDM : IrOp::STM;
  r.block.base = reg(word, 16);
  r.block.pre_index = bit(word, 24);
  r.block.add = bit(word, 23);
  r.block.user_bank = bit(word, 22);
  r.block.writeback = bit(word, 21);
  r.block.load = load;
  r.block.reg_list = static_cast<std::uint16_t>(bits(word, 0, 16));
  // R15 in the list, or an empty list (which transfers R15 alone), makes the load a return.
  if (load && static_cast<std::int16_t>(r.block.reg_list) <= 0) {
    r.is_branch = true;
    r.is_return = true;
    r.is_indirect = true;
    r.pc_dest = true;
  }
  return r;
}

// The target is known at decode time, so is_indirect stays false. The 8 added is the ARM
// pipeline's lead of R15 over the instruction. An offset field of 0xFFFFFE extends to -2, or -8
// bytes, so the word branches to itself; the unsigned sum wraps at the ends of the address space.
Instr ArmDecoder::decode_branch(std::uint32_t word, std::uint32_t address) {
  Instr r = common(word, address);
  const bool link = bit(word, 24);
  r.op = link ? IrOp::BL : IrOp::B;
  r.link = link;
  r.is_call = link;
  r.is_branch = true;
  // Sign-extend the 24-bit word offset: shift it to the top, then back down arithmetically.
  const auto offset = static_cast<std::int32_t>(bits(word, 0, 24) << 8) >> 8;
  r.target = address + 8 + static_cast<std::uint32_t>(offset) * 4;
  return r;
}

Instr ArmDecoder::decode_branch_exchange(std::uint32_t word, std::uint32_t address) {
  Instr r = common(word, address);
  r.op = IrOp::BX;
  r.rm = reg(word, 0);
  r.exchange = true;
  r.is_branch = true;
  r.is_indirect = true;
  // Only BX LR counts as a return; through another register it is a plain indirect branch. target
  // stays zero in both cases.
  r.is_return = r.rm == kLr;
  return r;
}

Instr ArmDecoder::decode_software_interrupt(std::uint32_t word, std::uint32_t address) {
  Instr r = common(word, address);
  r.op = IrOp::SWI;
  r.swi_imm = bits(word, 0, 24);
  return r;
}

// Keeps the address, raw word and condition, so the record can still be located and shown.
Instr ArmDecoder::decode_undefined(std::uint32_t word, std::uint32_t address) {
  Instr r = common(word, address);
  r.op = IrOp::UND;
  r.undefined = true;
  return r;
}

}  // namespace armv4t
