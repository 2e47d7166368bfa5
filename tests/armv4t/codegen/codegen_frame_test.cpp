// The generator's surface around the texts: names and read expressions, the unsupported flag,
// emit_block, and the body emitters' refusal of ops outside their class.
#include <gtest/gtest.h>

#include <sstream>

#include "armv4t/codegen/arm_codegen.h"
#include "armv4t/arm_decode.h"
#include "armv4t/thumb_decode.h"

namespace {

using armv4t::ArmCodegen;
using armv4t::ArmDecoder;
using armv4t::Instr;
using armv4t::IrOp;

// Expected texts below spell this address out, so changing it means changing them too.
constexpr std::uint32_t kAt = 0x08001234u;

// R15 is folded into a constant at generation time, ahead of the instruction by the pipeline
// offset: 0x08001234 + 8 gives 0x0800123C for ARM, + 4 gives 0x08001238 for Thumb. Other registers
// stay run-time reads.
TEST(CodegenNames, CycleVariableAndPcReads) {
  EXPECT_EQ(ArmCodegen::cyc_var_for(0x0800ABCDu), "_cyc_0800ABCD");
  const Instr arm = ArmDecoder::decode(0xE0810002u, kAt);
  const Instr thumb = armv4t::ThumbDecoder::decode(0x1888u, kAt);
  EXPECT_EQ(ArmCodegen::read_reg_expr(3, arm), "g_cpu.R[3]");
  EXPECT_EQ(ArmCodegen::read_reg_expr(15, arm), "0x0800123Cu");
  EXPECT_EQ(ArmCodegen::read_reg_expr(15, thumb), "0x08001238u");
}

TEST(CodegenUnsupported, FlagFollowsThePathTaken) {
  armv4t::CodegenCtx ctx;
  // Starts true so that the first check proves emit_instr clears the flag, not merely leaves it
  // alone.
  bool unsupported = true;
  // An undefined encoding takes the exception; it is not a generator gap.
  ArmCodegen::emit_instr(ArmDecoder::decode(0xE6000010u, kAt), ctx, &unsupported);
  EXPECT_FALSE(unsupported);
  Instr blx = ArmDecoder::decode(0xE12FFF13u, kAt);
  // The encoding decodes as bx r3; the op is overwritten by hand to reach the unsupported path.
  blx.op = IrOp::BLX;
  const std::string text = ArmCodegen::emit_instr(blx, ctx, &unsupported);
  EXPECT_TRUE(unsupported);
  EXPECT_NE(text.find("runtime_unimplemented_op(\"blx\", 0x08001234u);"), std::string::npos);
  EXPECT_EQ(ArmCodegen::emit_instr(blx, ctx, nullptr), text);  // the flag pointer may be null
  // A supported instruction after an unsupported one resets the flag, so a caller has to read it
  // after each call.
  ArmCodegen::emit_instr(ArmDecoder::decode(0xE0810002u, kAt), ctx, &unsupported);
  EXPECT_FALSE(unsupported);
}

TEST(CodegenBlock, ConcatenatesAndCounts) {
  armv4t::CodegenCtx ctx;
  const armv4t::CodegenBlock empty = ArmCodegen::emit_block({}, ctx);
  EXPECT_TRUE(empty.code.empty());
  EXPECT_FALSE(empty.unsupported);
  EXPECT_EQ(empty.instr_count, 0u);

  const Instr add = ArmDecoder::decode(0xE0810002u, kAt);
  Instr blx = ArmDecoder::decode(0xE12FFF13u, kAt + 4);
  blx.op = IrOp::BLX;
  // The unsupported record sits between two supported ones: the block's flag must survive the add
  // that follows it, unlike the per-instruction flag.
  const armv4t::CodegenBlock block = ArmCodegen::emit_block({add, blx, add}, ctx);
  EXPECT_EQ(block.instr_count, 3u);
  EXPECT_TRUE(block.unsupported);
  const std::string add_text = ArmCodegen::emit_instr(add, ctx, nullptr);
  EXPECT_EQ(block.code, add_text + ArmCodegen::emit_instr(blx, ctx, nullptr) + add_text);
}

TEST(CodegenBodies, RefuseOpsOutsideTheirClass) {
  armv4t::CodegenCtx ctx;
  const Instr mul = ArmDecoder::decode(0xE0000291u, kAt);
  const Instr ldr = ArmDecoder::decode(0xE5910000u, kAt);
  std::ostringstream out;
  EXPECT_FALSE(ArmCodegen::emit_data_processing(out, mul, ctx, "    "));
  EXPECT_FALSE(ArmCodegen::emit_memory(out, mul, "    "));
  EXPECT_FALSE(ArmCodegen::emit_multiply(out, ldr, "    "));
  // A refusal leaves the stream untouched, so nothing has to be undone before trying another
  // emitter.
  EXPECT_TRUE(out.str().empty());
  EXPECT_TRUE(ArmCodegen::emit_multiply(out, mul, "    "));
  EXPECT_FALSE(out.str().empty());
}

TEST(CodegenLinkTargets, LookUpOnlyMappedCalls) {
  armv4t::CodegenCtx ctx;
  // With no table set the lookup yields nothing; with one, an address that is not a key does the
  // same.
  EXPECT_FALSE(ArmCodegen::link_branch_target(ctx, kAt).has_value());
  const std::unordered_map<std::uint32_t, std::uint32_t> links{{kAt, 0x08004000u}};
  ctx.link_targets = &links;
  EXPECT_EQ(ArmCodegen::link_branch_target(ctx, kAt), 0x08004000u);
  EXPECT_FALSE(ArmCodegen::link_branch_target(ctx, kAt + 4).has_value());
}

}  // namespace
