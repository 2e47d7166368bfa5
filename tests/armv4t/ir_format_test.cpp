// The one-line instruction text that generated source carries as comments.
#include <gtest/gtest.h>

#include "armv4t/arm_decode.h"
#include "armv4t/ir_format.h"
#include "armv4t/thumb_decode.h"

namespace armv4t {
namespace {

// Decoder and formatter both run here, so a mismatch can come from either. The address supplies
// the text's prefix and the base of pc-relative targets.
std::string arm(std::uint32_t word, std::uint32_t address) {
  return format_ir(ArmDecoder::decode(word, address));
}
std::string thumb(std::uint16_t half, std::uint32_t address) {
  return format_ir(ThumbDecoder::decode(half, address));
}

TEST(IrFormat, Examples) {
  EXPECT_EQ(arm(0xE3A000FF, 0x08000000), "08000000 A mov r0,#0xff");
  EXPECT_EQ(arm(0x00921103, 0x08000004), "08000004 A addeqs r1,r2,r3,lsl #2");
  EXPECT_EQ(thumb(0x0088, 0x08000100), "08000100 T movs r0,r1,lsl #2");
  // The count is printed as encoded: a zero count field in LSR means a shift by 32 to the
  // processor, yet the text says #0.
  EXPECT_EQ(thumb(0x0808, 0x08000100), "08000100 T movs r0,r1,lsr #0");
  EXPECT_EQ(thumb(0xB510, 0x08000200), "08000200 T stm r13!,{r4,r14}");
  EXPECT_EQ(arm(0xE92D4010, 0x08000200), "08000200 A stm r13!,{r4,r14}");
  // The first half alone gives address + 4 plus its upper offset, here 0x08000000 + 4 + 0. The
  // second half, with a zero offset, prints zero instead of a destination.
  EXPECT_EQ(thumb(0xF000, 0x08000000), "08000000 T bl.hi 0x08000004");
  EXPECT_EQ(thumb(0xF800, 0x08000002), "08000002 T bl.lo 0x00000000");
  EXPECT_EQ(arm(0xE5310004, 0), "00000000 A ldr r0,[r1,#-0x4]!");
  // The word also encodes LSL #2 on r2, which the expected text leaves out.
  EXPECT_EQ(arm(0xE6910102, 0), "00000000 A ldr r0,[r1],+r2");
  EXPECT_EQ(arm(0xE0821493, 0x08000010), "08000010 A umull raw=0xe0821493");
  EXPECT_EQ(arm(0xE7F000F0, 0x08000000), "08000000 A UND raw=0xe7f000f0");
  EXPECT_EQ(thumb(0xE800, 0x08000000), "08000000 T UND raw=0x0000e800");
  EXPECT_EQ(arm(0xF3A000FF, 0), "00000000 A movnv r0,#0xff");
}

TEST(IrFormat, OperandForms) {
  // Compares carry the s suffix because their S bit is set. MSR fields print from the lowest mask
  // bit up, so mask 9 gives cf and mask 0 leaves nothing after the underscore. The immediate of
  // 0xE328F20F is shown after rotation: 0x0F rotated right by 4 is 0xF0000000.
  const struct {
    std::uint32_t word;
    const char* text;
  } cases[] = {
      {0xE1A00060, "00000000 A mov r0,r0,rrx"},
      {0xE1B00231, "00000000 A movs r0,r1,lsr r2"},
      {0xE0810002, "00000000 A add r0,r1,r2"},
      {0xE15F0000, "00000000 A cmps r15,r0"},
      {0xE3500000, "00000000 A cmps r0,#0x0"},
      {0xE5910000, "00000000 A ldr r0,[r1]"},
      {0xE4910004, "00000000 A ldr r0,[r1],#0x4"},
      {0xE5B10004, "00000000 A ldr r0,[r1,#0x4]!"},
      {0xE7110002, "00000000 A ldr r0,[r1,-r2]"},
      {0xE01100B2, "00000000 A ldrh r0,[r1],-r2"},
      {0xE8BD0000, "00000000 A ldm r13!,{}"},
      {0xE8F00006, "00000000 A ldm r0!^,{r1,r2}"},
      {0xE0203291, "00000000 A mla r0,r1,r2,r3"},
      {0xE0100291, "00000000 A muls r0,r1,r2"},
      {0xEF123456, "00000000 A swi #0x123456"},
      {0xE10F0000, "00000000 A mrs r0,cpsr"},
      {0xE14F0000, "00000000 A mrs r0,spsr"},
      {0xE129F000, "00000000 A msr cpsr_cf,r0"},
      {0xE328F20F, "00000000 A msr cpsr_f,#0xf0000000"},
      {0xE160F001, "00000000 A msr spsr_,r1"},
      {0xE12FFF1E, "00000000 A bx r14"},
      {0xE1020091, "00000000 A swp raw=0xe1020091"},
  };
  for (const auto& c : cases) EXPECT_EQ(arm(c.word, 0), c.text);
}

// Values outside the enums must still give text: one question mark for an operation or shift, two
// for a condition. The unknown shift keeps its amount, so #3 remains visible.
TEST(IrFormat, ValuesOutsideTheTables) {
  Instr r{};
  r.op = static_cast<IrOp>(50);
  r.cond = Cond::AL;
  r.raw = 0x1234;
  EXPECT_EQ(format_ir(r), "00000000 A ? raw=0x00001234");
  r = Instr{};
  r.op = IrOp::MOV;
  r.cond = static_cast<Cond>(16);
  r.op2.is_reg = true;
  r.op2.shift_type = static_cast<ShiftType>(7);
  r.op2.shift_amount = 3;
  EXPECT_EQ(format_ir(r), "00000000 A mov?? r0,r0,? #3");
  r = Instr{};  // op 0 without the undefined flag
  r.cond = Cond::AL;
  r.raw = 0xABCDEF01;
  EXPECT_EQ(format_ir(r), "00000000 A UND raw=0xabcdef01");
}

}  // namespace
}  // namespace armv4t
