// How one instruction changes what the sweep knows: the store cache, then the facts of the
// instruction's rd field. Every record carries an rd field, also where the instruction has no
// destination (0 for branches and block transfers, the stored register for stores), and the
// rules apply to it all the same: a branch or an STM forgets r0 (a branch keeps the bound).
#include <bit>

#include "runtime/finder/function_finder_decode.h"
#include "runtime/finder/function_finder_values.h"

namespace gbavantro::finder_detail {

namespace {

using armv4t::Instr;
using armv4t::IrOp;
using armv4t::ShiftType;

// Carries the tracker's knowledge across one instruction. update_store_cache files stored words
// whose value and address are known as base register plus offset, and drops slots that a store may
// have changed. update_register_facts works out new facts for rd from old_, the state before the
// instruction, and writes them to regs_, so an instruction may read and write the same register.
// Constants loaded relative to pc also go to literal_probe, which may queue them as speculative
// seeds. The index and table facts built here are what the jump-table detection later reads.
inline constexpr std::int32_t kWord = 4;
inline constexpr std::uint32_t kLiteralProbeInstrs = 6;
inline constexpr std::uint32_t kArmThumbBit = 1;
inline constexpr std::uint32_t kArmAlignBit = 2;

std::int32_t register_count(std::uint16_t list) {
  return static_cast<std::int32_t>(std::popcount(static_cast<unsigned>(list)));
}

// Offset from the base of the word an STM stores for register r (k listed registers below
// it, n in all), before any writeback.
std::int32_t stm_slot_offset(const armv4t::BlockTransfer& block, std::int32_t k, std::int32_t n) {
  // The lowest listed register gets the lowest address. For {r4, r5, lr}, n is 3 and k runs 0, 1,
  // 2: increment-after gives 0, 4, 8, increment-before 4, 8, 12, decrement-before -12, -8, -4 and
  // decrement-after -8, -4, 0.
  if (block.add) {
    return block.pre_index ? kWord * k + kWord : kWord * k;
  }
  return block.pre_index ? kWord * k - kWord * n : kWord * k - kWord * n + kWord;
}

}  // namespace

// A slot may be kept only while no later store can have changed its word. A store whose address is
// not tracked could hit any slot, so it clears the whole cache, and so does a byte or halfword
// store. Instructions other than STR, STRB, STRH and STM leave the cache as it is.
void ValueTracker::update_store_cache(const Instr& in) {
  if (in.op == IrOp::STR) {
    if (in.mem.writeback || in.mem.reg_offset || in.mem.base >= kRegPc) {
      store_cache_clear();
      return;
    }
    std::uint32_t value = 0;
    if (in.rd == kRegPc) {
      value = pc_stored(in);
    } else if (!constant_of(in.rd, &value)) {
      store_cache_clear();
      return;
    }
    std::uint8_t reg = in.mem.base;
    std::int32_t offset = signed_offset(in.mem);
    // A base that copies another register is replaced by that register, so one word is not filed
    // under two names. With r7 a copy of sp at offset 0, a store to [r7, #8] is filed as sp plus
    // 8.
    if (old_[reg].copy.valid) {
      offset += old_[reg].copy.offset;
      reg = old_[reg].copy.src;
    }
    store_cache_put(reg, offset, value);
    return;
  }
  if (in.op == IrOp::STRB || in.op == IrOp::STRH) {
    store_cache_clear();
    return;
  }
  if (in.op != IrOp::STM) {
    return;
  }
  const armv4t::BlockTransfer& block = in.block;
  if (block.base >= kRegPc || block.reg_list == 0) {
    store_cache_clear();
    return;
  }
  const std::int32_t n = register_count(block.reg_list);
  const CopyFact copy = old_[block.base].copy;
  // Worked example: pushing {r4, lr} puts the words at -8 and -4 from the old sp. With n = 2 the
  // shift is +8, so they are filed at 0 and 4 from the new sp.
  std::int32_t writeback_shift = 0;
  if (block.writeback) {
    if (copy.valid) {
      store_cache_clear();
    } else {
      for (StoreSlot& slot : slots_) {
        if (slot.valid && slot.base == block.base) {
          slot.valid = false;
        }
      }
    }
    // Slots are kept relative to the updated base.
    writeback_shift = block.add ? -kWord * n : kWord * n;
  }
  for (std::uint8_t r = 0; r < kRegCount; ++r) {
    if ((block.reg_list & (1u << r)) == 0) {
      continue;
    }
    // Counts the listed registers below r: for {r4, r5, lr}, lr gets k = 2.
    const std::int32_t k = register_count(static_cast<std::uint16_t>(block.reg_list & ((1u << r) - 1)));
    std::int32_t offset = stm_slot_offset(block, k, n) + writeback_shift;
    std::uint8_t reg = block.base;
    if (copy.valid) {
      offset += copy.offset;
      reg = copy.src;
    }
    std::uint32_t value = 0;
    if (constant_of(r, &value)) {
      store_cache_put(reg, offset, value);
    } else {
      // The address is known even though the value is not, so only this one slot goes stale and
      // the others stay.
      store_cache_drop(reg, offset);
    }
  }
}

// The new facts start out invalid and are filled in only by a matching rule, so an instruction
// that no rule covers leaves rd unknown rather than with its old facts.
void ValueTracker::update_register_facts(const Instr& in) {
  const std::uint8_t rd = in.rd;
  if (rd < kRegCount) {
    ConstFact constant;
    CopyFact copy;
    ShiftedIndexFact index;
    TableAddressFact table;
    std::uint32_t value = 0;
    const bool dp_imm = !in.op2.is_reg;
    const bool is_mov_reg = in.op == IrOp::MOV && in.op2.is_reg && !in.op2.shift_by_reg;

    if (in.op == IrOp::MOV && dp_imm) {
      constant = ConstFact{true, in.op2.imm};
    } else if (is_mov_reg && in.op2.shift_amount == 0) {
      const std::uint8_t src = in.op2.rm;
      if (src == kRegPc) {
        constant = ConstFact{true, pc_operand(in)};
      } else if (constant_of(src, &value)) {
        constant = ConstFact{true, value};
      }
      // A copy of a copy points at the first register. After MOV r1, r0 and MOV r2, r1, r2 is
      // based on r0, so overwriting r1 does not spoil it.
      copy = src < kRegCount && old_[src].copy.valid ? old_[src].copy : CopyFact{true, src, 0};
    } else if ((in.op == IrOp::ADD || in.op == IrOp::SUB) && dp_imm) {
      if (in.op == IrOp::ADD && in.rn == kRegPc) {
        constant = ConstFact{true, pc_address(in) + in.op2.imm};
      } else if (constant_of(in.rn, &value)) {
        // Unsigned arithmetic wraps modulo 2^32, just as the register does.
        constant = ConstFact{true, in.op == IrOp::ADD ? value + in.op2.imm : value - in.op2.imm};
      }
    } else if (in.op == IrOp::LDR && !in.mem.reg_offset && !in.mem.writeback) {
      std::uint32_t address = 0;
      if (load_base_value(in, &address) && finder_.can_read_at(address, 4)) {
        value = rotated_word(finder_, address);
        constant = ConstFact{true, value};
        // Only a pc-relative load is taken as a literal. The switch governs the probe alone; table
        // harvesting is called either way.
        if (in.mem.base == kRegPc) {
          if (finder_.probe_literal_pointers) {
            literal_probe(value);
          }
          finder_.harvest_aot_pointer_table(value);
        }
      }
    }

    // Index and table-address facts: the two halves of a scaled table lookup.
    if (is_mov_reg && in.op2.shift_type == ShiftType::LSL && in.op2.shift_amount != 0 &&
        in.op2.rm < kRegCount) {
      // The source register's bound is saved with the index because that register may be
      // overwritten before the table load. LSL r1, r0, #2 with r0 at most 7 records amount 2,
      // source r0 and bound 7.
      const RegisterFacts& src = old_[in.op2.rm];
      index = ShiftedIndexFact{true, in.op2.shift_amount, in.op2.rm, src.bound.valid, src.bound.bound};
    } else if (is_mov_reg && in.op2.shift_amount == 0 && in.op2.rm != rd && in.op2.rm < kRegCount) {
      index = old_[in.op2.rm].index;
      table = old_[in.op2.rm].table;
    } else if (in.op == IrOp::ADD && in.op2.is_reg && !in.op2.shift_by_reg && in.op2.rm < kRegCount) {
      std::uint32_t rn_value = 0;
      std::uint32_t rm_value = 0;
      // Either operand of the ADD may be the table; it is recognised by a known value that lies in
      // the image.
      const bool rn_table = constant_of(in.rn, &rn_value) && finder_.in_image(rn_value);
      const bool rm_table = constant_of(in.op2.rm, &rm_value) && finder_.in_image(rm_value);
      if (in.op2.shift_amount != 0) {
        // Shift and add in one instruction: ADD r1, r2, r0, LSL #2 gives a scale of 4 and takes
        // its bound straight from r0.
        if (in.op2.shift_type == ShiftType::LSL && rn_table) {
          const BoundFact& b = old_[in.op2.rm].bound;
          table = TableAddressFact{true, rn_value, 1u << in.op2.shift_amount, b.valid, b.bound};
        }
      } else {
        auto from_index = [this](std::uint32_t table_base, const ShiftedIndexFact& idx) {
          TableAddressFact t{true, table_base, 1u << idx.amount, idx.bound_valid, idx.bound};
          // If the index had no bound when it was shifted, the compare may have come after the
          // shift, so the bound its source register has now is used.
          if (!t.bound_valid && idx.src < kRegCount && old_[idx.src].bound.valid) {
            t.bound_valid = true;
            t.bound = old_[idx.src].bound.bound;
          }
          return t;
        };
        if (rn_table && old_[in.op2.rm].index.valid) {
          table = from_index(rn_value, old_[in.op2.rm].index);
        } else if (rm_table && in.rn < kRegCount && old_[in.rn].index.valid) {
          table = from_index(rm_value, old_[in.rn].index);
        }
      }
    }

    // Whatever was based on the old value of rd is stale now.
    for (StoreSlot& slot : slots_) {
      if (slot.valid && slot.base == rd) {
        slot.valid = false;
      }
    }
    for (RegisterFacts& facts : regs_) {
      if (facts.copy.valid && facts.copy.src == rd) {
        facts.copy.valid = false;
      }
    }
    if (rd != kRegPc) {
      RegisterFacts& facts = regs_[rd];
      facts.constant = constant;
      facts.copy = copy;
      facts.index = index;
      facts.table = table;
      // Branch records carry rd 0, so clearing here would wipe the bound of r0 at the very branch
      // where compare_bounds sets it.
      if (!in.is_branch) {
        facts.bound = BoundFact{};
      }
    }
  }

  // The base has moved, and its new value is not computed here.
  if (is_single_transfer(in.op) && in.mem.writeback) {
    forget_register(in.mem.base);
  }
  if (in.op == IrOp::LDM) {
    // An empty register list is treated as loading pc.
    const std::uint16_t list = in.block.reg_list == 0 ? (1u << kRegPc) : in.block.reg_list;
    for (std::uint8_t r = 0; r < kRegCount; ++r) {
      if ((list & (1u << r)) != 0) {
        forget_register(r);
      }
    }
    if (in.block.writeback) {
      forget_register(in.block.base);
    }
  }
}

// The low bits choose the mode: 0x08001235 is tried as Thumb code at 0x08001234, 0x08001238 as ARM
// code, and 0x08001236 is neither. The counter includes values that are rejected.
void ValueTracker::literal_probe(std::uint32_t value) {
  ++finder_.literal_probes;
  std::uint32_t candidate = value & ~kArmThumbBit;
  CpuMode mode = CpuMode::THUMB;
  if ((value & kArmThumbBit) == 0) {
    if ((value & kArmAlignBit) != 0) {
      return;
    }
    mode = CpuMode::ARM;
  }
  std::uint32_t mapped = 0;
  if (!finder_.in_image(candidate) || finder_.addr_in_data_range(candidate) ||
      !finder_.map_addr_to_source(candidate, &mapped)) {
    return;
  }
  if (!finder_.decodes_cleanly(candidate, mode, kLiteralProbeInstrs)) {
    return;
  }
  // An ARM word in a pool is as often a constant as a pointer: demand a prologue.
  if (mode == CpuMode::ARM && !finder_.is_arm_func_prologue(candidate)) {
    return;
  }
  ++finder_.literal_pointer_seeds;
  // Queued as speculative, so that the sweep from it can be withdrawn if it runs into data. The
  // same literal may be queued more than once; discover_one ignores a key it already has.
  finder_.pointer_seeds.push_back(FunctionSeed{candidate, mode, {}, 0, true, false});
}

}  // namespace gbavantro::finder_detail
