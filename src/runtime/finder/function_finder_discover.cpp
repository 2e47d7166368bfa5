// Discovering one function: a linear sweep from the seed until the code can no longer fall
// through, recording every address the code can reach. Branches are not followed here; run()
// queues the recorded targets and later cuts each function where the next one begins.
#include <cstdio>

#include "runtime/finder/function_finder.h"
#include "runtime/finder/function_finder_decode.h"
#include "runtime/finder/function_finder_values.h"

namespace gbavantro {

using namespace finder_detail;

namespace {

// Sweeps one function at a time and turns what it finds into work for run(). discover_one checks
// the address, claims the key in function_index, then takes each instruction through the same
// steps: fetch, data-range test, decode, recording of targets, value tracker, end test. Targets in
// the function's own mode gather in fn.targets, computed ones in the other mode in pending_seeds.
// The function joins the functions list only after its sweep, so a speculative one can still be
// dropped.
inline constexpr std::uint32_t kSweepBudget = 4096;
// Fits the longest result: "tfunc", an underscore, eight hex digits and the terminator take 15
// bytes.
inline constexpr std::size_t kDefaultNameSize = 16;

std::string default_function_name(std::uint32_t addr, CpuMode mode) {
  char text[kDefaultNameSize];
  std::snprintf(text, sizeof text, "%s_%08X", mode == CpuMode::THUMB ? "tfunc" : "afunc", addr);
  return text;
}

}  // namespace

void FunctionFinder::add_computed_target(Function& fn, std::uint32_t value, CpuMode mode) {
  const std::uint32_t addr = value & ~1u;
  if (addr == 0) {
    return;
  }
  std::uint32_t mapped = 0;
  // The subtraction wraps in 32 bits, so an address below base becomes a huge offset and fails the
  // size test: with base 0x08000000, 0x07FFFFFE gives 0xFFFFFFFE. The sum is 64-bit and cannot
  // wrap back.
  if (!map_addr_to_source(addr, &mapped) ||
      static_cast<std::uint64_t>(mapped - base) + mode_instr_size(mode) > image_size) {
    return;
  }
  if (addr_in_data_range(addr)) {
    record_collision(addr, fn.start, fn.name, "branch");
    return;
  }
  if (mode == fn.mode) {
    fn.targets.push_back(addr);
  } else {
    pending_seeds.push_back(FunctionSeed{addr, mode, {}, 0, speculative, false});
  }
  ++branch_targets;
}

void FunctionFinder::discover_one(std::uint32_t addr, CpuMode mode, const std::string& name,
                                  std::uint32_t source, bool speculative_in) {
  // A nonzero source is read from directly; 0 asks for a lookup through the code copies.
  if (source != 0) {
    if (!in_image(source)) {
      return;
    }
  } else if (!map_addr_to_source(addr, &source)) {
    return;
  }
  const std::uint64_t key = function_key(addr, mode);
  if (function_index.count(key) != 0) {
    return;
  }
  speculative_collision = false;
  speculative = speculative_in;

  Function fn;
  fn.start = addr;
  fn.source = source;
  fn.mode = mode;
  fn.name = name.empty() ? default_function_name(addr, mode) : name;
  fn.end = addr;
  // This index comes true only when fn is appended after the sweep, so functions must not grow in
  // between.
  function_index[key] = functions.size();

  finder_detail::ValueTracker tracker(*this, fn);
  if (auto it = seed_bounds.find(addr); it != seed_bounds.end() && it->second.reg < kRegCount) {
    tracker.set_entry_bound(it->second.reg, it->second.bound);
  }

  const std::uint32_t size = mode_instr_size(mode);
  std::uint32_t pc = addr;
  // The budget counts instructions: 4096 are 16 KiB of ARM code or 8 KiB of Thumb.
  for (std::uint32_t budget = kSweepBudget; budget > 0; --budget) {
    std::uint32_t raw = 0;
    if (!sweep_fetch(*this, fn, pc, size, &raw)) {
      break;
    }
    if (addr_in_data_range(pc)) {
      record_collision(pc, fn.start, fn.name, "branch");
      break;
    }
    const armv4t::Instr in = mode == CpuMode::THUMB
                                 ? armv4t::ThumbDecoder::decode(static_cast<std::uint16_t>(raw), pc)
                                 : armv4t::ArmDecoder::decode(raw, pc);
    if (in.undefined) {
      ++undefined_stops;
      break;
    }
    const bool bl_half = mode == CpuMode::THUMB &&
                         (in.op == armv4t::IrOp::BL_HI || in.op == armv4t::IrOp::BL_LO);
    if (in.is_branch && !in.is_indirect && in.target != 0 && !bl_half) {
      if (addr_in_data_range(in.target)) {
        record_collision(in.target, fn.start, fn.name, "branch");
      } else {
        fn.targets.push_back(in.target);
        ++branch_targets;
      }
    }
    if (mode == CpuMode::THUMB && in.op == armv4t::IrOp::BL_HI) {
      std::uint32_t call = 0;
      if (thumb_bl_pair_target(*this, fn, in, &call)) {
        if (call != 0 && can_read_at(call, kFinderThumbInstrSize)) {
          if (addr_in_data_range(call)) {
            record_collision(call, fn.start, fn.name, "branch");
          } else {
            fn.targets.push_back(call);
            ++branch_targets;
          }
        }
        // The return point: translated code resumes there after the call.
        const std::uint32_t ret = pc + 2 * kFinderThumbInstrSize;
        if (can_read_at(ret, kFinderThumbInstrSize)) {
          add_computed_target(fn, ret, fn.mode);
        }
      }
    }
    if (in.op == armv4t::IrOp::SWI) {
      add_computed_target(fn, pc + size, fn.mode);
    }
    // Must run before the end test: the instruction that ends the sweep may be the indirect jump
    // of a switch, which the tracker has to see.
    tracker.step(in);

    pc += size;
    fn.end = pc;
    if (!in.is_return && !in.is_indirect) {
      if (in.is_branch && !in.is_call && in.cond == armv4t::Cond::AL) {
        break;
      }
    } else {
      // A conditional return or indirect jump may fall through. The sweep still ends here, and the
      // next address is recorded as a target so that the rest is found from there.
      if (in.cond != armv4t::Cond::AL) {
        add_computed_target(fn, pc, fn.mode);
      }
      break;
    }
  }

  if (!speculative_collision) {
    fn.swept_end = fn.end;
    functions.push_back(std::move(fn));
    return;
  }
  // A speculative guess ran into data: withdraw everything it found.
  function_index.erase(key);
  // These lists are emptied whole, not just of this sweep's entries, so seeds from earlier
  // functions must have been taken out before the call.
  pending_seeds.clear();
  pointer_seeds.clear();
  table_seeds.clear();
  speculative_collision = false;
}

}  // namespace gbavantro
