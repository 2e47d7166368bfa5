// Thumb decoder: each format's record, control flags and corners. The whole halfword space is
// checked against an independent disassembler in objdump_agreement_test.cpp.
#include <gtest/gtest.h>

#include "armv4t/thumb_decode.h"

namespace armv4t {
namespace {

// Thumb reads PC as the instruction's address plus 4, so direct branch targets below are kAddr + 4
// + offset.
constexpr std::uint32_t kAddr = 0x08000100;

TEST(ThumbDecode, BranchesAndReturns) {
  const Instr bx = ThumbDecoder::decode(0x4770, kAddr);
  EXPECT_EQ(bx.op, IrOp::BX);
  EXPECT_EQ(bx.rm, 14);
  EXPECT_TRUE(bx.is_return && bx.is_indirect && bx.exchange && bx.is_branch);
  EXPECT_FALSE(bx.pc_dest);
  const Instr bx_h1 = ThumbDecoder::decode(0x47F0, kAddr);  // bit 7 set: still BX on this core
  EXPECT_EQ(bx_h1.op, IrOp::BX);
  EXPECT_EQ(bx_h1.rm, 14);

  // mov pc, lr. It jumps through lr yet is not marked as a return, unlike bx lr above and the pop
  // into pc below.
  const Instr mov_pc = ThumbDecoder::decode(0x46F7, kAddr);
  EXPECT_EQ(mov_pc.op, IrOp::MOV);
  EXPECT_EQ(mov_pc.rd, 15);
  EXPECT_TRUE(mov_pc.op2.is_reg);
  EXPECT_EQ(mov_pc.op2.rm, 14);
  EXPECT_FALSE(mov_pc.set_flags);
  EXPECT_TRUE(mov_pc.is_branch && mov_pc.is_indirect && mov_pc.pc_dest);
  EXPECT_FALSE(mov_pc.is_return);
  // CMP writes no register, so naming r15 here makes no branch. The record repeats the first
  // operand in rd and rn.
  const Instr cmp_pc = ThumbDecoder::decode(0x4587, kAddr);  // cmp pc, r0
  EXPECT_EQ(cmp_pc.op, IrOp::CMP);
  EXPECT_EQ(cmp_pc.rd, 15);
  EXPECT_EQ(cmp_pc.rn, 15);
  EXPECT_TRUE(cmp_pc.set_flags);
  EXPECT_FALSE(cmp_pc.is_branch || cmp_pc.pc_dest);

  // pop {r4, pc}: the low byte gives 0x10 and bit 8 adds pc as 0x8000. Loads go upward from sp,
  // hence add without pre_index.
  const Instr pop = ThumbDecoder::decode(0xBD10, kAddr);
  EXPECT_EQ(pop.op, IrOp::LDM);
  EXPECT_EQ(pop.block.reg_list, 0x8010);
  EXPECT_EQ(pop.block.base, 13);
  EXPECT_TRUE(pop.block.writeback && pop.block.add && pop.block.load);
  EXPECT_FALSE(pop.block.pre_index);
  EXPECT_TRUE(pop.is_return && pop.pc_dest && pop.is_indirect && pop.is_branch);
  const Instr push = ThumbDecoder::decode(0xB510, kAddr);
  EXPECT_EQ(push.op, IrOp::STM);
  EXPECT_EQ(push.block.reg_list, 0x4010);
  EXPECT_TRUE(push.block.pre_index && push.block.writeback);
  EXPECT_FALSE(push.block.add || push.block.load || push.is_branch);

  // Each half of a BL is decoded alone. The prefix's target is the partial value meant for lr:
  // address + 4 plus the signed high offset shifted left by 12.
  const Instr hi = ThumbDecoder::decode(0xF000, 0x08000000);
  EXPECT_EQ(hi.op, IrOp::BL_HI);
  EXPECT_EQ(hi.target, 0x08000004u);
  EXPECT_TRUE(hi.link && hi.is_call && hi.is_branch);
  const Instr lo = ThumbDecoder::decode(0xF800, 0x08000002);
  EXPECT_EQ(lo.op, IrOp::BL_LO);
  // The destination depends on the lr left by the prefix, so target stays 0 and swi_imm carries
  // the low offset in bytes.
  EXPECT_EQ(lo.swi_imm, 0u);
  EXPECT_EQ(lo.target, 0u);
  EXPECT_TRUE(lo.link && lo.is_call && lo.is_branch);
  // Field 0x7FF is -1, so 0x08001000 + 4 - 0x1000 = 0x08000004.
  EXPECT_EQ(ThumbDecoder::decode(0xF7FF, 0x08001000).target, 0x08000004u);  // -4096
  EXPECT_EQ(ThumbDecoder::decode(0xFFFF, kAddr).swi_imm, 0xFFEu);

  // Offset byte 0xFE is -2 halfwords, so kAddr + 4 - 4 lands on the instruction itself.
  const Instr self = ThumbDecoder::decode(0xDEFE, kAddr);  // condition 14: a plain branch
  EXPECT_EQ(self.op, IrOp::B);
  EXPECT_EQ(self.cond, Cond::AL);
  EXPECT_EQ(self.target, kAddr);
  const Instr beq = ThumbDecoder::decode(0xD005, kAddr);
  EXPECT_EQ(beq.cond, Cond::EQ);
  EXPECT_EQ(beq.target, kAddr + 4 + 10);
  EXPECT_EQ(ThumbDecoder::decode(0xE7FE, kAddr).target, kAddr);  // b .
  EXPECT_EQ(ThumbDecoder::decode(0xE400, kAddr).target, kAddr + 4 - 0x800);
  // Condition field 15 selects SWI in the conditional branch encoding, so cond must read AL.
  const Instr swi = ThumbDecoder::decode(0xDF05, kAddr);
  EXPECT_EQ(swi.op, IrOp::SWI);
  EXPECT_EQ(swi.swi_imm, 5u);
  EXPECT_EQ(swi.cond, Cond::AL);
}

TEST(ThumbDecode, AluForms) {
  const Instr neg = ThumbDecoder::decode(0x4240, kAddr);  // neg r0, r0
  EXPECT_EQ(neg.op, IrOp::RSB);
  EXPECT_EQ(neg.rd, 0);
  EXPECT_EQ(neg.rn, 0);
  EXPECT_FALSE(neg.op2.is_reg);
  EXPECT_EQ(neg.op2.imm, 0u);
  EXPECT_EQ(neg.op2.imm_carry, kImmCarryUnchanged);
  // Shifts by register become MOV with a shifted operand. With shift_by_reg set, shift_amount
  // holds a register number, here r1, not a count.
  const Instr asr = ThumbDecoder::decode(0x4108, kAddr);  // asr r0, r1
  EXPECT_EQ(asr.op, IrOp::MOV);
  EXPECT_EQ(asr.op2.rm, 0);
  EXPECT_EQ(asr.op2.shift_type, ShiftType::ASR);
  EXPECT_TRUE(asr.op2.shift_by_reg);
  EXPECT_EQ(asr.op2.shift_amount, 1);
  const struct {
    std::uint16_t half;
    ShiftType type;
  } shifts[] = {{0x4088, ShiftType::LSL}, {0x40C8, ShiftType::LSR}, {0x41C8, ShiftType::ROR}};
  for (const auto& s : shifts) {
    const Instr r = ThumbDecoder::decode(s.half, kAddr);
    EXPECT_EQ(r.op, IrOp::MOV) << std::hex << s.half;
    EXPECT_EQ(r.op2.shift_type, s.type) << std::hex << s.half;
    EXPECT_TRUE(r.op2.shift_by_reg);
  }
  const Instr mul = ThumbDecoder::decode(0x4348, kAddr);  // mul r0, r1
  EXPECT_EQ(mul.op, IrOp::MUL);
  EXPECT_EQ(mul.rd, 0);
  EXPECT_EQ(mul.rs, 1);
  EXPECT_EQ(mul.rm, 0);
  EXPECT_TRUE(mul.set_flags);
  const Instr adc = ThumbDecoder::decode(0x4148, kAddr);  // adc r0, r1
  EXPECT_EQ(adc.op, IrOp::ADC);
  EXPECT_FALSE(adc.op2.shift_by_reg);
  EXPECT_EQ(adc.op2.rm, 1);

  const Instr adr = ThumbDecoder::decode(0xA001, kAddr);  // add r0, pc, #4
  EXPECT_EQ(adr.op, IrOp::ADD);
  EXPECT_EQ(adr.rn, 15);
  EXPECT_EQ(adr.op2.imm, 4u);
  EXPECT_FALSE(adr.set_flags);
  EXPECT_EQ(ThumbDecoder::decode(0xA801, kAddr).rn, 13);
  // It stays an ADD although it only copies r1: ADD also sets C and V, which a plain MOV would
  // leave alone.
  const Instr add0 = ThumbDecoder::decode(0x1C08, kAddr);  // add r0, r1, #0
  EXPECT_EQ(add0.op, IrOp::ADD);
  EXPECT_EQ(add0.rn, 1);
  EXPECT_FALSE(add0.op2.is_reg);
  EXPECT_EQ(add0.op2.imm, 0u);
  EXPECT_TRUE(add0.set_flags);
  const Instr sub_sp = ThumbDecoder::decode(0xB0FF, kAddr);  // sub sp, #508
  EXPECT_EQ(sub_sp.op, IrOp::SUB);
  EXPECT_EQ(sub_sp.rd, 13);
  EXPECT_EQ(sub_sp.op2.imm, 508u);
  EXPECT_FALSE(sub_sp.set_flags);
  // An encoded amount of 0 means 32 for LSR. The record keeps the raw 0, so whoever consumes it
  // must apply that meaning.
  const Instr lsr32 = ThumbDecoder::decode(0x0808, kAddr);  // lsr r0, r1, #32
  EXPECT_EQ(lsr32.op2.shift_type, ShiftType::LSR);
  EXPECT_EQ(lsr32.op2.shift_amount, 0);
  EXPECT_EQ(ThumbDecoder::decode(0x2CFF, kAddr).op, IrOp::CMP);  // cmp r4, #255
  // 0x1800 belongs to the add/subtract format, which shares its top three bits with the shifts.
  // Passed straight to the shift decoder, it must come back undefined.
  EXPECT_TRUE(ThumbDecoder::fmt1_shift_imm(0x1800, kAddr).undefined);
  const Instr hi_add = ThumbDecoder::decode(0x4487, kAddr);  // add pc, r0
  EXPECT_TRUE(hi_add.pc_dest && hi_add.is_branch && hi_add.is_indirect);
  EXPECT_FALSE(hi_add.is_return);
}

TEST(ThumbDecode, LoadsAndStores) {
  const Instr pc_rel = ThumbDecoder::decode(0x4801, kAddr);  // ldr r0, [pc, #4]
  EXPECT_EQ(pc_rel.op, IrOp::LDR);
  EXPECT_EQ(pc_rel.mem.base, 15);
  EXPECT_EQ(pc_rel.mem.offset_imm, 4u);
  EXPECT_TRUE(pc_rel.mem.pre_index && pc_rel.mem.add);
  EXPECT_FALSE(pc_rel.mem.writeback);
  const struct {
    std::uint16_t half;
    IrOp op;
    // True only in the register-offset STRB and LDRB rows; the immediate byte forms and LDRSB
    // expect false, so op is what tells the access width.
    bool byte;
    bool reg;
    // Each immediate row encodes a field of 1, scaled by access size: 4 for words, 2 for
    // halfwords, 1 for bytes. Register-offset rows leave it 0.
    std::uint32_t offset;
  } cases[] = {
      {0x5088, IrOp::STR, false, true, 0},    {0x5488, IrOp::STRB, true, true, 0},
      {0x5888, IrOp::LDR, false, true, 0},    {0x5C88, IrOp::LDRB, true, true, 0},
      {0x5288, IrOp::STRH, false, true, 0},   {0x5688, IrOp::LDRSB, false, true, 0},
      {0x5A88, IrOp::LDRH, false, true, 0},   {0x5E88, IrOp::LDRSH, false, true, 0},
      {0x6848, IrOp::LDR, false, false, 4},   {0x7848, IrOp::LDRB, false, false, 1},
      {0x6048, IrOp::STR, false, false, 4},   {0x7048, IrOp::STRB, false, false, 1},
      {0x8848, IrOp::LDRH, false, false, 2},  {0x8048, IrOp::STRH, false, false, 2},
      {0x9801, IrOp::LDR, false, false, 4},   {0x9001, IrOp::STR, false, false, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.half);
    const Instr r = ThumbDecoder::decode(c.half, kAddr);
    EXPECT_EQ(r.op, c.op);
    EXPECT_EQ(r.mem.byte, c.byte);
    EXPECT_EQ(r.mem.reg_offset, c.reg);
    EXPECT_EQ(r.mem.offset_imm, c.offset);
    EXPECT_TRUE(r.mem.pre_index && r.mem.add);
    EXPECT_FALSE(r.mem.writeback);
  }
  // The base is also in the list. The decoder still reports writeback, so the clash between loaded
  // and written-back r1 is not settled in the record.
  const Instr ldmia = ThumbDecoder::decode(0xC906, kAddr);  // ldmia r1!, {r1, r2}
  EXPECT_EQ(ldmia.op, IrOp::LDM);
  EXPECT_EQ(ldmia.block.base, 1);
  EXPECT_EQ(ldmia.block.reg_list, 0x6);
  EXPECT_TRUE(ldmia.block.writeback && ldmia.block.add);
  EXPECT_FALSE(ldmia.is_branch);
}

TEST(ThumbDecode, UndefinedHalfwords) {
  // Undefined halfwords still give a filled record: raw keeps the encoding, and cond is AL, so the
  // record is unconditional.
  for (const std::uint16_t half : {0xE800, 0xEFFF, 0xB100, 0xB200, 0xB600, 0xBE00, 0xBF00}) {
    const Instr r = ThumbDecoder::decode(half, kAddr);
    EXPECT_TRUE(r.undefined) << std::hex << half;
    EXPECT_EQ(r.op, IrOp::UND);
    EXPECT_EQ(r.raw, half);
    EXPECT_TRUE(r.is_thumb);
    EXPECT_EQ(r.cond, Cond::AL);
  }
}

}  // namespace
}  // namespace armv4t
