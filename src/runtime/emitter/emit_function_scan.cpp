/*
 * Finds, in one walk in address order, what the emitter must know before it writes a function:
 * targets of backward branches, loops that only poll, and BX instructions that return to the
 * caller. The walk carries a small state from instruction to instruction: which registers still
 * hold the LR of entry, where the last side effect was, and the previous instruction. It does not
 * follow branches. The byte reader defined here serves both this scan and the emitter, so both see
 * the same instructions.
 */
#include "runtime/emitter/emit_function_scan.h"

#include <algorithm>
#include <array>

#include "armv4t/arm_decode.h"
#include "armv4t/thumb_decode.h"

namespace gbavantro {
namespace {

using armv4t::Instr;
using armv4t::IrOp;

constexpr std::uint8_t kSp = 13;
constexpr std::uint8_t kLr = 14;
constexpr std::uint8_t kPc = 15;
constexpr int kRegCount = 16;
// Below every 32-bit address, so that even a loop whose target is address 0 compares as later than
// "no side effect yet".
constexpr std::int64_t kNoSideEffect = -1;

// A conditional move does not qualify: it may not execute, so the destination cannot be said to
// hold the source's value.
bool is_plain_register_move(const Instr& instr) {
  const armv4t::Op2& op2 = instr.op2;
  return op2.is_reg && !op2.shift_by_reg && op2.shift_type == armv4t::ShiftType::LSL && op2.shift_amount == 0 &&
         instr.cond == armv4t::Cond::AL;
}

// Recognises the first half of the pair POP {r0}, BX r0, where the return address is popped into a
// register and then branched through.
bool is_pop_of(const Instr& instr, std::uint8_t reg) {
  return instr.op == IrOp::LDM && instr.block.load && instr.block.writeback && instr.block.base == kSp &&
         ((instr.block.reg_list >> reg) & 1u) != 0;
}

// What the scan knows while it walks the function in address order.
struct ScanState {
  std::array<bool, kRegCount> holds_entry_lr{};  // the register still holds the caller's LR
  std::int64_t side_effect_mark = kNoSideEffect;  // address of the last side-effecting instruction
  std::optional<Instr> previous;

