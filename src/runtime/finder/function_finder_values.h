// The forward register model of one sweep: what each register is known to hold, a small cache
// of words stored through base registers, a pending compare bound and a pending table load. It
// names the targets of indirect branches whose operands are known, recognises switch tables
// (a bounded, scaled table load followed by an indirect jump) and finds code pointers in literal
// pools. Straight-line only: it never merges paths and only ever adds targets and seeds.
#pragma once

#include <array>
#include <cstdint>

#include "armv4t/arm_ir.h"
#include "runtime/finder/function_finder.h"

namespace gbavantro::finder_detail {

struct ConstFact {
  bool valid = false;
  std::uint32_t value = 0;
};
// The register equals `src` plus `offset`, as of when the fact was set.
struct CopyFact {
  bool valid = false;
  std::uint8_t src = 0;
  std::int32_t offset = 0;
};
// The register's unsigned value is at most `bound`.
struct BoundFact {
  bool valid = false;
  std::int32_t bound = 0;
};
// The register equals `src` << `amount`; the bound is the source's.
struct ShiftedIndexFact {
  bool valid = false;
  std::uint8_t amount = 0;
  std::uint8_t src = 0;
  bool bound_valid = false;
  std::int32_t bound = 0;
};
// The register equals base + index * scale, index at most bound.
struct TableAddressFact {
  bool valid = false;
  std::uint32_t base = 0;
  std::uint32_t scale = 0;
  bool bound_valid = false;
  std::int32_t bound = 0;
};

struct RegisterFacts {
  ConstFact constant;
  CopyFact copy;
  BoundFact bound;
  ShiftedIndexFact index;
  TableAddressFact table;
};

// The word at base register + offset holds value.
struct StoreSlot {
  bool valid = false;
  std::uint8_t base = 0;
  std::int32_t offset = 0;
  std::uint32_t value = 0;
};

inline constexpr std::size_t kStoreSlots = 8;
inline constexpr std::uint32_t kJumpTableEntrySize = 4;

class ValueTracker {
 public:
  ValueTracker(FunctionFinder& finder, Function& fn);

  // A bound known on entry (a BLS/BCC to this function's start).
  void set_entry_bound(std::uint8_t reg, std::int32_t bound);

  // Indirect-branch targets, jump-table dispatch and detection, compare bounds, then the
  // store cache and register facts, for one swept instruction.
  void step(const armv4t::Instr& in);

 private:
  struct PendingCompare {
    bool valid = false;
    std::uint32_t address = 0;
    std::uint8_t reg = 0;
    std::uint32_t imm = 0;
  };
  struct PendingTableLoad {
    bool valid = false;
    std::uint8_t reg = 0;
    std::uint32_t base = 0;
    bool bounded = false;
    std::uint32_t count = 0;
  };

  // function_finder_values.cpp
  void computed_targets(const armv4t::Instr& in);
  void update_store_cache(const armv4t::Instr& in);
  void update_register_facts(const armv4t::Instr& in);
  void literal_probe(std::uint32_t value);
  bool constant_of(std::uint8_t reg, std::uint32_t* out) const;
  bool load_base_value(const armv4t::Instr& in, std::uint32_t* out) const;
  bool store_cache_lookup(std::uint8_t reg, std::int32_t offset, std::uint32_t* out) const;
  void store_cache_put(std::uint8_t reg, std::int32_t offset, std::uint32_t value);
  void store_cache_drop(std::uint8_t reg, std::int32_t offset);
  void store_cache_clear();
  void forget_register(std::uint8_t reg);
  std::uint32_t pc_operand(const armv4t::Instr& in) const;
  std::uint32_t pc_address(const armv4t::Instr& in) const;
  std::uint32_t pc_stored(const armv4t::Instr& in) const;

  // function_finder_jump_tables.cpp
  void dispatch_pending(const armv4t::Instr& in);
  void detect_table_load(const armv4t::Instr& in);
  void compare_bounds(const armv4t::Instr& in);
  bool calls_bx_veneer(std::uint32_t target, std::uint8_t reg) const;
  void validate_jump_table(std::uint32_t table_base, std::uint32_t site, bool is_bx,
                           std::uint32_t want);

  FunctionFinder& finder_;
  Function& fn_;
  std::array<RegisterFacts, 16> regs_{};
  // The facts as they were before the current instruction: operand reads use them.
  std::array<RegisterFacts, 16> old_{};
  std::array<StoreSlot, kStoreSlots> slots_{};
  PendingCompare compare_;
  PendingTableLoad table_load_;
};

}  // namespace gbavantro::finder_detail
