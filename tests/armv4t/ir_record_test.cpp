// Names, condition suffixes, base cycles and the multiplier's early termination.
#include <gtest/gtest.h>

#include <string>

#include "armv4t/arm_ir.h"

namespace armv4t {
namespace {

// 44 must stay outside the named operations: giving that value a name breaks this expectation and
// calls for a new out-of-range value here.
TEST(IrRecord, OperationNamesCoverTheWholeRange) {
  EXPECT_STREQ(ir_op_name(IrOp::UND), "UND");
  EXPECT_STREQ(ir_op_name(IrOp::AND), "and");
  EXPECT_STREQ(ir_op_name(IrOp::MVN), "mvn");
  EXPECT_STREQ(ir_op_name(IrOp::BLX), "blx");
  EXPECT_STREQ(ir_op_name(IrOp::BL_HI), "bl.hi");
  EXPECT_STREQ(ir_op_name(IrOp::BL_LO), "bl.lo");
  EXPECT_STREQ(ir_op_name(IrOp::LDRSH), "ldrsh");
  EXPECT_STREQ(ir_op_name(IrOp::SMLAL), "smlal");
  EXPECT_STREQ(ir_op_name(IrOp::MSR), "msr");
  EXPECT_STREQ(ir_op_name(static_cast<IrOp>(44)), "?");
  EXPECT_STREQ(ir_op_name(static_cast<IrOp>(0xFFFF)), "?");
}

// AL yields an empty string, so unconditional instructions get no suffix. 16 is the first value
// that a four-bit condition field cannot hold.
TEST(IrRecord, ConditionSuffixes) {
  EXPECT_STREQ(cond_text(Cond::EQ), "eq");
  EXPECT_STREQ(cond_text(Cond::LE), "le");
  EXPECT_STREQ(cond_text(Cond::AL), "");
  EXPECT_STREQ(cond_text(Cond::NV), "nv");
  EXPECT_STREQ(cond_text(static_cast<Cond>(16)), "??");
}

// The lookup sees just the operation, so a multiply's operand-dependent cycles cannot be in it. Of
// the Thumb BL pair, only the second half branches, hence 1 and then 3.
TEST(IrRecord, BaseCycles) {
  struct Case {
    IrOp op;
    std::uint32_t cycles;
  };
  const Case cases[] = {
      {IrOp::UND, 1},   {IrOp::ADD, 1},   {IrOp::B, 3},      {IrOp::BL, 3},
      {IrOp::BX, 3},    {IrOp::BLX, 3},   {IrOp::BL_HI, 1},  {IrOp::BL_LO, 3},
      {IrOp::LDR, 2},   {IrOp::STR, 1},   {IrOp::LDRB, 2},   {IrOp::STRB, 1},
      {IrOp::LDRH, 2},  {IrOp::STRH, 1},  {IrOp::LDRSB, 2},  {IrOp::LDRSH, 2},
      {IrOp::LDM, 2},   {IrOp::STM, 1},   {IrOp::SWP, 3},    {IrOp::SWPB, 3},
      {IrOp::MUL, 1},   {IrOp::SMLAL, 1}, {IrOp::SWI, 3},    {IrOp::MRS, 1},
      {IrOp::MSR, 1},   {static_cast<IrOp>(44), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(instr_cycle_base(c.op), c.cycles) << ir_op_name(c.op);
  }
}

// The result is base plus the number of low bytes, at least one, after which the remaining upper
// bits are all zero or, for signed operands, all ones. 0x00000100 with base 2 needs two bytes,
// giving 4. 0xFFFFFF80 needs four bytes unsigned but one signed. 0xFFFFFF00 signed also takes one,
// because bits 31-8 are all ones and bit 7 plays no part.
TEST(IrRecord, MultiplierEarlyTermination) {
  struct Case {
    std::uint32_t value;
    bool is_signed;
    std::uint32_t base;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0x00000000, false, 0, 1}, {0x000000FF, false, 0, 1}, {0x00000100, false, 2, 4},
      {0x0000FFFF, false, 0, 2}, {0x00FFFFFF, false, 0, 3}, {0x01000000, false, 0, 4},
      {0xFFFFFF80, false, 0, 4}, {0xFFFFFF80, true, 0, 1},  {0xFFFFFF00, true, 0, 1},
      {0xFFFF0000, true, 0, 2},  {0xFF000000, true, 0, 3},  {0x00FF0000, true, 1, 4},
      {0x00FFFFFF, true, 0, 3},  {0x80000000, true, 0, 4},  {0x7FFFFFFF, true, 2, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mul_wait_cycles(c.value, c.is_signed, c.base), c.expected)
        << std::hex << c.value << (c.is_signed ? " signed" : " unsigned");
  }
}

}  // namespace
}  // namespace armv4t
