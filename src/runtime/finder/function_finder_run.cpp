// The finder's driver: a depth-first worklist over the seeds and everything their discoveries
// report, then the shaping of the result (exclusions, order, cuts, resume points).
#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "runtime/finder/function_finder.h"

namespace gbavantro {

namespace {

inline constexpr std::size_t kWorklistBrake = 2'000'000;
inline constexpr std::uint8_t kKeyGiven = 1;    // a given seed has this key
inline constexpr std::uint8_t kKeyReached = 2;  // a code-copy seed has it, or a discovery queued it

struct QueuedSeed {
  FunctionSeed seed;
  bool given = false;  // in the closure of the seeds passed to run(): discovered whatever the count
};

// Functions that may cut or absorb each other: same instruction set and the same mapping from
// guest address to image address.
using Group = std::pair<CpuMode, std::uint32_t>;

Group group_of(const Function& fn) { return {fn.mode, fn.source - fn.start}; }

}  // namespace

void FunctionFinder::run(std::uint64_t max_functions) {
  const KeyFlags key_flags = walk_worklist(max_functions);
  drop_excluded_functions();
  std::sort(functions.begin(), functions.end(), [](const Function& a, const Function& b) {
    return a.start != b.start ? a.start < b.start : a.mode < b.mode;
  });
  truncate_at_next_function();
  absorb_explicit_entry_points();
  if (resume_every_instruction) {
    resume_at_every_instruction();
  }
  count_functions(key_flags);
}

// Seeds: the given ones, then those of the code copies. Returns how many were given.
std::size_t FunctionFinder::gather_seeds() {
  const std::size_t initial_count = seeds.size();
  given_seeds = initial_count;
  std::vector<FunctionSeed> copy_seeds = collect_code_copy_seeds();
  code_copy_seeds = copy_seeds.size();
  seeds.insert(seeds.end(), copy_seeds.begin(), copy_seeds.end());

  for (const FunctionSeed& seed : seeds) {
    if (addr_in_data_range(seed.addr)) {
      record_collision(seed.addr, 0, seed.name, "seed");
    }
  }
  return initial_count;
}

// The depth-first worklist over the seeds and everything their discoveries report. Returns
// how each function's key was reached (given seed, discovery, or both).
FunctionFinder::KeyFlags FunctionFinder::walk_worklist(std::uint64_t max_functions) {
  std::unordered_set<std::uint64_t> initial_keys;
  for (const FunctionSeed& seed : seeds) {
    initial_keys.insert(function_key(seed.addr, seed.mode));
  }
  const std::size_t initial_count = gather_seeds();

  std::unordered_map<std::uint64_t, std::size_t> seed_map;  // key -> first seed with it
  std::unordered_set<std::uint64_t> queued;
  KeyFlags key_flags;
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    const std::uint64_t key = function_key(seeds[i].addr, seeds[i].mode);
    seed_map.emplace(key, i);
    queued.insert(key);
    key_flags[key] |= i < initial_count ? kKeyGiven : kKeyReached;
  }

  // The worklist is processed in order and children go right after the current entry, so the
  // entries still to come form a stack: its top is the next position.
  std::vector<QueuedSeed> stack;
  stack.reserve(seeds.size());
  for (std::size_t i = seeds.size(); i-- > 0;) {
    stack.push_back(QueuedSeed{seeds[i], i < initial_count});
  }
  std::size_t untaken_given = initial_count;
  std::size_t position = 0;
  std::vector<QueuedSeed> children;

  while (!stack.empty()) {
    if (functions.size() >= max_functions && untaken_given == 0) {
      break;
    }
    if (position + stack.size() > kWorklistBrake) {
      std::fprintf(stderr,
                   "[finder] WORKLIST BRAKE at %zu (pos=%zu functions=%zu) \u2014 halting; "
                   "discovery is not converging\n",
                   position + stack.size(), position, functions.size());
      std::fflush(stderr);
      break;
    }
    QueuedSeed entry = std::move(stack.back());
    stack.pop_back();
    ++position;
    if (entry.given) {
      --untaken_given;
    }
    const std::uint64_t key = function_key(entry.seed.addr, entry.seed.mode);
    const bool in_closure = entry.given || initial_keys.count(key) != 0;
    const bool children_given = in_closure;
    if (auto it = seed_map.find(key); it != seed_map.end()) {
      const FunctionSeed& seed = seeds[it->second];
      if (!seed.name.empty()) {
        entry.seed.name = seed.name;
      }
      if (entry.seed.source == 0) {
        entry.seed.source = seed.source;
      }
    }
    if (!in_closure && functions.size() >= max_functions) {
      continue;
    }

    const std::size_t before = functions.size();
    discover_one(entry.seed.addr, entry.seed.mode, entry.seed.name, entry.seed.source,
                 entry.seed.speculative);
    if (functions.size() == before) {
      pending_seeds.clear();
      pointer_seeds.clear();
      table_seeds.clear();
      continue;
    }

    const Function& fn = functions.back();
    children.clear();
    auto consider = [&](FunctionSeed&& child) {
      const std::uint64_t child_key = function_key(child.addr, child.mode);
      key_flags[child_key] |= kKeyReached;
      if (queued.insert(child_key).second) {
        children.push_back(QueuedSeed{std::move(child), children_given});
      }
    };
    for (FunctionSeed& child : children_of(fn, entry.seed.speculative)) {
      consider(std::move(child));
    }
    if (children_given) {
      untaken_given += children.size();
    }
    for (std::size_t i = children.size(); i-- > 0;) {
      stack.push_back(std::move(children[i]));
    }
    const std::uint64_t fn_key = function_key(fn.start, fn.mode);
    if (seed_map.count(fn_key) == 0) {
      key_flags[fn_key] |= kKeyReached;
    }
  }
  return key_flags;
}

