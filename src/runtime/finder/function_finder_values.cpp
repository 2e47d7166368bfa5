// Register facts and the store cache of one sweep, and the targets they give indirect branches.
#include "runtime/finder/function_finder_values.h"

#include <bit>

#include "runtime/finder/function_finder_decode.h"

namespace gbavantro::finder_detail {

namespace {

using armv4t::Instr;
using armv4t::IrOp;

// Tracks what each register and recently stored word is known to hold while a sweep moves forward,
// and turns that into targets for indirect branches. For each instruction, step() copies the
// register facts to old_, resolves branch targets from that copy and the store slots, and then
// lets the later passes update both. Operands are therefore read as they stood before the
// instruction ran. Known targets go to the finder, and an operand that cannot be worked out adds
// nothing. Facts live in regs_ and slots_, and forget_register() keeps the two consistent.
inline constexpr std::uint32_t kArmPcOperandAhead = 8;   // prefetch: ARM reads pc as pc + 8
inline constexpr std::uint32_t kArmPcStoredAhead = 12;   // STR of pc stores pc + 12
inline constexpr std::uint32_t kThumbPcAhead = 4;        // Thumb reads pc as pc + 4
inline constexpr std::uint16_t kPcBit = 1u << kRegPc;
inline constexpr std::uint16_t kLowRegsMask = kPcBit - 1;   // r0-r14
inline constexpr std::int32_t kWord = 4;
// Offsets of the pc word of an LDM with an empty list (it transfers r15 alone, yet the block
// still spans sixteen words): increment-after, increment-before, decrement-after, -before.
inline constexpr std::int32_t kEmptyListPcIA = 0;
inline constexpr std::int32_t kEmptyListPcIB = 4;
// Sixteen words span 64 bytes and r15 takes the lowest address, so a block ending at the base
// starts 60 bytes below it, and one ending just under the base starts 64 below.
inline constexpr std::int32_t kEmptyListPcDA = -60;
inline constexpr std::int32_t kEmptyListPcDB = -64;

// A range test that relies on the enum keeping the data-processing ops contiguous from AND to MVN.
bool is_data_processing(IrOp op) { return op >= IrOp::AND && op <= IrOp::MVN; }

// Evaluates a data-processing op that writes the pc; false for ops that give no target.
bool evaluate(IrOp op, bool rn_known, std::uint32_t rn, std::uint32_t operand, std::uint32_t* out) {
  // MOV and MVN ignore rn, so they are settled before the rn_known test and still give a target
  // when rn is unknown. When the result is false, *out is left untouched.
  switch (op) {
    case IrOp::MOV: *out = operand; return true;
    case IrOp::MVN: *out = ~operand; return true;
    default: break;
  }
  if (!rn_known) {
    return false;
  }
  switch (op) {
    case IrOp::AND: *out = rn & operand; return true;
    case IrOp::EOR: *out = rn ^ operand; return true;
    case IrOp::SUB: *out = rn - operand; return true;
    case IrOp::RSB: *out = operand - rn; return true;
    case IrOp::ADD: *out = rn + operand; return true;
    case IrOp::ORR: *out = rn | operand; return true;
    case IrOp::BIC: *out = rn & ~operand; return true;
    default: return false;
  }
}

// Bit 0 of a branch value selects Thumb, as 0x08000101 does. With the bit clear the caller's
// fallback decides: BX passes ARM, the other callers the function's own mode. The value itself is
// not masked here.
CpuMode mode_of_value(std::uint32_t value, CpuMode fallback) {
  return (value & 1) != 0 ? CpuMode::THUMB : fallback;
}

}  // namespace

ValueTracker::ValueTracker(FunctionFinder& finder, Function& fn) : finder_(finder), fn_(fn) {}

// Writes to regs_, not old_, because step() begins by copying regs_ over old_. Registers from r15
// up are ignored.
void ValueTracker::set_entry_bound(std::uint8_t reg, std::int32_t bound) {
  if (reg < kRegPc) {
    regs_[reg].bound = BoundFact{true, bound};
  }
}

void ValueTracker::step(const Instr& in) {
  // This copy must come first: a load that overwrites its own base, or a branch through a register
  // changed by the same instruction, still needs the earlier value.
  old_ = regs_;
  if (in.is_indirect) {
    ++finder_.indirect_branches;
    fn_.has_indirect = true;
    computed_targets(in);
  }
  // Runs ahead of detect_table_load so that a branch is matched with a load left pending by an
  // earlier instruction.
  dispatch_pending(in);
  if (jump_table_detection_enabled()) {
    detect_table_load(in);
  }
  compare_bounds(in);
  update_store_cache(in);
  update_register_facts(in);
}

std::uint32_t ValueTracker::pc_operand(const Instr& in) const {
  return in.address + (in.is_thumb ? kThumbPcAhead : kArmPcOperandAhead);
}

// Unlike pc_operand, the Thumb form is word-aligned first: at 0x102 this gives 0x104, where
// pc_operand gives 0x106.
std::uint32_t ValueTracker::pc_address(const Instr& in) const {
  return in.is_thumb ? (in.address & ~kWordAlignMask) + kThumbPcAhead
                     : in.address + kArmPcOperandAhead;
}

std::uint32_t ValueTracker::pc_stored(const Instr& in) const {
  return in.is_thumb ? (in.address & ~kWordAlignMask) + kThumbPcAhead
                     : in.address + kArmPcStoredAhead;
}

// Refuses r15, whose value depends on the instruction being read; callers supply it through the pc
// helpers. *out is written only on success.
bool ValueTracker::constant_of(std::uint8_t reg, std::uint32_t* out) const {
  if (reg >= kRegPc || !old_[reg].constant.valid) {
    return false;
  }
  *out = old_[reg].constant.value;
  return true;
}

// The offset is added modulo 2^32, so a negative one subtracts: base 0x1000 with offset -4 gives
// 0xFFC.
bool ValueTracker::load_base_value(const Instr& in, std::uint32_t* out) const {
  std::uint32_t base_value = 0;
  if (in.mem.base == kRegPc) {
    base_value = pc_address(in);
  } else if (!constant_of(in.mem.base, &base_value)) {
    return false;
  }
  *out = base_value + static_cast<std::uint32_t>(signed_offset(in.mem));
  return true;
}

void ValueTracker::computed_targets(const Instr& in) {
  const CpuMode mode = fn_.mode;
  std::uint32_t value = 0;
  if (in.rd == kRegPc && is_data_processing(in.op)) {
    // Preloaded with the pc so that rn == r15 needs no lookup; constant_of replaces it for other
    // registers when it succeeds.
    std::uint32_t rn_value = pc_operand(in);
    const bool rn_known = in.rn == kRegPc || constant_of(in.rn, &rn_value);
    if (!in.op2.is_reg) {
      if (evaluate(in.op, rn_known, rn_value, in.op2.imm, &value)) {
        finder_.add_computed_target(fn_, value,
                                    in.rn != kRegPc ? mode_of_value(value, mode) : mode);
      }
    } else if (std::uint32_t operand = 0; plain_register(in.op2) && constant_of(in.op2.rm, &operand)) {
      if (evaluate(in.op, rn_known, rn_value, operand, &value)) {
        finder_.add_computed_target(fn_, value, mode);
      }
    }
    return;
  }
  if (in.op == IrOp::LDR && in.rd == kRegPc && !in.mem.reg_offset) {
    std::uint32_t address = 0;
    // Memory the finder can read is preferred. With an unknown base or an unreadable address, the
    // word may still be one stored through the same base earlier in the sweep.
    if (load_base_value(in, &address) && finder_.can_read_at(address, 4)) {
      value = rotated_word(finder_, address);
      finder_.add_computed_target(fn_, value, mode_of_value(value, mode));
    } else if (in.mem.base != kRegPc &&
               store_cache_lookup(in.mem.base, signed_offset(in.mem), &value)) {
      finder_.add_computed_target(fn_, value, mode_of_value(value, mode));
    }
    return;
  }
  if (in.op == IrOp::LDM && in.block.load && in.block.base < kRegPc &&
      (in.block.reg_list == 0 || (in.block.reg_list & kPcBit) != 0)) {
    // Registers are transferred in ascending order, so the pc word lies above the n others. For
    // {r4, r5, pc}, n is 2: increment-after finds it at base + 8, increment-before at base + 12,
    // decrement-after at the base and decrement-before at base - 4.
    const auto n = static_cast<std::int32_t>(std::popcount(
        static_cast<unsigned>(in.block.reg_list & kLowRegsMask)));
    const bool empty = in.block.reg_list == 0;
    std::int32_t offset = 0;
    if (in.block.add) {
      offset = in.block.pre_index ? (empty ? kEmptyListPcIB : kWord * n + kWord)
                                  : (empty ? kEmptyListPcIA : kWord * n);
    } else {
      offset = in.block.pre_index ? (empty ? kEmptyListPcDB : -kWord)
                                  : (empty ? kEmptyListPcDA : 0);
    }
    if (store_cache_lookup(in.block.base, offset, &value)) {
      finder_.add_computed_target(fn_, value, mode);
    }
    return;
  }
  if (in.op == IrOp::BX) {
    if (in.rm == kRegPc) {
      // The pc read here is word-aligned, so bit 0 is clear and BX enters ARM state even from
      // Thumb.
      finder_.add_computed_target(fn_, pc_address(in), CpuMode::ARM);
    } else if (constant_of(in.rm, &value)) {
      finder_.add_computed_target(fn_, value, mode_of_value(value, CpuMode::ARM));
    }
    // A call made through BX: the return address in lr is where execution comes back.
    if (in.rm != kRegLr && constant_of(kRegLr, &value)) {
      finder_.add_computed_target(fn_, value, mode_of_value(value, CpuMode::ARM));
    }
  }
}

bool ValueTracker::store_cache_lookup(std::uint8_t reg, std::int32_t offset,
                                      std::uint32_t* out) const {
  // Follows one copy step to reach the register a slot may be keyed on: with r7 = sp + 8, a lookup
  // at r7 + 4 searches for sp + 12.
  if (reg < kRegCount && old_[reg].copy.valid) {
    offset += old_[reg].copy.offset;
    reg = old_[reg].copy.src;
  }
  for (const StoreSlot& slot : slots_) {
    if (slot.valid && slot.base == reg && slot.offset == offset) {
      *out = slot.value;
      return true;
    }
  }
  return false;
}

// An existing slot for the same key has to be reused before a free one is taken, since two slots
// with one key would let the lookup return the older word. When all slots are in use, slot 0 is
// replaced, which merely loses a known word.
void ValueTracker::store_cache_put(std::uint8_t reg, std::int32_t offset, std::uint32_t value) {
  StoreSlot* chosen = nullptr;
  for (StoreSlot& slot : slots_) {
    if (slot.valid && slot.base == reg && slot.offset == offset) {
      chosen = &slot;
      break;
    }
  }
  for (std::size_t i = 0; chosen == nullptr && i < slots_.size(); ++i) {
    if (!slots_[i].valid) {
      chosen = &slots_[i];
    }
  }
  if (chosen == nullptr) {
    chosen = &slots_[0];
  }
  *chosen = StoreSlot{true, reg, offset, value};
}

void ValueTracker::store_cache_drop(std::uint8_t reg, std::int32_t offset) {
  for (StoreSlot& slot : slots_) {
    if (slot.valid && slot.base == reg && slot.offset == offset) {
      slot.valid = false;
    }
  }
}

void ValueTracker::store_cache_clear() { slots_.fill(StoreSlot{}); }

// Slots and copies that name this register describe its old value, so they must go along with its
// own facts. Constants computed from it elsewhere stay, as they no longer depend on it.
void ValueTracker::forget_register(std::uint8_t reg) {
  if (reg >= kRegCount) {
    return;
  }
  regs_[reg] = RegisterFacts{};
  for (StoreSlot& slot : slots_) {
    if (slot.valid && slot.base == reg) {
      slot.valid = false;
    }
  }
  for (RegisterFacts& facts : regs_) {
    if (facts.copy.valid && facts.copy.src == reg) {
      facts.copy.valid = false;
    }
  }
}

}  // namespace gbavantro::finder_detail
