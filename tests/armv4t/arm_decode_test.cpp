// ARM decoder: classification corners and the fields each class fills. Broad agreement with an
// independent disassembler is in objdump_agreement_test.cpp.
#include <gtest/gtest.h>

#include "armv4t/arm_decode.h"

namespace armv4t {
namespace {

constexpr std::uint32_t kAddr = 0x08000000;

struct Flags {
  bool branch, call, ret, indirect, pc_dest;
};

void expect_flags(const Instr& r, Flags f) {
  EXPECT_EQ(r.is_branch, f.branch);
  EXPECT_EQ(r.is_call, f.call);
  EXPECT_EQ(r.is_return, f.ret);
  EXPECT_EQ(r.is_indirect, f.indirect);
  EXPECT_EQ(r.pc_dest, f.pc_dest);
  EXPECT_EQ(r.link, f.call);
}

TEST(ArmDecode, ControlTransferFlags) {
  struct Case {
    std::uint32_t word;
    IrOp op;
    Flags flags;
  };
  const Case cases[] = {
      {0xE12FFF1E, IrOp::BX, {1, 0, 1, 1, 0}},   // bx lr
      {0xE12FFF10, IrOp::BX, {1, 0, 0, 1, 0}},   // bx r0
      {0xE1A0F00E, IrOp::MOV, {1, 0, 0, 1, 1}},  // mov pc, lr: indirect, not a return
      {0xE28FF004, IrOp::ADD, {1, 0, 0, 1, 1}},  // add pc, pc, #4
      {0xE15F0000, IrOp::CMP, {0, 0, 0, 0, 0}},  // cmp pc, r0
      {0xE13FF000, IrOp::TEQ, {0, 0, 0, 0, 0}},  // teq with Rd 15
      {0xE8BD8010, IrOp::LDM, {1, 0, 1, 1, 1}},  // ldmia sp!, {r4, pc}
      {0xE8BD0000, IrOp::LDM, {1, 0, 1, 1, 1}},  // empty list: transfers R15
      {0xE92D4010, IrOp::STM, {0, 0, 0, 0, 0}},  // stmdb sp!, {r4, lr}
      {0xE88D8000, IrOp::STM, {0, 0, 0, 0, 0}},  // stm with R15 in the list
      {0xE59FF000, IrOp::LDR, {1, 0, 0, 1, 1}},  // ldr pc, [pc]
      {0xE5DFF000, IrOp::LDRB, {1, 0, 0, 1, 1}}, // ldrb pc, [pc]
      {0xE1DFF0B0, IrOp::LDRH, {0, 0, 0, 0, 0}}, // ldrh pc: no flag
      {0xE58FF000, IrOp::STR, {0, 0, 0, 0, 0}},  // str pc
      {0xEAFFFFFE, IrOp::B, {1, 0, 0, 0, 0}},
      {0xEBFFFFFE, IrOp::BL, {1, 1, 0, 0, 0}},
      {0xEF000000, IrOp::SWI, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.word);
    const Instr r = ArmDecoder::decode(c.word, kAddr);
    EXPECT_EQ(r.op, c.op);
    expect_flags(r, c.flags);
  }
}

TEST(ArmDecode, CommonFieldsAndBranchTargets) {
  const Instr b = ArmDecoder::decode(0xEAFFFFFE, kAddr);
  EXPECT_EQ(b.target, kAddr);
  EXPECT_EQ(b.address, kAddr);
  EXPECT_EQ(b.raw, 0xEAFFFFFEu);
  EXPECT_EQ(b.cond, Cond::AL);
  EXPECT_FALSE(b.is_thumb);
  EXPECT_EQ(ArmDecoder::decode(0x0A000010, kAddr).target, kAddr + 8 + 0x40);
  EXPECT_EQ(ArmDecoder::decode(0x0A000010, kAddr).cond, Cond::EQ);
  EXPECT_EQ(ArmDecoder::decode(0xEA800000, 0x00000000).target, 0xFE000008u);  // wraps
  EXPECT_EQ(ArmDecoder::decode(0xF12FFF10, kAddr).cond, Cond::NV);            // bx keeps cond
}

TEST(ArmDecode, PsrTransferOnlyWithoutTheSBit) {
  const Instr movs = ArmDecoder::decode(0xE1B00000, kAddr);
  EXPECT_EQ(movs.op, IrOp::MOV);
  EXPECT_TRUE(movs.set_flags);
  const Instr mrs = ArmDecoder::decode(0xE10F0000, kAddr);
  EXPECT_EQ(mrs.op, IrOp::MRS);
  EXPECT_EQ(mrs.rd, 0);
  EXPECT_FALSE(mrs.use_spsr);
  EXPECT_TRUE(ArmDecoder::decode(0xE14F1000, kAddr).use_spsr);
  const Instr msr = ArmDecoder::decode(0xE129F000, kAddr);
  EXPECT_EQ(msr.op, IrOp::MSR);
  EXPECT_EQ(msr.psr_fields, 9);
  EXPECT_TRUE(msr.op2.is_reg);
  EXPECT_EQ(msr.op2.rm, 0);
  const Instr msr_imm = ArmDecoder::decode(0xE328F20F, kAddr);  // msr cpsr_f, #0xF0000000
  EXPECT_EQ(msr_imm.op, IrOp::MSR);
  EXPECT_FALSE(msr_imm.op2.is_reg);
  EXPECT_EQ(msr_imm.op2.imm, 0xF0000000u);
  EXPECT_EQ(msr_imm.op2.imm_carry, 1);
  EXPECT_EQ(msr_imm.psr_fields, 8);
}

TEST(ArmDecode, Operand2) {
  const Op2 rotated = ArmDecoder::decode_op2(0xE3A004FF);  // #0xFF000000
  EXPECT_EQ(rotated.imm, 0xFF000000u);
  EXPECT_EQ(rotated.imm_carry, 1);
  const Op2 plain = ArmDecoder::decode_op2(0xE3A000FF);
  EXPECT_EQ(plain.imm, 0xFFu);
  EXPECT_EQ(plain.imm_carry, kImmCarryUnchanged);
  EXPECT_EQ(ArmDecoder::decode_op2(0xE3A00C0F).imm_carry, 0);  // #0xF00: rotated, bit 31 clear
  const Op2 rrx = ArmDecoder::decode_op2(0xE1A00060);
  EXPECT_TRUE(rrx.is_reg);
  EXPECT_EQ(rrx.shift_type, ShiftType::RRX);
  EXPECT_EQ(rrx.shift_amount, 0);
  const Op2 lsr32 = ArmDecoder::decode_op2(0xE1A00020);  // lsr #32 as encoded
  EXPECT_EQ(lsr32.shift_type, ShiftType::LSR);
  EXPECT_EQ(lsr32.shift_amount, 0);
  const Op2 by_reg = ArmDecoder::decode_op2(0xE1A00231);  // r1, lsr r2
  EXPECT_TRUE(by_reg.shift_by_reg);
  EXPECT_EQ(by_reg.shift_amount, 2);
  EXPECT_EQ(by_reg.rm, 1);
  const Op2 ror_by_reg_zero = ArmDecoder::decode_op2(0xE1A00071);  // ror r0: not RRX
  EXPECT_EQ(ror_by_reg_zero.shift_type, ShiftType::ROR);
}

TEST(ArmDecode, UndefinedSpace) {
  const std::uint32_t words[] = {
      0xE7900010,  // register offset with bit 4 set
      0xE1A000D0,  // store with SH 2 (a later architecture's doubleword load)
      0xE10000F0,  // store with SH 3
      0xE1100090,  // bits 23-27 = 00010 with bit 20 set, SH 0
      0xEE010F10,  // coprocessor register transfer
      0xEC000000,  // coprocessor data transfer
      0xEE000000,  // coprocessor data operation
      0xE7F000F0,
  };
  for (const std::uint32_t word : words) {
    const Instr r = ArmDecoder::decode(word, kAddr);
    EXPECT_TRUE(r.undefined) << std::hex << word;
    EXPECT_EQ(r.op, IrOp::UND);
    EXPECT_EQ(r.raw, word);
    EXPECT_EQ(r.address, kAddr);
    EXPECT_EQ(r.cond, static_cast<Cond>(word >> 28));
  }
}

TEST(ArmDecode, MultipliesSwapsAndHalfwords) {
  const Instr swp = ArmDecoder::decode(0xE1020091, kAddr);  // swp r0, r1, [r2]
  EXPECT_EQ(swp.op, IrOp::SWP);
  EXPECT_EQ(swp.rd, 0);
  EXPECT_EQ(swp.rm, 1);
  EXPECT_EQ(swp.rn, 2);
  EXPECT_EQ(ArmDecoder::decode(0xE1420091, kAddr).op, IrOp::SWPB);
  EXPECT_EQ(ArmDecoder::decode(0xE1000090, kAddr).op, IrOp::SWP);

  const Instr umull = ArmDecoder::decode(0xE0821493, kAddr);  // umull r1, r2, r3, r4
  EXPECT_EQ(umull.op, IrOp::UMULL);
  EXPECT_EQ(umull.rn, 1);  // RdLo
  EXPECT_EQ(umull.rd, 2);  // RdHi
  EXPECT_EQ(umull.rm, 3);
  EXPECT_EQ(umull.rs, 4);
  EXPECT_EQ(ArmDecoder::decode(0xE0A21493, kAddr).op, IrOp::UMLAL);
  EXPECT_EQ(ArmDecoder::decode(0xE0C21493, kAddr).op, IrOp::SMULL);
  EXPECT_TRUE(ArmDecoder::decode(0xE0F21493, kAddr).set_flags);
  const Instr mla = ArmDecoder::decode(0xE0203291, kAddr);  // mla r0, r1, r2, r3
  EXPECT_EQ(mla.op, IrOp::MLA);
  EXPECT_EQ(mla.rd, 0);
  EXPECT_EQ(mla.rm, 1);
  EXPECT_EQ(mla.rs, 2);
  EXPECT_EQ(mla.rn, 3);

  const Instr ldrh = ArmDecoder::decode(0xE1D000B0, kAddr);
  EXPECT_EQ(ldrh.op, IrOp::LDRH);
  EXPECT_TRUE(ldrh.mem.pre_index);
  EXPECT_FALSE(ldrh.mem.writeback);
  EXPECT_EQ(ldrh.mem.offset_imm, 0u);
  EXPECT_TRUE(ArmDecoder::decode(0xE0D000B0, kAddr).mem.writeback);  // post-indexed
  const Instr ldrsh = ArmDecoder::decode(0xE17100F2, kAddr);         // ldrsh r0, [r1, #-2]!
  EXPECT_EQ(ldrsh.op, IrOp::LDRSH);
  EXPECT_FALSE(ldrsh.mem.add);
  EXPECT_TRUE(ldrsh.mem.writeback);
  EXPECT_EQ(ldrsh.mem.offset_imm, 2u);
  EXPECT_EQ(ArmDecoder::decode(0xE1D01FDF, kAddr).mem.offset_imm, 0xFFu);  // ldrsb #0xFF
  const Instr by_reg = ArmDecoder::decode(0xE01100B2, kAddr);  // ldrh r0, [r1], -r2
  EXPECT_TRUE(by_reg.mem.reg_offset);
  EXPECT_EQ(by_reg.mem.offset_rm, 2);
  EXPECT_FALSE(by_reg.mem.byte);
}

TEST(ArmDecode, SingleTransfers) {
  const Instr ldrb = ArmDecoder::decode(0x07F10182, kAddr);  // ldrbeq r0, [r1, r2, lsl #3]!
  EXPECT_EQ(ldrb.op, IrOp::LDRB);
  EXPECT_TRUE(ldrb.mem.byte);
  EXPECT_TRUE(ldrb.mem.reg_offset);
  EXPECT_EQ(ldrb.mem.offset_shift_type, ShiftType::LSL);
  EXPECT_EQ(ldrb.mem.offset_shift_amount, 3);
  EXPECT_TRUE(ldrb.mem.writeback);
  const Instr rrx = ArmDecoder::decode(0xE7910062, kAddr);  // ldr r0, [r1, r2, rrx]
  EXPECT_EQ(rrx.mem.offset_shift_type, ShiftType::RRX);
  const Instr ldrt = ArmDecoder::decode(0xE4B10004, kAddr);  // ldrt: post-indexed with W
  EXPECT_EQ(ldrt.op, IrOp::LDR);
  EXPECT_TRUE(ldrt.mem.writeback);
  EXPECT_FALSE(ldrt.mem.pre_index);
  EXPECT_EQ(ArmDecoder::decode(0xE5C10000, kAddr).op, IrOp::STRB);
}

}  // namespace
}  // namespace armv4t