// What a discovered function reports, in queue order: its branch targets, then the seeds its
// sweep left in the pending, pointer and table lists (which are emptied).
std::vector<FunctionSeed> FunctionFinder::children_of(const Function& fn, bool speculative_parent) {
  std::vector<FunctionSeed> out;
  for (const std::uint32_t target : fn.targets) {
    std::uint32_t source = 0;
    if (fn.source != fn.start) {
      // Code running from a copy: its targets are read from the same copy.
      const std::int64_t mapped = static_cast<std::int64_t>(target) - fn.start + fn.source;
      if (mapped >= static_cast<std::int64_t>(base) &&
          static_cast<std::uint64_t>(mapped - base) < image_size) {
        source = static_cast<std::uint32_t>(mapped);
      }
    }
    out.push_back(FunctionSeed{target, fn.mode, {}, source, speculative_parent, false});
  }
  for (std::vector<FunctionSeed>* list : {&pending_seeds, &pointer_seeds, &table_seeds}) {
    for (FunctionSeed& seed : *list) {
      out.push_back(std::move(seed));
    }
    list->clear();
  }
  return out;
}

void FunctionFinder::drop_excluded_functions() {
  if (excluded_starts.empty()) {
    return;
  }
  const std::size_t total = functions.size();
  std::erase_if(functions, [this](const Function& fn) { return excluded_starts.count(fn.start) != 0; });
  excluded_functions = total - functions.size();
}

bool FunctionFinder::is_explicit(const Function& fn) const {
  return explicit_keys.count(function_key(fn.start, fn.mode)) != 0;
}

// Truncation: a function ends where the next non-explicit function of its group begins.
void FunctionFinder::truncate_at_next_function() {
  std::map<Group, std::size_t> next_in_group;
  for (std::size_t i = functions.size(); i-- > 0;) {
    Function& fn = functions[i];
    if (is_explicit(fn)) {
      continue;
    }
    const Group group = group_of(fn);
    if (auto it = next_in_group.find(group); it != next_in_group.end()) {
      const Function& next = functions[it->second];
      if (fn.start < next.start) {
        fn.end = std::min(fn.end, next.start);
      }
    }
    next_in_group[group] = i;
  }
}

// Absorption: an explicit entry point inside another function becomes a resume point of the
// innermost one. After truncation the non-explicit functions of a group no longer overlap,
// so the candidate is the latest one of the group that starts below the entry point.
void FunctionFinder::absorb_explicit_entry_points() {
  if (explicit_keys.empty()) {
    return;
  }
  std::map<Group, std::size_t> last_in_group;
  std::size_t absorbed_count = 0;
  for (std::size_t k = 0; k < functions.size(); ++k) {
    Function& fn = functions[k];
    const Group group = group_of(fn);
    if (!is_explicit(fn)) {
      last_in_group[group] = k;
      continue;
    }
    auto it = last_in_group.find(group);
    if (it == last_in_group.end()) {
      continue;
    }
    Function& outer = functions[it->second];
    if (outer.start < fn.start && fn.start < outer.end) {
      outer.resume_points.push_back(fn.start);
      fn.absorbed = true;
      ++absorbed_count;
    }
  }
  std::size_t with_points = 0;
  for (Function& fn : functions) {
    std::sort(fn.resume_points.begin(), fn.resume_points.end());
    with_points += fn.resume_points.empty() ? 0 : 1;
  }
  resume_point_count = absorbed_count;
  functions_with_resume_points = with_points;
  std::erase_if(functions, [](const Function& fn) { return fn.absorbed; });
}

void FunctionFinder::resume_at_every_instruction() {
  std::uint64_t points = 0;
  std::uint64_t with_points = 0;
  for (Function& fn : functions) {
    const std::uint32_t step = mode_instr_size(fn.mode);
    for (std::uint64_t at = static_cast<std::uint64_t>(fn.start) + step; at < fn.end; at += step) {
      fn.resume_points.push_back(static_cast<std::uint32_t>(at));
    }
    std::sort(fn.resume_points.begin(), fn.resume_points.end());
    fn.resume_points.erase(std::unique(fn.resume_points.begin(), fn.resume_points.end()),
                           fn.resume_points.end());
    points += fn.resume_points.size();
    with_points += fn.resume_points.empty() ? 0 : 1;
  }
  resume_point_count = points;
  functions_with_resume_points = with_points;
}

// Statistics of the result: functions per instruction set and by how they were reached.
void FunctionFinder::count_functions(const KeyFlags& key_flags) {
  functions_total = functions.size();
  arm_functions = 0;
  thumb_functions = 0;
  target_only_functions = 0;
  seed_and_target_functions = 0;
  seed_only_functions = 0;
  for (const Function& fn : functions) {
    ++(fn.mode == CpuMode::THUMB ? thumb_functions : arm_functions);
    const auto it = key_flags.find(function_key(fn.start, fn.mode));
    const std::uint8_t flags = it != key_flags.end() ? it->second : 0;
    if (flags == kKeyReached) {
      ++target_only_functions;
    } else if (flags == (kKeyGiven | kKeyReached)) {
      ++seed_and_target_functions;
    } else if (flags == kKeyGiven) {
      ++seed_only_functions;
    }
  }
}

}  // namespace gbavantro
