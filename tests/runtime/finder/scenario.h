// Table rows for finder runs over the shapes fixture: seeds and expected functions written as
// symbols of the fixture (plus a byte offset), resolved through its ELF at test time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fixture_cart.h"

namespace gbavantro::testing {

// Lets a finder test be written as a table row of symbols instead of addresses. A row's symbols
// are resolved against the cart, run_scenario seeds and runs a new finder, and expect_functions
// compares the outcome with the row. Rows thus survive a fixture whose code moves, as long as its
// labels stay.
struct Sym {
  const char* name;
  std::int32_t offset = 0;
};

struct ExpectedFunction {
  Sym start;
  CpuMode mode;
  Sym end;
};

struct Scenario {
  const char* title;
  std::vector<std::pair<Sym, CpuMode>> seeds;
  std::vector<ExpectedFunction> functions;  // the whole result, in any order
};

// A negative offset works through unsigned wraparound: -2 becomes 0xFFFFFFFE, and adding that
// subtracts 2.
inline std::uint32_t resolve(const FixtureCart& cart, const Sym& sym) {
  return cart.addr(sym.name) + static_cast<std::uint32_t>(sym.offset);
}

inline std::string describe(const FunctionFinder& finder) {
  std::string out;
  char line[96];
  for (const Function& fn : finder.functions) {
    // The fixed text takes 26 characters, leaving 68 for the name; snprintf cuts a longer one
    // instead of overrunning the buffer.
    std::snprintf(line, sizeof line, "  %s 0x%08X-0x%08X %s\n",
                  fn.mode == CpuMode::THUMB ? "T" : "A", fn.start, fn.end, fn.name.c_str());
    out += line;
  }
  return out;
}

inline FunctionFinder run_scenario(const FixtureCart& cart, const Scenario& s,
                                   std::uint64_t max_functions = 1000) {
  FunctionFinder finder = cart.make_finder();
  for (const auto& [sym, mode] : s.seeds) {
    finder.add_seed(seed_at(resolve(cart, sym), mode));
  }
  finder.run(max_functions);
  return finder;
}

inline void expect_functions(const FixtureCart& cart, const FunctionFinder& finder,
                             const Scenario& s) {
  SCOPED_TRACE(s.title);
  for (const ExpectedFunction& e : s.functions) {
    const std::uint32_t start = resolve(cart, e.start);
    const Function* fn = find_function(finder, start, e.mode);
    if (fn == nullptr) {
      ADD_FAILURE() << "no " << (e.mode == CpuMode::THUMB ? "THUMB" : "ARM") << " function at "
                    << e.start.name << "+" << e.start.offset;
      // Skips the end check, which would dereference null, but still reports the remaining rows.
      continue;
    }
    EXPECT_EQ(fn->end, resolve(cart, e.end))
        << "end of " << e.start.name << "+" << e.start.offset << " (" << fn->name << ")";
  }
  // The loop finds missing functions; the count finds extra ones.
  EXPECT_EQ(finder.functions.size(), s.functions.size()) << "functions in the result:\n"
                                                        << describe(finder);
  for (const Function& fn : finder.functions) {
    // Functions turned into resume points must have left the list.
    EXPECT_FALSE(fn.absorbed);
  }
}

}  // namespace gbavantro::testing
