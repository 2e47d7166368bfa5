// The function emitter: its pre-pass (loop labels, idle back edges, returns) and the text it
// wraps around the instruction code generator's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "armv4t/codegen/arm_codegen.h"
#include "armv4t/ir_format.h"
#include "armv4t/thumb_decode.h"
#include "guest_code.h"
#include "runtime/emitter/emit_function.h"
#include "runtime/emitter/emit_function_scan.h"

namespace gbavantro {
namespace {

using namespace testing;
using namespace testing::thumb;

// Checks the emitter from two sides. The scan table lays out small Thumb images, runs
// scan_function over them and compares the labels, idle back edges and returns it finds as
// instruction indices. The text tests build the expected string from instruction_text and
// fall_through, which call the real decoder and code generator, so they pin the wrapping and its
// order, while a change in the generated instruction code moves both sides alike.
struct ScanCase {
  const char* name;
  std::vector<std::uint16_t> halves;  // the image, from kCodeBase
  std::size_t first;                  // index of the function's first instruction
  std::set<std::size_t> labels, idle, returns;  // instruction indices
};

std::uint32_t at(std::size_t index) { return kCodeBase + static_cast<std::uint32_t>(index) * 2; }

// Inverse of at(): 0x08000104 becomes index 2. An address below kCodeBase wraps to a huge index,
// so it shows up as a mismatch.
std::set<std::size_t> indices(const std::unordered_set<std::uint32_t>& addresses) {
  std::set<std::size_t> out;
  for (std::uint32_t a : addresses) out.insert((a - kCodeBase) / 2);
  return out;
}

// Guest code is little-endian, so the low byte goes first: 0x6808 is stored as 08 68.
std::vector<std::uint8_t> image_of(const std::vector<std::uint16_t>& halves) {
  std::vector<std::uint8_t> out;
  for (std::uint16_t h : halves) {
    out.push_back(static_cast<std::uint8_t>(h));
    out.push_back(static_cast<std::uint8_t>(h >> 8));
  }
  return out;
}

TEST(EmitFunctionScan, FindsLoopHeadsIdleLoopsAndReturns) {
  // A label is the target of a backward branch, an idle entry is the branch itself. In the first
  // row the beq at index 2 goes back to index 0, giving label 0 and idle 2. Returns depend on
  // where the bx register got its value: popped, or copied from lr before anything overwrote
  // either one.
  const ScanCase cases[] = {
      {"polling loop is idle", {kLdrR0R1, kCmpR0_0, beq(at(2), at(0))}, 0, {0}, {2}, {}},
      {"a store inside the loop is a side effect", {kLdrR0R1, kStrR0R1, kCmpR0_0, beq(at(3), at(0))}, 0, {0}, {}, {}},
      {"a store before the loop head does not count", {kStrR0R1, kLdrR0R1, kCmpR0_0, beq(at(3), at(1))}, 0, {1}, {3}, {}},
      {"a branch to itself is no loop", {kNop, kBSelf}, 0, {}, {}, {}},
      {"a forward branch is no loop", {b(at(0), at(2)), kNop, kNop}, 0, {}, {}, {}},
      {"bx lr returns", {kBxLr}, 0, {}, {}, {0}},
      {"bx of a register just popped returns", {kPopR0, kBxR0}, 0, {}, {}, {1}},
      {"mov lr, pc does not make bx r1 a return", {kMovLrPc, kBxR1}, 0, {}, {}, {}},
      {"a copy of the entry lr returns later", {kMovR2Lr, kNop, kBxR2}, 0, {}, {}, {2}},
      {"a call before the copy clobbers lr", {kBlHi0, kBlLo0, kMovR2Lr, kBxR2}, 0, {}, {}, {}},
      {"writing the copy afterwards clobbers it", {kMovR2Lr, kAddR2_1, kBxR2}, 0, {}, {}, {}},
      {"a pop just before the entry counts", {kPopR3, kBxR3}, 1, {}, {}, {1}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> image = image_of(c.halves);
    Function fn = whole_function(kCodeBase, image.size(), CpuMode::THUMB);
    // Only the entry moves; the end and the image base stay. With first = 1 the function starts at
    // 0x08000102, yet the pop at 0x08000100 is still within the bytes handed to the scan, which
    // the last row needs.
    fn.start = fn.source = at(c.first);
    const FunctionScan scan = scan_function(fn, FunctionBytes(fn, image.data(), image.size(), kCodeBase));
    EXPECT_EQ(indices(scan.labels), c.labels);
    EXPECT_EQ(indices(scan.idle_backedges), c.idle);
    EXPECT_EQ(indices(scan.returns), c.returns);
  }
}

// What the emitter must write for one instruction: its comment, then the generator's code,
// braced when the function has resume points.
std::string instruction_text(std::uint16_t half, std::uint32_t address, const armv4t::CodegenCtx& ctx,
                             bool braced = false) {
  // The address matters to decoding because Thumb branch targets are relative to it.
  const armv4t::Instr instr = armv4t::ThumbDecoder::decode(half, address);
  char comment[160];
  std::snprintf(comment, sizeof comment, "    /* %08X  %s */\n", address, armv4t::format_ir(instr).c_str());
  const std::string code = armv4t::ArmCodegen::emit_instr(instr, ctx, nullptr);
  // The braces give each instruction's locals their own scope. Without them a goto from the resume
  // switch would jump over initialised declarations, which C++ rejects.
  return braced ? comment + std::string("    {\n") + code + "    }\n" : comment + code;
}

// Control that runs off the end is handed to the dispatcher at the first address after the
// function. The text is 115 characters long, so it fits the buffer.
std::string fall_through(std::uint32_t end) {
  char text[160];
  std::snprintf(text, sizeof text,
                "    /* fall-through to 0x%08X */\n    g_cpu.R[15] = 0x%08Xu;\n    runtime_dispatch(0x%08Xu);\n    return;\n",
                end, end, end);
  return text;
}

// The context keeps a pointer to names, so the map must outlive it; don't pass a temporary.
armv4t::CodegenCtx context_for(const Function& fn, const HostNameMap& names) {
  armv4t::CodegenCtx ctx;
  ctx.names = &names;
  ctx.func_start = fn.start;
  ctx.func_end = fn.end;
  ctx.thumb = fn.mode == CpuMode::THUMB ? 1 : 0;
  return ctx;
}

// With no resume points and no loop there is no switch, label or brace, and the end is 0x08000100
// + 2.
TEST(EmitFunctionText, OneInstructionWithoutResumePointsIsBare) {
  const std::vector<std::uint8_t> image = thumb_bytes({kSwi5});
  const Function fn = whole_function(kCodeBase, image.size(), CpuMode::THUMB);
  const HostNameMap names;
  const std::string text = emit_function_body_str(fn, image.data(), image.size(), kCodeBase, names, nullptr, nullptr);
  EXPECT_EQ(text, "    if (g_runtime_fn_entry_hook) g_runtime_fn_entry_hook(0x08000100u);\n" +
                      instruction_text(kSwi5, kCodeBase, context_for(fn, names)) + fall_through(0x08000102));
}

// The entry address is not a resume point, so two instructions give one case, 0x08000102. The
// switch stands before the entry hook, so a resumed call jumps past the hook.
TEST(EmitFunctionText, ResumePointsGetSwitchLabelsAndBraces) {
  const std::vector<std::uint8_t> image = thumb_bytes({kMovR2_0, kAddR2_1});
  const Function fn = whole_function(kCodeBase, image.size(), CpuMode::THUMB, true);
  const HostNameMap names;
  const armv4t::CodegenCtx ctx = context_for(fn, names);
  const std::string text = emit_function_body_str(fn, image.data(), image.size(), kCodeBase, names, nullptr, nullptr);
  EXPECT_EQ(text,
            "    if (g_runtime_resume_pc) {\n"
            "        uint32_t _resume = g_runtime_resume_pc; g_runtime_resume_pc = 0u;\n"
            "        switch (_resume) {\n"
            "        case 0x08000102u: goto L_08000102;\n"
            "        default: break;\n"
            "        }\n    }\n"
            "    if (g_runtime_fn_entry_hook) g_runtime_fn_entry_hook(0x08000100u);\n" +
                instruction_text(kMovR2_0, kCodeBase, ctx, true) + "L_08000102:\n" +
                instruction_text(kAddR2_1, kCodeBase + 2, ctx, true) + fall_through(0x08000104));
}

// The hook set is keyed by address and mode together, and the mode reaches the hook as 1 for
// Thumb. Searching backwards from position 0 can match only at the start, so this is a prefix
// test: the mod hook comes before the entry hook and can skip it.
TEST(EmitFunctionText, ModHookedFunctionsAskTheHookFirst) {
  const std::vector<std::uint8_t> image = thumb_bytes({kNop});
  const Function fn = whole_function(kCodeBase, image.size(), CpuMode::THUMB);
  const std::unordered_set<std::uint64_t> hooked = {function_key(kCodeBase, CpuMode::THUMB)};
  const std::string text = emit_function_body_str(fn, image.data(), image.size(), kCodeBase, {}, nullptr, &hooked);
  EXPECT_EQ(text.rfind("    if (gba_mod_function_entry(0x08000100u, 1u, &g_cpu)) return;\n"
                       "    if (g_runtime_fn_entry_hook) g_runtime_fn_entry_hook(0x08000100u);\n",
                       0),
            0u);
}

// Start equals end, so the nop in the image must not be emitted: the function's range decides, not
// the bytes available.
TEST(EmitFunctionText, EmptyFunctionHasHookAndFallThroughOnly) {
  const std::vector<std::uint8_t> image = thumb_bytes({kNop});
  Function fn = whole_function(kCodeBase, 0, CpuMode::THUMB);
  const std::string text = emit_function_body_str(fn, image.data(), image.size(), kCodeBase, {}, nullptr, nullptr);
  EXPECT_EQ(text, "    if (g_runtime_fn_entry_hook) g_runtime_fn_entry_hook(0x08000100u);\n" + fall_through(kCodeBase));
}

// The image covers 0x08000100 and 0x08000102 only. Emission stops there, but the exit still names
// the function's end, 0x08000100 + 8, and not the first address without bytes.
TEST(EmitFunctionText, BytesRunningOutStillFallThroughToTheEnd) {
  const std::vector<std::uint8_t> image = thumb_bytes({kNop, kNop});
  Function fn = whole_function(kCodeBase, 8, CpuMode::THUMB);  // two instructions past the image
  const std::string text = emit_function_body_str(fn, image.data(), image.size(), kCodeBase, {}, nullptr, nullptr);
  EXPECT_NE(text.find("/* 08000102 "), std::string::npos);
  EXPECT_EQ(text.find("/* 08000104 "), std::string::npos);
  EXPECT_TRUE(text.ends_with(fall_through(0x08000108)));
}

// The beq is encoded for the image address but holds only a relative offset of -4 halfwords.
// Decoded at 0x03000004 it gives 0x03000008 - 8 = 0x03000000, so label, goto and idle call all use
// the run address.
TEST(EmitFunctionText, CopiedCodeIsReadFromItsSourceAndNamedByItsRunAddress) {
  // The image holds a polling loop at kCodeBase; the game runs it from IWRAM.
  const std::vector<std::uint8_t> image = thumb_bytes({kLdrR0R1, kCmpR0_0, beq(at(2), at(0))});
  constexpr std::uint32_t kIwram = 0x03000000;
  Function fn = whole_function(kIwram, image.size(), CpuMode::THUMB);
  fn.source = kCodeBase;
  const std::string text = emit_function_body_str(fn, image.data(), image.size(), kCodeBase, {}, nullptr, nullptr);
  EXPECT_NE(text.find("L_03000000:\n    /* 03000000  03000000 T ldr r0,[r1] */\n"), std::string::npos) << text;
  EXPECT_NE(text.find("runtime_idle_backedge(0x03000000u);"), std::string::npos);
  EXPECT_NE(text.find("goto L_03000000;"), std::string::npos);
  EXPECT_TRUE(text.ends_with(fall_through(0x03000006)));
}

TEST(EmitFunctionText, StreamFormWritesTheSameText) {
  const std::vector<std::uint8_t> image = thumb_bytes({kLdrR0R1, kCmpR0_0, beq(at(2), at(0))});
  const Function fn = whole_function(kCodeBase, image.size(), CpuMode::THUMB, true);
  const std::string text = emit_function_body_str(fn, image.data(), image.size(), kCodeBase, {}, nullptr, nullptr);
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  emit_function_body(stream, fn, image.data(), image.size(), kCodeBase, {}, nullptr, nullptr);
  std::rewind(stream);
  // The 16 spare bytes let a stream that is too long show up as extra text instead of being cut to
  // a matching length. The resize then trims to what was really read.
  std::string written(text.size() + 16, '\0');
  written.resize(std::fread(written.data(), 1, written.size(), stream));
  std::fclose(stream);
  EXPECT_EQ(written, text);
}

}  // namespace
}  // namespace gbavantro