  void clear(std::uint8_t reg) { holds_entry_lr[reg & 0xF] = false; }
  void mark(std::uint32_t address) { side_effect_mark = address; }
  void mark_if_pc(std::uint8_t reg, std::uint32_t address) {
    if (reg == kPc) mark(address);
  }
};

void scan_one(const Instr& instr, const Function& fn, ScanState& state, FunctionScan& out) {
  const std::uint32_t address = instr.address;
  switch (instr.op) {
    case IrOp::B: {
      const std::uint32_t target = instr.target;
      if (fn.start <= target && target < std::min(fn.end, address)) {
        out.labels.insert(target);
        // Loads, compares and branches only: the loop polls and can be skipped ahead.
        if (static_cast<std::int64_t>(target) > state.side_effect_mark) out.idle_backedges.insert(address);
      }
      // Marked only after the test above, since the branch's own address is higher than its target
      // and would rule out every loop. An earlier branch inside a loop does rule it out.
      state.mark(address);
      return;
    }
    case IrOp::BX: {
      const std::uint8_t rm = instr.rm & 0xF;
      if (state.holds_entry_lr[rm] || (state.previous && is_pop_of(*state.previous, rm))) out.returns.insert(address);
      state.mark(address);
      return;
    }
    case IrOp::MOV:
      if (is_plain_register_move(instr)) {
        // Copies the flag in both directions: after MOV r3, LR a BX r3 is a return, while moving
        // another value into LR ends its claim.
        state.holds_entry_lr[instr.rd & 0xF] = state.holds_entry_lr[instr.op2.rm & 0xF];
      } else {
        state.clear(instr.rd);
      }
      state.mark_if_pc(instr.rd, address);
      return;
    case IrOp::AND: case IrOp::EOR: case IrOp::SUB: case IrOp::RSB: case IrOp::ADD: case IrOp::ADC:
    case IrOp::SBC: case IrOp::RSC: case IrOp::ORR: case IrOp::BIC: case IrOp::MVN:
    case IrOp::LDR: case IrOp::LDRB: case IrOp::LDRH: case IrOp::LDRSB: case IrOp::LDRSH:
    case IrOp::MUL: case IrOp::MLA: case IrOp::MRS:
      state.clear(instr.rd);
      state.mark_if_pc(instr.rd, address);
      return;
    case IrOp::TST: case IrOp::TEQ: case IrOp::CMP: case IrOp::CMN:
      return;
    case IrOp::UMULL: case IrOp::UMLAL: case IrOp::SMULL: case IrOp::SMLAL:
      state.clear(instr.rd);  // RdHi
      state.clear(instr.rn);  // RdLo
      state.mark_if_pc(instr.rd, address);
      state.mark_if_pc(instr.rn, address);
      return;
    case IrOp::BL: case IrOp::BL_HI: case IrOp::BL_LO:
      // The call overwrites LR with its own return address, so a later BX LR no longer proves a
      // return to this function's caller.
      state.clear(kLr);
      state.mark(address);
      return;
    case IrOp::LDM:
      if (instr.block.load) {
        for (std::uint8_t reg = 0; reg < kRegCount; ++reg) {
          if ((instr.block.reg_list >> reg) & 1u) state.clear(reg);
        }
      }
      state.mark(address);
      return;
    case IrOp::SWP: case IrOp::SWPB:
      state.clear(instr.rd);
      state.mark(address);
      return;
    // Operations not listed above land here and count as side effects, so a new one cannot make a
    // loop idle by omission.
    default:  // stores, stm, swi, msr, undefined instructions
      state.mark(address);
      return;
  }
}

}  // namespace

// The image is kept by pointer and must outlive this object. step_ is computed from the member
// thumb_, so the class must declare thumb_ first.
FunctionBytes::FunctionBytes(const Function& fn, const std::uint8_t* image, std::uint64_t image_size,
                             std::uint32_t image_base)
    : start_(fn.start),
      source_(fn.source != 0 ? fn.source : fn.start),
      image_(image),
      image_size_(image_size),
      image_base_(image_base),
      thumb_(fn.mode == CpuMode::THUMB),
      step_(thumb_ ? armv4t::kThumbInstrSize : armv4t::kArmInstrSize) {}

// Maps a run-time address to its place in the image. With start 0x03000000, source 0x08001000 and
// base 0x08000000, pc 0x03000004 reads offset 0x1004. The decoder still receives pc, which keeps
// instruction addresses in run-time terms.
std::optional<armv4t::Instr> FunctionBytes::decode_at(std::uint32_t pc) const {
  // 64-bit arithmetic: the instruction before a function may lie before the image.
  const std::int64_t offset = static_cast<std::int64_t>(source_) + (static_cast<std::int64_t>(pc) - start_) -
                              static_cast<std::int64_t>(image_base_);
  // The sign is tested before the unsigned cast, which would turn a negative offset into a huge
  // one. An instruction only partly inside the image is refused.
  if (image_ == nullptr || offset < 0 || static_cast<std::uint64_t>(offset) + step_ > image_size_) return std::nullopt;
  const std::uint8_t* p = image_ + offset;
  if (thumb_) {
    const auto half = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    return armv4t::ThumbDecoder::decode(half, pc);
  }
  const std::uint32_t word = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                             (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return armv4t::ArmDecoder::decode(word, pc);
}

// LR is the one register known to hold the return address at entry. The start is compared with the
// step first, so that looking one instruction back cannot wrap below address 0.
FunctionScan scan_function(const Function& fn, const FunctionBytes& bytes) {
  FunctionScan out;
  ScanState state;
  state.holds_entry_lr[kLr] = true;
  // The instruction just before the entry counts as the previous one: a function that starts
  // right after a POP may begin with the BX that returns through it.
  if (fn.start >= bytes.step()) state.previous = bytes.decode_at(fn.start - bytes.step());
  for (std::uint32_t pc = fn.start; pc < fn.end; pc += bytes.step()) {
    const std::optional<armv4t::Instr> instr = bytes.decode_at(pc);
    if (!instr) break;
    scan_one(*instr, fn, state, out);
    state.previous = instr;
    if (pc > UINT32_MAX - bytes.step()) break;
  }
  return out;
}

}  // namespace gbavantro
