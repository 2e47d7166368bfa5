/*
 * Lists single-instruction generator cases, grouped under the golden file each group belongs to,
 * and turns a case into the text the generator writes for it. The table is built once, on first
 * use. For each case the encoding is decoded, optionally patched into a form under test, and
 * emitted with a context rebuilt from the case's own bounds, names and address lists. Bounds left
 * at zero and lists left empty select defaults, so a plain row needs only a label, the Thumb flag,
 * an encoding and an address.
 */
#include "golden_cases.h"

#include <unordered_map>
#include <unordered_set>

#include "armv4t/arm_decode.h"
#include "armv4t/thumb_decode.h"

namespace gbavantro::testing {
namespace {

// Base address for cases that give no function bounds; golden_text then treats the instruction as
// a whole function.
constexpr std::uint32_t kRom = 0x08000000u;
constexpr std::uint32_t kFn = 0x08000100u;  // a function at kFn .. kFn + 0x40 for the branch cases
// The first address past the function, 0x08000140; a target of kFn + 0x100 is therefore outside
// it.
constexpr std::uint32_t kFnEnd = kFn + 0x40u;

// Patches run after decoding, so only the op changes; address, raw word and registers remain those
// of the decoded bx r3.
void make_blx(armv4t::Instr& i) { i.op = armv4t::IrOp::BLX; }
// Clearing the flag separates this record from a genuine undefined encoding, which takes the
// exception instead of the unsupported path.
void make_flagless_und(armv4t::Instr& i) {
  i.op = armv4t::IrOp::UND;
  i.undefined = false;
}
// Changes the shift type alone. Applied to a shift by register, it leaves an RRX that still names
// a shift register.
void make_reg_rrx(armv4t::Instr& i) { i.op2.shift_type = armv4t::ShiftType::RRX; }

// Rows are positional: label, Thumb flag, encoding, address, function start and end, names, idle
// back-edges, run-time immediate sites, link targets, return mark, patch. Reaching a later field
// means filling the earlier ones, hence the runs of 0 and {}.
std::vector<GoldenFile> build() {
  std::vector<GoldenFile> files;
  // Covers what surrounds a body: condition wrapping, cycle charges and the undefined and
  // unsupported paths. The beq goes backward inside the function: its offset is -12, so from kFn +
  // 0x10 it reaches kFn + 0x10 + 4 - 12 = kFn + 8.
  files.push_back({"frame.golden", {
      {"addne r0, r1, r2: wrap 0x1u, body indented by eight", false, 0x10810002u, kRom},
      {"movlt r0, #1: condition lt is 0xbu", false, 0xB3A00001u, kRom},
      {"condition nv never executes", false, 0xF0810002u, kRom},
      {"undefined encoding: the undefined-instruction exception", false, 0xE6000010u, kRom + 0x1234u},
      {"blx record: unsupported path inside the frame", false, 0xE12FFF13u, kRom, 0, 0, {}, {}, {}, {}, false, make_blx},
      {"op 0 without the undefined flag: unsupported", false, 0xE1A00000u, kRom, 0, 0, {}, {}, {}, {}, false, make_flagless_und},
      {"add r0, r1, r2, lsl r3 costs 2", false, 0xE0810312u, kRom},
      {"add r0, r1, r2, lsl #3 costs 1", false, 0xE0810182u, kRom},
      {"mov pc, lr costs 3", false, 0xE1A0F00Eu, kRom},
      {"ldr pc, [sp], #4 costs 4 plus memory", false, 0xE49DF004u, kRom},
      {"ldmia sp!, {r4, pc} costs 4 plus memory", false, 0xE8BD8010u, kRom},
      {"str pc, [r0] costs 1 plus memory", false, 0xE580F000u, kRom},
      {"thumb bl.hi costs 1", true, 0xF000u, kRom + 0x10u},
      {"thumb bl.lo costs 3", true, 0xF85Cu, kRom + 0x12u},
      {"thumb conditional branch beq", true, 0xD0FAu, kFn + 0x10u, kFn, kFnEnd},
  }});
  // The three ands immediates separate the carry cases: 0xFF is unrotated and keeps it, 0xF0000000
  // is rotated with bit 31 set, 0x3F0 is rotated with bit 31 clear. The Thumb pc-relative add sits
  // at kRom + 2 so that alignment matters: kRom + 6 rounds down to kRom + 4, and adding 8 gives
  // kRom + 12.
  files.push_back({"data_processing.golden", {
      {"movs pc, lr", false, 0xE1B0F00Eu, kRom},
      {"subs pc, lr, #4", false, 0xE25EF004u, kRom},
      {"teq r0, #0 with rd 15 (the P form)", false, 0xE330F000u, kRom},
      {"thumb cmp pc, r0 stays a plain compare", true, 0x4587u, kRom},
      {"thumb add r0, pc, #8 adds to the aligned pc", true, 0xA002u, kRom + 2u},
      {"add r0, pc, r1, lsl r2 reads pc as a + 12", false, 0xE08F0211u, kRom},
      {"add r0, pc, r1 reads pc as a + 8", false, 0xE08F0001u, kRom},
      {"add r0, r1, pc", false, 0xE081000Fu, kRom},
      {"mov r0, r1, lsr #32", false, 0xE1A00021u, kRom},
      {"mov r0, r1, asr #32", false, 0xE1A00041u, kRom},
      {"mov r0, r1, rrx", false, 0xE1A00061u, kRom},
      {"movs r0, r1, ror #4", false, 0xE1B00261u, kRom},
      {"movs r0, r1, lsl r3", false, 0xE1B00311u, kRom},
      {"movs r0, r1, lsr r3", false, 0xE1B00331u, kRom},
      {"movs r0, r1, asr r3", false, 0xE1B00351u, kRom},
      {"movs r0, r1, ror r3", false, 0xE1B00371u, kRom},
      {"mov r0, r1, lsl pc", false, 0xE1A00F11u, kRom},
      {"register rrx, which no decoder makes", false, 0xE1B00371u, kRom, 0, 0, {}, {}, {}, {}, false, make_reg_rrx},
      {"ands r0, r1, #0xff keeps the carry", false, 0xE21100FFu, kRom},
      {"ands r0, r1, #0xf0000000 sets the carry", false, 0xE211020Fu, kRom},
      {"ands r0, r1, #0x3f0 clears the carry", false, 0xE2110E3Fu, kRom},
      {"mov pc, r0 dispatches without a return check", false, 0xE1A0F000u, kRom},
      {"thumb mov pc, lr", true, 0x46F7u, kRom},
      {"mvns r0, r1 declares no first operand", false, 0xE1F00001u, kRom},
      {"adcs r0, r1, r2", false, 0xE0B10002u, kRom},
      {"sbcs r0, r1, r2", false, 0xE0D10002u, kRom},
      {"rscs r0, r1, r2", false, 0xE0F10002u, kRom},
      {"rsbs r0, r1, r2", false, 0xE0710002u, kRom},
      {"bics r0, r1, r2", false, 0xE1D10002u, kRom},
      {"cmn r1, #1", false, 0xE3710001u, kRom},
      {"thumb mov r0, #5 fetched at run time", true, 0x2005u, kRom, 0, 0, {}, {}, {kRom}, {}},
      {"thumb adds r0, r1, #3", true, 0x1CC8u, kRom},
  }});
  // The Thumb literal load is placed at kRom + 2 to exercise base alignment: kRom + 6 becomes kRom
  // + 4, so it reads kRom + 8. The ARM load with offset -8 cancels the pipeline offset and reads
  // its own address.
  files.push_back({"load_store.golden", {
      {"ldr r0, [r1]", false, 0xE5910000u, kRom},
      {"ldrb r0, [r1]", false, 0xE5D10000u, kRom},
      {"ldrh r0, [r1]", false, 0xE1D100B0u, kRom},
      {"ldrsb r0, [r1]", false, 0xE1D100D0u, kRom},
      {"ldrsh r0, [r1]", false, 0xE1D100F0u, kRom},
      {"ldr r0, [r0, #4]! keeps the loaded value", false, 0xE5B00004u, kRom},
      {"ldr r1, [r2], #4 post-indexed", false, 0xE4921004u, kRom},
      {"str r1, [r2, #-4]!", false, 0xE5221004u, kRom},
      {"str pc, [r0] stores a + 12", false, 0xE580F000u, kRom},
      {"strb r0, [r1]", false, 0xE5C10000u, kRom},
      {"strh r0, [r1]", false, 0xE1C100B0u, kRom},
      {"ldr pc, [sp], #4 pops into the pc", false, 0xE49DF004u, kRom},
      {"ldr r0, [r1, r2, lsl #2]", false, 0xE7910102u, kRom},
      {"ldr r0, [r1, r2, lsr #32]", false, 0xE7910022u, kRom},
      {"ldr r0, [r1, r2, asr #32]", false, 0xE7910042u, kRom},
      {"ldr r0, [r1, r2, ror #4]", false, 0xE7910262u, kRom},
      {"ldr r0, [r1, r2, rrx]", false, 0xE7910062u, kRom},
      {"ldr r0, [r1, -r2]", false, 0xE7110002u, kRom},
      {"ldr r0, [r1, pc] reads the offset as a + 8", false, 0xE791000Fu, kRom},
      {"ldr r0, [pc, #-8]", false, 0xE51F0008u, kRom},
      {"thumb ldr r0, [pc, #4] at 4k + 2", true, 0x4801u, kRom + 2u},
      {"thumb str r0, [r1, r2]", true, 0x5088u, kRom},
      {"thumb ldrsh r0, [r1, r2]", true, 0x5E88u, kRom},
      {"swp r0, r0, [r1]", false, 0xE1010090u, kRom},
      {"swpb r0, r2, [r1]", false, 0xE1410092u, kRom},
  }});
  // The two stmia r1! rows differ only in whether the base is the lowest listed register. With r1
  // = 0x100 and two registers, the first stores the updated 0x108 and the second the old 0x100.
  files.push_back({"block_transfer.golden", {
      {"thumb push {r4-r7, lr}", true, 0xB5F0u, kRom},
      {"thumb pop {r4, pc}", true, 0xBD10u, kRom},
      {"ldmia r0!, {r0, r1}: no write-back", false, 0xE8B00003u, kRom},
      {"stmia r1!, {r0, r1} stores the final base", false, 0xE8A10003u, kRom},
      {"stmia r1!, {r1, r2} stores the old base", false, 0xE8A10006u, kRom},
      {"ldmia r2, {r3, pc}: no return check", false, 0xE8928008u, kRom},
      {"stmia r0, {sp, lr, pc}^ user bank", false, 0xE8C0E000u, kRom},
      {"ldmia r0, {sp, lr}^ user bank", false, 0xE8D06000u, kRom},
      {"ldmfd sp!, {r0, pc}^ exception return", false, 0xE8FD8001u, kRom},
      {"stmdb sp!, {r4-r7, lr}", false, 0xE92D40F0u, kRom},
      {"ldmda r0, {r1, r2}", false, 0xE8100006u, kRom},
      {"ldmib r0!, {r1, r2}", false, 0xE9B00006u, kRom},
      {"stmia r0, {pc} stores a + 12", false, 0xE8808000u, kRom},
      {"empty list ldmia r0!", false, 0xE8B00000u, kRom},
      {"empty list ldmia r0!^", false, 0xE8F00000u, kRom},
      {"empty list stmdb r0", false, 0xE9000000u, kRom},
      {"empty list stmda r0!", false, 0xE8200000u, kRom},
      {"thumb empty list ldmia r0!", true, 0xC800u, kRom + 2u},
      {"thumb empty list stmia r0!", true, 0xC000u, kRom + 2u},
  }});
  // The row with equal halves names r1 as both result registers, so only one half of the product
  // can remain.
  files.push_back({"multiply.golden", {
      {"muls r0, r1, r2", false, 0xE0100291u, kRom},
      {"mla r0, r1, r2, r3", false, 0xE0203291u, kRom},
      {"umull r1, r2, r3, r4", false, 0xE0821493u, kRom},
      {"umlals r1, r2, r3, r4", false, 0xE0B21493u, kRom},
      {"smull r1, r2, r3, r4", false, 0xE0C21493u, kRom},
      {"smulls r1, r2, r3, r4", false, 0xE0D21493u, kRom},
      {"smlals r1, r2, r3, r4", false, 0xE0F21493u, kRom},
      {"umull r1, r1, r3, r4: same halves", false, 0xE0811493u, kRom},
      {"thumb muls r0, r1: the destination terminates early", true, 0x4348u, kRom},
  }});
  // Targets are chosen around the bounds. From kFn + 0x10 the backward b reaches kFn + 8; from kFn
  // + 4 the forward one reaches kFn + 0x10; the ARM b and bl at kFn reach kFn + 8 + 0xF8 = kFn +
  // 0x100, outside. Idle back-edges and link targets are keyed by the branch's own address, for
  // Thumb that of the bl.lo half. The mapped ARM bl is sent to kFn + 0x300, which its encoding
  // does not reach.
  files.push_back({"branch_system.golden", {
      {"backward b inside the function", true, 0xE7FAu, kFn + 0x10u, kFn, kFnEnd},
      {"backward b of an idle loop", true, 0xE7FAu, kFn + 0x10u, kFn, kFnEnd, {}, {kFn + 0x10u}},
      {"forward b inside the function dispatches", true, 0xE004u, kFn + 4u, kFn, kFnEnd},
      {"b . at the entry returns", true, 0xE7FEu, kFn, kFn, kFnEnd},
      {"b . elsewhere dispatches itself", true, 0xE7FEu, kFn + 8u, kFn, kFnEnd},
      {"b to a named function is a tail call", false, 0xEA00003Eu, kFn, kFn, kFnEnd, {{kFn + 0x100u, "gf_afunc_08000200"}}},
      {"bl to a named function", false, 0xEB00003Eu, kFn, kFn, kFnEnd, {{kFn + 0x100u, "gf_afunc_08000200"}}},
      {"bl to an unnamed function dispatches", false, 0xEB00003Eu, kFn, kFn, kFnEnd},
      {"bl to the next instruction", false, 0xEBFFFFFFu, kFn, kFn, kFnEnd},
      {"bl with a mapped link target", false, 0xEB00003Eu, kFn, kFn, kFnEnd, {}, {}, {}, {{kFn, kFn + 0x300u}}},
      {"thumb bl.hi", true, 0xF000u, kFn, kFn, kFnEnd},
      {"thumb bl.lo dispatches the target from lr", true, 0xF85Cu, kFn + 2u, kFn, kFnEnd},
      {"thumb bl.lo with a mapped link target", true, 0xF85Cu, kFn + 2u, kFn, kFnEnd, {{kFn + 0x200u, "gf_tfunc_08000300"}}, {}, {}, {{kFn + 2u, kFn + 0x200u}}},
      {"bx lr checks for a return", false, 0xE12FFF1Eu, kRom},
      {"bx r3 without the mark", false, 0xE12FFF13u, kRom},
      {"bx r3 marked as a return", false, 0xE12FFF13u, kRom, 0, 0, {}, {}, {}, {}, true},
      {"thumb bx pc reads a + 4", true, 0x4778u, kRom},
      {"swi 0x123456", false, 0xEF123456u, kRom},
      {"thumb swi 5", true, 0xDF05u, kRom},
      {"mrs r0, cpsr", false, 0xE10F0000u, kRom},
      {"mrs r0, spsr", false, 0xE14F0000u, kRom},
      {"msr cpsr_fc, r0 passes mask 9", false, 0xE129F000u, kRom},
      {"msr spsr_f, #0xf0000000 passes mask 8", false, 0xE368F20Fu, kRom},
  }});
  return files;
}

}  // namespace

const std::vector<GoldenFile>& golden_files() {
  // Built on the first call and kept for the program's life, so references to cases stay valid.
  static const std::vector<GoldenFile> files = build();
  return files;
}

armv4t::Instr golden_instr(const GoldenCase& c) {
  armv4t::Instr instr = c.thumb ? armv4t::ThumbDecoder::decode(static_cast<std::uint16_t>(c.encoding), c.address)
                                : armv4t::ArmDecoder::decode(c.encoding, c.address);
  if (c.patch != nullptr) c.patch(instr);
  return instr;
}

std::string golden_text(const GoldenCase& c) {
  const armv4t::Instr instr = golden_instr(c);
  std::unordered_map<std::uint64_t, std::string> names;
  // Keys hold the address shifted left by one with the Thumb bit below: ARM 0x08000200 becomes
  // 0x10000400, Thumb 0x08000300 becomes 0x10000601. Widening first keeps the top address bit.
  // Named targets take the instruction set of the case itself.
  for (const auto& [target, name] : c.names) names[(std::uint64_t{target} << 1) | (c.thumb ? 1u : 0u)] = name;
  // The context stores only pointers to these containers, so they must stay alive until emit_instr
  // returns.
  const std::unordered_set<std::uint32_t> idle(c.idle_backedges.begin(), c.idle_backedges.end());
  const std::unordered_set<std::uint32_t> sites(c.alu_imm_sites.begin(), c.alu_imm_sites.end());
  const std::unordered_map<std::uint32_t, std::uint32_t> links(c.link_targets.begin(), c.link_targets.end());

  armv4t::CodegenCtx ctx;
  ctx.names = names.empty() ? nullptr : &names;
  // Either bound being nonzero means the case set both. Otherwise the function is just this
  // instruction: an ARM case at kRom spans 0x08000000 up to 0x08000004, a Thumb one half of that.
  ctx.func_start = c.func_start != 0 || c.func_end != 0 ? c.func_start : c.address;
  ctx.func_end = c.func_start != 0 || c.func_end != 0 ? c.func_end : c.address + armv4t::instr_size(instr);
  ctx.thumb = c.thumb ? 1 : 0;
  ctx.bx_is_return = c.bx_is_return ? 1 : 0;
  ctx.idle_backedges = idle.empty() ? nullptr : &idle;
  ctx.thumb_alu_imm_sites = sites.empty() ? nullptr : &sites;
  ctx.link_targets = links.empty() ? nullptr : &links;
  // The unsupported flag is not requested; such cases are still represented by the text they
  // produce.
  return armv4t::ArmCodegen::emit_instr(instr, ctx, nullptr);
}

}  // namespace gbavantro::testing
