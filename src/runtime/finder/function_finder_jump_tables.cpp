// Switch tables: a bounded compare, a scaled load from a table in the image, then an indirect
// jump through the loaded register. Accepted tables become data ranges, and their entries
// become seeds named after the table.
#include <cstdio>

#include "platform/env_switch.h"
#include "runtime/finder/function_finder_decode.h"
#include "runtime/finder/function_finder_values.h"

namespace gbavantro {

// Recognises a switch in stages, with one pending compare and one pending table load as state
// between instructions. compare_bounds turns a compare and the branch right after it into an upper
// limit for a register; detect_table_load remembers a scaled load together with that limit;
// dispatch_pending waits for a jump through the loaded register. validate_jump_table then reads
// the table entry by entry and either rejects it or records it, its data range and its seeds. The
// two environment switches are read on first use and keep that value for the life of the process.
bool jump_table_detection_enabled() {
  static const bool disabled = env::is_on("GBAVANTRO_NO_JT", env::Rule::kPresence);
  return !disabled;
}

bool jt_report_enabled() {
  static const bool enabled = env::is_on("GBAVANTRO_JT_REPORT", env::Rule::kPresence);
  return enabled;
}

}  // namespace gbavantro

namespace gbavantro::finder_detail {

namespace {

using armv4t::Cond;
using armv4t::Instr;
using armv4t::IrOp;
using armv4t::ShiftType;

// Without a bound the entries themselves are the only evidence, so at least two must pass and each
// must decode for six instructions. With a bound the entry count is known and one instruction per
// entry is enough.
inline constexpr std::uint32_t kUnboundedTableLimit = 1024;
inline constexpr std::uint32_t kUnboundedMinEntries = 2;
inline constexpr std::uint32_t kUnboundedEntryInstrs = 6;
inline constexpr std::uint32_t kBoundedEntryInstrs = 1;
inline constexpr std::uint8_t kTableIndexShift = 2;  // word entries: index << 2
inline constexpr std::uint32_t kThumbBit = 1;
inline constexpr std::uint32_t kArmAlignBit = 2;
// Room for the longest name: "autojt_", eight hex digits, an underscore, up to ten decimal digits
// and the terminator make 27 bytes.
inline constexpr std::size_t kSeedNameSize = 32;

struct TableEntry {
  std::uint32_t target;
  CpuMode mode;
};

}  // namespace

// The target is always decoded as Thumb, and only its first instruction counts: it must be a BX
// through the given register.
bool ValueTracker::calls_bx_veneer(std::uint32_t target, std::uint8_t reg) const {
  if (!finder_.can_read_at(target, kFinderThumbInstrSize)) {
    return false;
  }
  const Instr veneer = armv4t::ThumbDecoder::decode(finder_.read_u16(target), target);
  return veneer.op == IrOp::BX && veneer.rm == reg;
}

// The dispatch test has to come before the test that drops the load. BX r0 carries rd 0, so with
// the loaded address in r0 the opposite order would discard the load at the jump it was waiting
// for.
void ValueTracker::dispatch_pending(const Instr& in) {
  if (!table_load_.valid) {
    return;
  }
  const std::uint8_t reg = table_load_.reg;
  bool dispatch = false;
  bool is_bx = false;
  std::uint32_t call = 0;
  if (in.op == IrOp::BX && in.rm == reg) {
    dispatch = is_bx = true;
  } else if (in.rd == kRegPc && plain_register(in.op2) && in.op2.rm == reg) {
    dispatch = true;
  } else if (in.is_call && in.target != 0 && calls_bx_veneer(in.target, reg)) {
    dispatch = is_bx = true;  // a call into a veneer that branches through the register
  } else if (fn_.mode == CpuMode::THUMB && in.op == IrOp::BL_HI &&
             thumb_bl_pair_target(finder_, fn_, in, &call) && calls_bx_veneer(call, reg)) {
    dispatch = is_bx = true;
  }
  if (dispatch) {
    ++finder_.jump_table_candidates;
    const PendingTableLoad load = table_load_;
    table_load_.valid = false;
    // A count of 0 tells the validator that no bound is known.
    validate_jump_table(load.base, in.address, is_bx, load.bounded ? load.count : 0);
    return;
  }
  if (in.rd == reg) {
    table_load_.valid = false;
  }
}

void ValueTracker::detect_table_load(const Instr& in) {
  if (in.op != IrOp::LDR) {
    return;
  }
  std::uint32_t value = 0;
  if (in.mem.reg_offset) {
    const std::uint8_t index = in.mem.offset_rm;
    if (index < kRegCount && in.mem.offset_shift_type == ShiftType::LSL &&
        in.mem.offset_shift_amount == kTableIndexShift && constant_of(in.mem.base, &value) &&
        finder_.in_image(value)) {
      const BoundFact& bound = old_[index].bound;
      // The bound is the highest index, so the entry count is one more: index at most 7 means 8
      // entries. Without a valid bound the count is not used.
      table_load_ = PendingTableLoad{true, in.rd, value, bound.valid,
                                     static_cast<std::uint32_t>(bound.bound) + 1};
    }
    return;
  }
  if (in.mem.base >= kRegCount) {
    return;
  }
  const TableAddressFact& table = old_[in.mem.base].table;
  if (table.valid && table.scale == kJumpTableEntrySize) {
    // An immediate offset on the load moves the start of the table: an address fact with base
    // 0x08001000 and a load at #4 give a table at 0x08001004.
    table_load_ = PendingTableLoad{true, in.rd,
                                   table.base + static_cast<std::uint32_t>(signed_offset(in.mem)),
                                   table.bound_valid, static_cast<std::uint32_t>(table.bound) + 1};
  }
}

void ValueTracker::compare_bounds(const Instr& in) {
  if (compare_.valid) {
    const PendingCompare cmp = compare_;
    // A compare counts only for the instruction directly after it, so it is used up here whether
    // or not that is a branch.
    compare_.valid = false;
    if (in.is_branch && in.address == cmp.address + mode_instr_size(fn_.mode)) {
      bool known = false;
      std::int32_t bound = 0;
      // HI and LS split above the immediate, CS and CC at it: CMP r0, #7 with BHI and CMP r0, #8
      // with BCS both leave r0 at most 7. An immediate of 0 is excluded for CS and CC, since no
      // unsigned value lies below it.
      if (in.cond == Cond::HI || in.cond == Cond::LS) {
        known = true;
        bound = static_cast<std::int32_t>(cmp.imm);
      } else if ((in.cond == Cond::CS || in.cond == Cond::CC) && cmp.imm != 0) {
        known = true;
        bound = static_cast<std::int32_t>(cmp.imm - 1);
      }
      if (known && (in.cond == Cond::HI || in.cond == Cond::CS)) {
        // Taken when out of range: the code after the branch sees the register in range.
        if (cmp.reg < kRegPc) {
          regs_[cmp.reg].bound = BoundFact{true, bound};
        }
      } else if (known && in.target != 0) {
        // Taken when in range: the bound holds where the branch lands.
        finder_.seed_bounds[in.target] = FunctionFinder::SeedBound{cmp.reg, bound};
      }
    }
  }
  // Recorded after the old compare is used up, so of two compares in a row the second one stands.
  if (in.op == IrOp::CMP && !in.op2.is_reg && in.rn < kRegCount) {
    compare_ = PendingCompare{true, in.address, in.rn, in.op2.imm};
  }
}

// Reads entries until one fails or the limit is reached. A bounded table (want not 0) must yield
// exactly want entries; an unbounded one simply ends at the first bad entry and needs two good
// ones.
void ValueTracker::validate_jump_table(std::uint32_t table_base, std::uint32_t site, bool is_bx,
                                       std::uint32_t want) {
  if (!finder_.tried_table_bases.insert(table_base).second) {
    return;  // one table, examined once, however many sites dispatch through it
  }
  const std::uint32_t limit = want != 0 ? want : kUnboundedTableLimit;
  const std::uint32_t decode_count = want != 0 ? kBoundedEntryInstrs : kUnboundedEntryInstrs;
  std::vector<TableEntry> entries;
  bool overlap = false;
  for (std::uint32_t i = 0; entries.size() < limit; ++i) {
    const std::uint32_t slot = table_base + i * kJumpTableEntrySize;
    if (!finder_.can_read_at(slot, kJumpTableEntrySize)) {
      break;
    }
    if (finder_.addr_in_data_range(slot)) {
      // Only a first slot inside known data counts as an overlap. Further on, the range just ends
      // the table, and an unbounded one may still be accepted with the entries before it.
      overlap = i == 0;
      break;
    }
    const std::uint32_t word = finder_.read_u32(slot);
    TableEntry entry{};
    if (is_bx) {
      if ((word & kThumbBit) == 0 && (word & kArmAlignBit) != 0) {
        break;  // neither a Thumb address nor a word-aligned ARM one
      }
      // BX takes the mode from bit 0 of each entry, so one table may mix both modes. The other
      // dispatch stays in the function's mode and the low bits are simply cleared.
      entry = TableEntry{word & ~kThumbBit, (word & kThumbBit) != 0 ? CpuMode::THUMB : CpuMode::ARM};
    } else if (fn_.mode == CpuMode::THUMB) {
      entry = TableEntry{word & ~kThumbBit, CpuMode::THUMB};
    } else {
      entry = TableEntry{word & ~kWordAlignMask, CpuMode::ARM};
    }
    std::uint32_t mapped = 0;
    if (entry.target == 0 || !finder_.in_image(entry.target) ||
        finder_.addr_in_data_range(entry.target) ||
        !finder_.map_addr_to_source(entry.target, &mapped) ||
        !finder_.decodes_cleanly(entry.target, entry.mode, decode_count)) {
      break;
    }
    entries.push_back(entry);
  }
  const std::size_t got = entries.size();
  const bool accepted = want != 0 ? got == want : got >= kUnboundedMinEntries;
  if (jt_report_enabled()) {
    std::fprintf(stderr, "[jt] base=0x%08X site=0x%08X %-6s bound=%-4s want=%u got=%zu -> %s\n",
                 table_base, site, is_bx ? "BX" : "MOVpc", want != 0 ? "yes" : "no", want, got,
                 accepted ? "EMIT" : (overlap ? "overlap" : "reject"));
  }
  if (!accepted) {
    if (overlap) {
      ++finder_.jump_tables_overlapping;
    } else if (want != 0) {
      ++finder_.jump_tables_rejected_bounded;
    } else {
      ++finder_.jump_tables_rejected_unbounded;
    }
    return;
  }
  const auto count = static_cast<std::uint32_t>(got);
  // From here on, sweeps stop at the table and other tables end where it begins. Eight word
  // entries at 0x08001000 cover the bytes up to 0x08001020.
  finder_.add_data_range(table_base, table_base + kJumpTableEntrySize * count, "auto jump_table");
  for (std::uint32_t i = 0; i < count; ++i) {
    char name[kSeedNameSize];
    std::snprintf(name, sizeof name, "autojt_%08X_%02u", table_base, i);
    // Cases that share a target each queue a seed; the function is swept once, under the name of
    // the seed that is taken first.
    finder_.pending_seeds.push_back(FunctionSeed{entries[i].target, entries[i].mode, name, 0, false, false});
    ++finder_.jump_table_seeds;
  }
  finder_.jump_tables.push_back(
      JumpTableRecord{table_base, kJumpTableEntrySize, count, site, fn_.mode, is_bx, want != 0});
  ++finder_.jump_tables_emitted;
}

}  // namespace gbavantro::finder_detail
