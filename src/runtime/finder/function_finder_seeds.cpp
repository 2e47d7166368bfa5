// Seeds for functions that no swept branch reaches: prologues inside code copies (code the game
// copies into RAM and calls through pointers), and tables of code pointers into the AOT window.
// Both are guesses: a discovery from them is withdrawn when it runs into data.
#include <unordered_set>

#include "armv4t/arm_decode.h"
#include "runtime/finder/function_finder.h"
#include "runtime/finder/function_finder_decode.h"

namespace gbavantro {

using namespace finder_detail;

namespace {

// MOV r12, sp: the frame-pointer prologue saves sp in r12 before the push.
inline constexpr std::uint32_t kArmMovR12Sp = 0xE1A0C00D;
// Thumb PUSH {rlist[, lr]}: 1011 010R, and at least one register.
inline constexpr std::uint16_t kThumbPushMask = 0xFE00;
inline constexpr std::uint16_t kThumbPushBits = 0xB400;
inline constexpr std::uint16_t kThumbPushListMask = 0x01FF;
inline constexpr std::uint32_t kMaxTableWords = 1024;
inline constexpr std::uint32_t kWordBytes = 4;
inline constexpr std::uint32_t kThumbBit = 1;
inline constexpr std::uint32_t kArmAlignBit = 2;
inline constexpr std::size_t kMinTableEntries = 2;

// The end of the copy is summed in 64 bits, so a copy that reaches the top of the address space
// still holds its seeds: dest 0xFFFFFF00 with size 0x100 ends at 0x100000000, which 32 bits would
// wrap to 0.
bool copy_holds_seed(const std::vector<FunctionSeed>& seeds, const CodeCopy& copy, CpuMode mode) {
  for (const FunctionSeed& seed : seeds) {
    if (seed.mode == mode && seed.addr >= copy.dest &&
        static_cast<std::uint64_t>(seed.addr) < static_cast<std::uint64_t>(copy.dest) + copy.size) {
      return true;
    }
  }
  return false;
}

}  // namespace

// A copy is scanned for prologues of a mode only if a seed of that mode already lies in it. That
// test reads the seeds as they were on entry, so guesses found in one copy never open the scan of
// another. The caller appends the returned list.
std::vector<FunctionSeed> FunctionFinder::collect_code_copy_seeds() const {
  std::unordered_set<std::uint64_t> keys;
  for (const FunctionSeed& seed : seeds) {
    keys.insert(function_key(seed.addr, seed.mode));
  }
  std::vector<FunctionSeed> found;
  for (const CodeCopy& copy : code_copies) {
    const std::uint64_t copy_end = static_cast<std::uint64_t>(copy.dest) + copy.size;
    if (copy_holds_seed(seeds, copy, CpuMode::ARM)) {
      for (std::uint64_t j = (copy.dest + std::uint64_t{kWordAlignMask}) & ~std::uint64_t{kWordAlignMask};
           j + kFinderArmInstrSize <= copy_end; j += kFinderArmInstrSize) {
        const auto at = static_cast<std::uint32_t>(j);
        if (!can_read_at(at, kFinderArmInstrSize)) {
          break;
        }
        const armv4t::Instr push = armv4t::ArmDecoder::decode(read_u32(at), at);
        if (!is_stmdb_sp_writeback(push) || push.block.reg_list == 0) {
          continue;
        }
        std::uint32_t candidate = at;
        // The word before the push belongs to the function when it saves sp, so the seed moves
        // back onto it. The bound keeps that step inside the copy: with dest 0x03000000, a push at
        // 0x03000004 may move back to 0x03000000, but a push at dest itself stays.
        if (j >= static_cast<std::uint64_t>(copy.dest) + kFinderArmInstrSize &&
            read_u32(at - kFinderArmInstrSize) == kArmMovR12Sp) {
          candidate = at - kFinderArmInstrSize;
        }
        if (looks_like_code(candidate, CpuMode::ARM, true) &&
            keys.insert(function_key(candidate, CpuMode::ARM)).second) {
          found.push_back(FunctionSeed{candidate, CpuMode::ARM, {}, candidate - copy.dest + copy.src,
                                       true, false});
        }
      }
    }
    if (copy_holds_seed(seeds, copy, CpuMode::THUMB)) {
      for (std::uint64_t i = (copy.dest + std::uint64_t{1}) & ~std::uint64_t{1};
           i + kFinderThumbInstrSize <= copy_end; i += kFinderThumbInstrSize) {
        const auto at = static_cast<std::uint32_t>(i);
        if (!can_read_at(at, kFinderThumbInstrSize)) {
          break;
        }
        const std::uint16_t half = read_u16(at);
        // 0xB5F0 passes: masked with 0xFE00 it gives 0xB400, and its list bits are 0x1F0. 0xB400
        // has the right opcode but an empty list, so it is skipped.
        if ((half & kThumbPushMask) != kThumbPushBits || (half & kThumbPushListMask) == 0) {
          continue;
        }
        if (looks_like_code(at, CpuMode::THUMB, true) &&
            keys.insert(function_key(at, CpuMode::THUMB)).second) {
          found.push_back(FunctionSeed{at, CpuMode::THUMB, {}, at - copy.dest + copy.src, true, false});
        }
      }
    }
  }
  return found;
}

// Seeds found here wait in table_seeds until children_of queues them. The insert into
// harvested_tables comes last in the condition, so only a start that passed the other tests is
// marked, and each is read once.
void FunctionFinder::harvest_aot_pointer_table(std::uint32_t start) {
  if (aot_lo >= aot_hi || (start & kWordAlignMask) != 0 || !in_image(start) ||
      !harvested_tables.insert(start).second) {
    return;
  }
  struct Entry {
    std::uint32_t word;
    std::uint32_t target;
  };
  std::vector<Entry> entries;
  for (std::uint32_t i = 0; i < kMaxTableWords; ++i) {
    const std::uint32_t at = start + i * kWordBytes;
    if (!can_read_at(at, kWordBytes)) {
      break;
    }
    const std::uint32_t word = read_u32(at);
    const std::uint32_t target = word & ~kThumbBit;
    // An even word must be word-aligned to be an ARM pointer: 0x08000102 ends the table, while
    // 0x08000103 is kept as a Thumb pointer to 0x08000102.
    if (((word & kThumbBit) == 0 && (word & kArmAlignBit) != 0) || target < aot_lo ||
        target >= aot_hi) {
      break;
    }
    entries.push_back(Entry{word, target});
  }
  if (entries.size() < kMinTableEntries) {
    return;
  }

  // Classify the distinct targets, in table order.
  std::unordered_set<std::uint32_t> seen;
  std::size_t all = 0;
  std::size_t thumb_coded = 0;
  std::size_t thumb_prologue = 0;
  std::size_t arm_prologue = 0;
  for (const Entry& e : entries) {
    // Repeated pointers vote once. A table of ten identical entries has one distinct target and
    // cannot reach the two that every kind requires.
    if (!seen.insert(e.target).second) {
      continue;
    }
    ++all;
    const bool looks_thumb = looks_like_code(e.target, CpuMode::THUMB, true);
    if ((e.word & kThumbBit) != 0 && looks_thumb) {
      ++thumb_coded;
    }
    if (is_thumb_func_prologue(e.target) && looks_thumb) {
      ++thumb_prologue;
    } else if (is_arm_func_prologue(e.target) && looks_like_code(e.target, CpuMode::ARM, true)) {
      ++arm_prologue;
    }
  }

  enum class TableKind { kNone, kMixed, kThumb, kArm };
  TableKind kind = TableKind::kNone;
  // At least two targets and at least half of the distinct ones must agree: of five, three suffice
  // (6 >= 5) and two do not (4 < 5). This case goes first because here bit 0 tells the mode of
  // each entry; the other two kinds impose one mode on the whole table.
  if (thumb_coded >= 2 && 2 * thumb_coded >= all) {
    kind = TableKind::kMixed;
  } else if (thumb_prologue >= 2 && 2 * thumb_prologue >= all && arm_prologue == 0) {
    kind = TableKind::kThumb;
  } else if (thumb_prologue == 0 && arm_prologue >= 2 && 2 * arm_prologue >= all) {
    kind = TableKind::kArm;
  }
  if (kind == TableKind::kNone) {
    return;
  }

  bool seeded = false;
  for (const Entry& e : entries) {
    CpuMode mode = kind == TableKind::kArm ? CpuMode::ARM : CpuMode::THUMB;
    if (kind == TableKind::kMixed) {
      mode = (e.word & kThumbBit) != 0 ? CpuMode::THUMB : CpuMode::ARM;
    }
    // The vote accepts the table, not its entries, so each is tested again. An ARM entry also
    // needs a prologue, which leaves table_seeds_without_prologue counting Thumb seeds only.
    if (!looks_like_code(e.target, mode, true) ||
        (mode == CpuMode::ARM && !is_arm_func_prologue(e.target))) {
      continue;
    }
    // These keys are shared by all tables, so a table whose targets were all seeded earlier adds
    // nothing and is not counted as harvested.
    if (!harvested_keys.insert(function_key(e.target, mode)).second) {
      continue;
    }
    table_seeds.push_back(FunctionSeed{e.target, mode, {}, 0, true, false});
    const bool prologue = mode == CpuMode::THUMB ? is_thumb_func_prologue(e.target)
                                                 : is_arm_func_prologue(e.target);
    ++(prologue ? table_seeds_with_prologue : table_seeds_without_prologue);
    seeded = true;
  }
  if (seeded) {
    ++pointer_tables_harvested;
  }
}

}  // namespace gbavantro
