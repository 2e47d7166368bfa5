/*
 * Decodes a Thumb halfword in two stages: decode narrows the format down from the top three bits,
 * then a format method fills in the record. The format methods start from common, or from
 * load_store for single transfers, and set only the fields their format needs on top of that.
 * Nothing is remembered between calls, so the two halves of a BL are decoded independently and
 * joining them is left to the consumer.
 */
#include "armv4t/thumb_decode.h"

#include <array>

namespace armv4t {
namespace {

// The count must stay below 32, since a shift by the full width is undefined; the largest field
// taken here is 11 bits.
constexpr std::uint32_t bits(std::uint32_t half, int low, int count) {
  return (half >> low) & ((1u << count) - 1u);
}
constexpr bool bit(std::uint32_t half, int n) { return ((half >> n) & 1u) != 0; }
constexpr std::uint8_t low_reg(std::uint32_t half, int low) {
  return static_cast<std::uint8_t>(bits(half, low, 3));
}
// Moves the field's top bit up to bit 31, then relies on the signed right shift to copy it back
// down. With width 8, 0xFE becomes 0xFE000000 and then -2.
constexpr std::int32_t sign_extend(std::uint32_t value, int width) {
  const int unused = 32 - width;
  return static_cast<std::int32_t>(value << unused) >> unused;
}

constexpr std::uint8_t kSp = 13;
constexpr std::uint8_t kLr = 14;
constexpr std::uint8_t kPc = 15;
// In a register list, bit n stands for register n.
constexpr std::uint16_t kListPc = 1u << kPc;
constexpr std::uint16_t kListLr = 1u << kLr;
// The pipeline makes the PC read as the halfword's address + 4.
constexpr std::uint32_t kPcAhead = 4;
// The first BL half carries the offset from bit 12 upwards; the second half supplies the bits
// below.
constexpr std::uint32_t kBlHiShift = 12;

// Format 13 and 14 selectors inside the 101 group.
constexpr std::uint16_t kPushPopMask = 0x1600, kPushPopPattern = 0x1400;
// The push/pop mask leaves out bits 11 and 8, which fmt14 reads as direction and extra register:
// 0xB500 & 0x1600 is 0x1400. This mask covers bits 8 to 12 and leaves bit 7 to fmt13 as the sign.
constexpr std::uint16_t kAddSpMask = 0x1F00, kAddSpPattern = 0x1000;

// Format 3 operations by bits 11-12.
constexpr std::array<IrOp, 4> kFmt3Ops = {IrOp::MOV, IrOp::CMP, IrOp::ADD, IrOp::SUB};
// Format 4 operations by bits 6-9. The shifts (lsl lsr asr ror) are register-shifted MOVs, NEG
// is RSB from zero.
constexpr std::array<IrOp, 16> kFmt4Ops = {
    IrOp::AND, IrOp::EOR, IrOp::MOV /* lsl */, IrOp::MOV /* lsr */,
    IrOp::MOV /* asr */, IrOp::ADC, IrOp::SBC, IrOp::MOV /* ror */,
    IrOp::TST, IrOp::RSB /* neg */, IrOp::CMP, IrOp::CMN,
    IrOp::ORR, IrOp::MUL, IrOp::BIC, IrOp::MVN};
// Positions in kFmt4Ops; they have to move together with that table.
constexpr std::uint32_t kFmt4Lsl = 2, kFmt4Lsr = 3, kFmt4Ror = 7, kFmt4Neg = 9, kFmt4Mul = 13;
// Shift type of format 4's LSR, ASR, (adc, sbc,) ROR, indexed from LSR.
constexpr std::array<ShiftType, 5> kFmt4Shift = {ShiftType::LSR, ShiftType::ASR, ShiftType::LSL, ShiftType::LSL,
                                                 ShiftType::ROR};

Instr common(std::uint16_t half, std::uint32_t address) {
  Instr r{};
  r.address = address;
  r.is_thumb = true;
  r.raw = half;
  // Thumb instructions run unconditionally except for the format 16 branch, which overwrites this.
  r.cond = Cond::AL;
  return r;
}

Op2 imm_operand(std::uint32_t value) {
  Op2 o{};
  o.imm = value;
  // A Thumb immediate is not rotated, so it yields no shifter carry, and a flag-setting MOV must
  // leave C alone.
  o.imm_carry = kImmCarryUnchanged;
  return o;
}

// The shift fields keep their defaults here; fmt1 and fmt4 fill them in afterwards when the
// register is shifted.
Op2 reg_operand(std::uint8_t rm) {
  Op2 o{};
  o.is_reg = true;
  o.rm = rm;
  return o;
}

// Prepares an access at base plus offset. Writeback is not set, and the caller still has to add
// the offset, either an immediate or a register.
Instr load_store(std::uint16_t half, std::uint32_t address, IrOp op, std::uint8_t rd,
                 std::uint8_t base) {
  Instr r = common(half, address);
  r.op = op;
  r.rd = rd;
  r.mem.base = base;
  r.mem.pre_index = true;
  r.mem.add = true;
  return r;
}

// For ADD and MOV into R15, where the target is known only at run time. Unlike a POP into the PC,
// these are not marked as returns.
void mark_indirect_pc_write(Instr& r) {
  r.is_branch = true;
  r.is_indirect = true;
  r.pc_dest = true;
}

}  // namespace

Instr ThumbDecoder::decode(std::uint16_t half, std::uint32_t address) {
  switch (bits(half, 13, 3)) {
    case 0b000:
      return bits(half, 11, 2) == 0b11 ? fmt2_add_sub(half, address) : fmt1_shift_imm(half, address);
    case 0b001:
      return fmt3_alu_imm(half, address);
    case 0b010:
      // Bits 10 to 12 split this group: 000 is the register ALU form, 001 the high-register form,
      // and 01x the PC-relative load. Whatever remains has bit 12 set and is a register-offset
      // transfer, where bit 9 tells the two formats apart.
      if (bits(half, 10, 3) == 0b000) return fmt4_alu_reg(half, address);
      if (bits(half, 10, 3) == 0b001) return fmt5_hi_reg(half, address);
      if (bits(half, 11, 2) == 0b01) return fmt6_pc_rel_load(half, address);
      return bit(half, 9) ? fmt8_ldst_sext_reg(half, address) : fmt7_ldst_reg(half, address);
    case 0b011:
      return fmt9_ldst_imm(half, address);
    case 0b100:
      return bit(half, 12) ? fmt11_sp_rel(half, address) : fmt10_ldst_halfword_imm(half, address);
    case 0b101:
      if (!bit(half, 12)) return fmt12_load_address(half, address);
      if ((half & kPushPopMask) == kPushPopPattern) return fmt14_pushpop(half, address);
      if ((half & kAddSpMask) == kAddSpPattern) return fmt13_add_sub_sp(half, address);
      return undefined(half, address);
    case 0b110:
      if (!bit(half, 12)) return fmt15_multi_ldst(half, address);
      // A condition field of 1111 is the encoding of SWI, so it has to be caught before the
      // conditional branch.
      if (bits(half, 8, 4) == 0b1111) return fmt17_swi(half, address);
      return fmt16_cond_branch(half, address);
    default:  // 0b111
      switch (bits(half, 11, 2)) {
        case 0b00: return fmt18_uncond_branch(half, address);
        case 0b01: return undefined(half, address);  // the ARMv5 BLX suffix
        default: return fmt19_long_branch(half, address);
      }
  }
}

Instr ThumbDecoder::fmt1_shift_imm(std::uint16_t half, std::uint32_t address) {
  // Shift type 3 is format 2's space; on its own this form has no meaning for it.
  if (bits(half, 11, 2) == 0b11) return undefined(half, address);
  Instr r = common(half, address);
  r.op = IrOp::MOV;
  r.set_flags = true;
  r.rd = low_reg(half, 0);
  r.op2 = reg_operand(low_reg(half, 3));
  // The cast relies on ShiftType numbering LSL, LSR and ASR as the encoding does, 0 to 2.
  r.op2.shift_type = static_cast<ShiftType>(bits(half, 11, 2));
  // Kept as encoded: for LSR and ASR a 0 stands for a shift by 32, which the consumer has to
  // apply.
  r.op2.shift_amount = static_cast<std::uint8_t>(bits(half, 6, 5));
  return r;
}

Instr ThumbDecoder::fmt2_add_sub(std::uint16_t half, std::uint32_t address) {
  Instr r = common(half, address);
  r.op = bit(half, 9) ? IrOp::SUB : IrOp::ADD;
  r.set_flags = true;
  r.rd = low_reg(half, 0);
  r.rn = low_reg(half, 3);
  // Bit 10 makes the three bits at 6 a value rather than a register: 0x1C48 is adds r0,r1,#1.
  r.op2 = bit(half, 10) ? imm_operand(bits(half, 6, 3)) : reg_operand(low_reg(half, 6));
  return r;
}

Instr ThumbDecoder::fmt3_alu_imm(std::uint16_t half, std::uint32_t address) {
  Instr r = common(half, address);
  r.op = kFmt3Ops[bits(half, 11, 2)];
  r.set_flags = true;
  // ADD and SUB use the register as both source and destination; MOV needs only rd and CMP only
  // rn.
  r.rd = r.rn = low_reg(half, 8);
  r.op2 = imm_operand(bits(half, 0, 8));
  return r;
}

Instr ThumbDecoder::fmt4_alu_reg(std::uint16_t half, std::uint32_t address) {
  Instr r = common(half, address);
  const std::uint32_t index = bits(half, 6, 4);
  const std::uint8_t rd = low_reg(half, 0);
  const std::uint8_t rs = low_reg(half, 3);
  r.op = kFmt4Ops[index];
  r.set_flags = true;
  r.rd = r.rn = rd;
  if (index == kFmt4Mul) {
    // Rd = Rd * Rs, with Rd in the multiplicand position.
    r.rs = rs;
    r.rm = rd;
  } else if (index == kFmt4Neg) {
    r.rn = rs;  // rsb Rd, Rs, #0
    r.op2 = imm_operand(0);
  } else if (index == kFmt4Lsl || (index >= kFmt4Lsr && index <= kFmt4Ror && r.op == IrOp::MOV)) {
    // The register shifted is the destination itself, and shift_amount carries the number of the
    // register holding the amount. Indices 3 to 7 also span ADC and SBC, which the test for MOV
    // keeps out of this branch.
    r.op2 = reg_operand(rd);
    r.op2.shift_by_reg = true;
    r.op2.shift_amount = rs;
    // Index 4, for example, reads entry 1 of kFmt4Shift, ASR. The two LSL entries in the middle
    // only fill the places of ADC and SBC.
    r.op2.shift_type = index == kFmt4Lsl ? ShiftType::LSL
                                         : kFmt4Shift[index - kFmt4Lsr];
  } else {
    r.op2 = reg_operand(rs);
  }
  return r;
}

Instr ThumbDecoder::fmt5_hi_reg(std::uint16_t half, std::uint32_t address) {
  Instr r = common(half, address);
  const auto hs = static_cast<std::uint8_t>(bits(half, 3, 4));
  // The destination's high bit sits apart, at bit 7. In 0x4687 it gives 8, the low bits give 7,
  // and the instruction is mov r15,r0.
  const auto hd = static_cast<std::uint8_t>(bits(half, 7, 1) << 3 | bits(half, 0, 3));
  switch (bits(half, 8, 2)) {
    // Unlike the low-register forms, ADD and MOV do not set the flags here; only CMP does.
    case 0b00: r.op = IrOp::ADD; break;
    case 0b01: r.op = IrOp::CMP; r.set_flags = true; break;
    case 0b10: r.op = IrOp::MOV; break;
    default:
      r.op = IrOp::BX;
      r.rm = hs;
      r.exchange = true;
      r.is_branch = true;
      r.is_indirect = true;
      // BX through LR is the usual way back from a call, so only that register marks a return.
      r.is_return = hs == kLr;
      return r;
  }
  r.rd = r.rn = hd;
  r.op2 = reg_operand(hs);
  // CMP writes nothing but flags, so naming R15 there does not make it a branch.
  if (hd == kPc && r.op != IrOp::CMP) mark_indirect_pc_write(r);
  return r;
}

Instr ThumbDecoder::fmt6_pc_rel_load(std::uint16_t half, std::uint32_t address) {
  Instr r = load_store(half, address, IrOp::LDR, low_reg(half, 8), kPc);
  // Only the offset is recorded. Thumb takes this address from the PC rounded down to a word, and
  // that rounding is not folded into the record.
  r.mem.offset_imm = bits(half, 0, 8) * 4;
  return r;
}

Instr ThumbDecoder::fmt7_ldst_reg(std::uint16_t half, std::uint32_t address) {
  const bool byte = bit(half, 10);
  // Relies on IrOp listing LDR, STR, LDRB, STRB in a row: a byte store adds 1 and 2 to LDR and
  // lands on STRB.
  const auto op = static_cast<std::uint16_t>(IrOp::LDR) + (bit(half, 11) ? 0 : 1) + (byte ? 2 : 0);
  Instr r = load_store(half, address, static_cast<IrOp>(op), low_reg(half, 0), low_reg(half, 3));
  r.mem.byte = byte;
  r.mem.reg_offset = true;
  r.mem.offset_rm = low_reg(half, 6);
  return r;
}

Instr ThumbDecoder::fmt8_ldst_sext_reg(std::uint16_t half, std::uint32_t address) {
  const bool s = bit(half, 10);
  const bool h = bit(half, 11);
  // Sign extension makes sense only for loads, so STRH is the one store among the four.
  const IrOp op = s ? (h ? IrOp::LDRSH : IrOp::LDRSB) : (h ? IrOp::LDRH : IrOp::STRH);
  Instr r = load_store(half, address, op, low_reg(half, 0), low_reg(half, 3));
  r.mem.reg_offset = true;
  r.mem.offset_rm = low_reg(half, 6);
  return r;
}

Instr ThumbDecoder::fmt9_ldst_imm(std::uint16_t half, std::uint32_t address) {
  const bool byte = bit(half, 12);
  const bool load = bit(half, 11);
  const IrOp op = load ? (byte ? IrOp::LDRB : IrOp::LDR) : (byte ? IrOp::STRB : IrOp::STR);
  Instr r = load_store(half, address, op, low_reg(half, 0), low_reg(half, 3));
  // Word offsets are stored divided by 4, so the five bits reach 124 bytes for words but 31 for
  // bytes.
  r.mem.offset_imm = bits(half, 6, 5) * (byte ? 1 : 4);
  return r;
}

Instr ThumbDecoder::fmt10_ldst_halfword_imm(std::uint16_t half, std::uint32_t address) {
  const IrOp op = bit(half, 11) ? IrOp::LDRH : IrOp::STRH;
  Instr r = load_store(half, address, op, low_reg(half, 0), low_reg(half, 3));
  r.mem.offset_imm = bits(half, 6, 5) * 2;
  return r;
}

Instr ThumbDecoder::fmt11_sp_rel(std::uint16_t half, std::uint32_t address) {
  const IrOp op = bit(half, 11) ? IrOp::LDR : IrOp::STR;
  Instr r = load_store(half, address, op, low_reg(half, 8), kSp);
  r.mem.offset_imm = bits(half, 0, 8) * 4;
  return r;
}

Instr ThumbDecoder::fmt12_load_address(std::uint16_t half, std::uint32_t address) {
  Instr r = common(half, address);
  r.op = IrOp::ADD;
  r.rd = low_reg(half, 8);
  // As in format 6, a PC base is meant rounded down to a word, which the record does not show.
  r.rn = bit(half, 11) ? kSp : kPc;
  r.op2 = imm_operand(bits(half, 0, 8) * 4);
  return r;
}

Instr ThumbDecoder::fmt13_add_sub_sp(std::uint16_t half, std::uint32_t address) {
  Instr r = common(half, address);
  r.op = bit(half, 7) ? IrOp::SUB : IrOp::ADD;
  r.rd = r.rn = kSp;
  // The size is an unsigned word count with the direction apart in bit 7: 0xB082 subtracts 8 from
  // SP.
  r.op2 = imm_operand(bits(half, 0, 7) * 4);
  return r;
}

Instr ThumbDecoder::fmt14_pushpop(std::uint16_t half, std::uint32_t address) {
  Instr r = common(half, address);
  const bool pop = bit(half, 11);
  const bool extra = bit(half, 8);
  auto list = static_cast<std::uint16_t>(bits(half, 0, 8));
  r.block.base = kSp;
  r.block.writeback = true;
  if (pop) {
    r.op = IrOp::LDM;
    r.block.add = true;
    r.block.load = true;
    if (extra) {
      // 0xBD10 ends up with list 0x8010, which is r4 and R15. Loading R15 makes the POP a branch,
      // and it is taken to be a function return.
      list |= kListPc;
      r.is_branch = true;
      r.is_return = true;
      r.is_indirect = true;
      r.pc_dest = true;
    }
  } else {
    r.op = IrOp::STM;
    r.block.pre_index = true;  // full descending: decrement before
    if (extra) list |= kListLr;
  }
  r.block.reg_list = list;
  return r;
}

Instr ThumbDecoder::fmt15_multi_ldst(std::uint16_t half, std::uint32_t address) {
  Instr r = common(half, address);
  const bool load = bit(half, 11);
  r.op = load ? IrOp::LDM : IrOp::STM;
  r.block.base = low_reg(half, 8);
  r.block.add = true;
  // Set even when the base is itself in the list, and an empty list passes through as 0; both
  // cases are left to whoever executes the record.
  r.block.writeback = true;
  r.block.load = load;
  r.block.reg_list = static_cast<std::uint16_t>(bits(half, 0, 8));
  return r;
}

Instr ThumbDecoder::fmt16_cond_branch(std::uint16_t half, std::uint32_t address) {
  Instr r = common(half, address);
  r.op = IrOp::B;
  r.cond = static_cast<Cond>(bits(half, 8, 4));
  r.is_branch = true;
  // The offset counts halfwords from the PC. 0xD0FE at 0x08000100 gives -2, so 0x08000100 + 4 - 4
  // branches to itself. The unsigned conversion lets negative offsets wrap correctly.
  r.target = address + kPcAhead + static_cast<std::uint32_t>(sign_extend(bits(half, 0, 8), 8)) * 2;
  return r;
}

Instr ThumbDecoder::fmt17_swi(std::uint16_t half, std::uint32_t address) {
  Instr r = common(half, address);
  r.op = IrOp::SWI;
  r.swi_imm = bits(half, 0, 8);
  return r;
}

Instr ThumbDecoder::fmt18_uncond_branch(std::uint16_t half, std::uint32_t address) {
  Instr r = common(half, address);
  r.op = IrOp::B;
  r.is_branch = true;
  r.target = address + kPcAhead + static_cast<std::uint32_t>(sign_extend(bits(half, 0, 11), 11)) * 2;
  return r;
}

Instr ThumbDecoder::fmt19_long_branch(std::uint16_t half, std::uint32_t address) {
  Instr r = common(half, address);
  r.link = true;
  r.is_branch = true;
  r.is_call = true;
  if (!bit(half, 11)) {
    r.op = IrOp::BL_HI;
    // Not the callee but the intermediate value this half leaves in LR. 0xF000 at 0x08000000 gives
    // 0x08000004.
    r.target = address + kPcAhead +
               (static_cast<std::uint32_t>(sign_extend(bits(half, 0, 11), 11)) << kBlHiShift);
  } else {
    r.op = IrOp::BL_LO;
    // The low part of the offset in bytes, carried in swi_imm; the callee is LR plus this value.
    // 0xF802 gives 4, so after the half above the call goes to 0x08000008.
    r.swi_imm = bits(half, 0, 11) * 2;
  }
  return r;
}

Instr ThumbDecoder::undefined(std::uint16_t half, std::uint32_t address) {
  Instr r = common(half, address);
  // The raw halfword set by common survives, and it is what format_ir prints for such a record.
  r.op = IrOp::UND;
  r.undefined = true;
  return r;
}

}  // namespace armv4t
