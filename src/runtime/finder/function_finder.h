// The function finder: turns a guest code image plus seed addresses into a list of guest
// functions (start, instruction set, end of code, branch targets, resume points), which the
// function emitter translates one by one. Used ahead of time over the cartridge image and, at
// run time, by the overlay compiler over a memory image with one seed. Single-threaded: one
// finder belongs to one thread at a time.
//
// Every read of the image is bounds-checked: at run time the image holds guest-controlled
// bytes, and a pointer or table may point anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/finder/function_finder_types.h"

namespace gbavantro {

class FunctionFinder {
 public:
  struct SeedBound {
    std::uint8_t reg = 0;
    std::int32_t bound = 0;  // highest unsigned value the register holds on entry
  };

  // The image is borrowed: the caller keeps it alive for the finder's lifetime.
  FunctionFinder(const std::uint8_t* image, std::uint64_t image_size, std::uint32_t base);

  // Configuration, before run().
  void add_seed(const FunctionSeed& seed);
  void add_data_range(std::uint32_t start, std::uint32_t end, std::string name);
  void add_code_copy(std::uint32_t dest, std::uint32_t src, std::uint32_t size, std::string name);
  void add_exclude(std::uint32_t addr, std::string reason);

  // Discovers every function reachable from the seeds. max_functions bounds only what is reached
  // through code-copy seeds; the given seeds' closure is always discovered completely.
  void run(std::uint64_t max_functions);

  // One function from one seed (a linear sweep); run() drives it.
  void discover_one(std::uint32_t addr, CpuMode mode, const std::string& name,
                    std::uint32_t source, bool speculative);

  // Reads through the code copies: a guest address maps through the first copy that holds it.
  bool map_addr_to_source(std::uint32_t addr, std::uint32_t* out) const;
  bool can_read_at(std::uint32_t addr, std::uint32_t len) const;
  bool can_read_u32_at(std::uint32_t addr) const { return can_read_at(addr, 4); }
  bool can_read_u16_at(std::uint32_t addr) const { return can_read_at(addr, 2); }
  // Little-endian, any alignment. Bytes outside the image read as 0.
  std::uint32_t read_u32(std::uint32_t addr) const;
  std::uint16_t read_u16(std::uint32_t addr) const;
  std::uint32_t read_u32_public(std::uint32_t addr) const;

  bool addr_in_data_range(std::uint32_t addr) const;
  const DataRange* find_data_range(std::uint32_t addr) const;
  void record_collision(std::uint32_t addr, std::uint32_t fn_start, std::string fn_name,
                        std::string reason);

  // Cheap tests for addresses found outside the control flow.
  bool looks_like_code(std::uint32_t addr, CpuMode mode, bool thorough) const;
  bool is_arm_func_prologue(std::uint32_t addr) const;
  bool is_thumb_func_prologue(std::uint32_t addr) const;

  // Seeds that no swept branch reaches: prologues inside code copies, pointer tables.
  std::vector<FunctionSeed> collect_code_copy_seeds() const;
  void harvest_aot_pointer_table(std::uint32_t start);

  // Helpers of one discovery, shared by the sweep and the value tracker.
  bool in_image(std::uint32_t addr) const;
  // A target found by evaluating code: queued as a target of `fn` or, in the other mode, as a
  // pending seed; a collision when it lies in a data range.
  void add_computed_target(Function& fn, std::uint32_t value, CpuMode mode);
  // Up to max_count instructions from addr decode as defined instructions; running out of
  // readable bytes after at least one still counts.
  bool decodes_cleanly(std::uint32_t addr, CpuMode mode, std::uint32_t max_count) const;

  // --- state, readable by the caller after run() ---
  const std::uint8_t* image;
  std::uint64_t image_size;
  std::uint32_t base;
  std::vector<FunctionSeed> seeds;
  std::vector<Function> functions;
  std::unordered_map<std::uint64_t, std::uint64_t> function_index;
  std::unordered_set<std::uint64_t> explicit_keys;
  std::vector<JumpTableRecord> jump_tables;
  std::unordered_set<std::uint32_t> tried_table_bases;
  std::unordered_map<std::uint32_t, SeedBound> seed_bounds;

  // Statistics: zero after construction; run() sets the ones it computes from the result.
  std::uint64_t functions_total = 0;
  std::uint64_t arm_functions = 0;
  std::uint64_t thumb_functions = 0;
  std::uint64_t indirect_branches = 0;
  std::uint64_t branch_targets = 0;
  std::uint64_t undefined_stops = 0;
  std::uint64_t jump_tables_emitted = 0;
  std::uint64_t jump_table_seeds = 0;
  std::uint64_t jump_table_candidates = 0;
  std::uint64_t jump_tables_rejected_unbounded = 0;
  std::uint64_t jump_tables_rejected_bounded = 0;
  std::uint64_t jump_tables_overlapping = 0;
  std::uint64_t given_seeds = 0;
  std::uint64_t target_only_functions = 0;
  std::uint64_t seed_and_target_functions = 0;
  std::uint64_t seed_only_functions = 0;
  std::uint64_t excluded_functions = 0;
  std::uint64_t literal_probes = 0;
  std::uint64_t literal_pointer_seeds = 0;
  std::uint64_t table_seeds_with_prologue = 0;
  std::uint64_t pointer_tables_harvested = 0;
  std::uint64_t table_seeds_without_prologue = 0;
  std::uint64_t code_copy_seeds = 0;
  std::uint64_t resume_point_count = 0;
  std::uint64_t functions_with_resume_points = 0;

  std::vector<DataRange> data_ranges;    // insertion order; the first match wins
  std::vector<CodeCopy> code_copies;     // insertion order; the first match wins
  std::vector<Collision> collisions;
  std::unordered_set<std::uint32_t> excluded_starts;
  std::unordered_map<std::uint32_t, std::string> exclude_reasons;
  std::vector<FunctionSeed> pending_seeds;  // cross-mode targets, jump-table cases
  std::vector<FunctionSeed> pointer_seeds;  // literal-pool code pointers
  std::vector<FunctionSeed> table_seeds;    // pointer-table entries
  std::unordered_set<std::uint32_t> harvested_tables;
  std::unordered_set<std::uint64_t> harvested_keys;

  // Options, set by assigning before run().
  bool probe_literal_pointers = true;
  bool resume_every_instruction = false;
  std::uint32_t aot_lo = 0;  // AOT address window [aot_lo, aot_hi); empty turns harvesting off
  std::uint32_t aot_hi = 0;

  // State of the discovery in progress.
  bool speculative = false;
  bool speculative_collision = false;

 private:
  // Image offset of a guest address for reading: through the first containing copy when that
  // lands in the image, else the address itself.
  std::uint64_t read_offset(std::uint32_t addr) const;

  // The steps of run(), in order.
  using KeyFlags = std::unordered_map<std::uint64_t, std::uint8_t>;  // how each key was reached
  std::size_t gather_seeds();
  KeyFlags walk_worklist(std::uint64_t max_functions);
  std::vector<FunctionSeed> children_of(const Function& fn, bool speculative_parent);
  void drop_excluded_functions();
  void truncate_at_next_function();
  void absorb_explicit_entry_points();
  void resume_at_every_instruction();
  void count_functions(const KeyFlags& key_flags);
  bool is_explicit(const Function& fn) const;
};

// Environment switches of the finder, read once each (presence rule: any value, even empty or
// "0", turns them on).
bool jump_table_detection_enabled();  // on unless GBAVANTRO_NO_JT is set
bool jt_report_enabled();             // GBAVANTRO_JT_REPORT is set

}  // namespace gbavantro
