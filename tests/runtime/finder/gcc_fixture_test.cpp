// The finder over code compiled by gcc -O2 from ordinary C: every function of the symbol table
// is found from the entry point alone, none starts inside data, and the run is repeatable.
#include <gtest/gtest.h>

#include "scenario.h"

namespace gbavantro::testing {
namespace {

// Seeds nothing but the ROM base in ARM mode, so whatever else is found was reached from there.
// The address window spans the whole image and is set before the run that uses it.
FunctionFinder run_from_entry() {
  const FixtureCart& cart = gcc_cart();
  FunctionFinder finder = cart.make_finder();
  finder.aot_lo = kRomBase;
  finder.aot_hi = cart.end();
  finder.add_seed(seed_at(kRomBase, CpuMode::ARM, /*is_explicit=*/true));
  finder.run(100000);
  return finder;
}

TEST(FinderGccFixture, EveryFunctionSymbolIsAFunctionStart) {
  const FixtureCart& cart = gcc_cart();
  const FunctionFinder finder = run_from_entry();
  const std::vector<ElfSymbol> symbols = cart.functions();
  // Without this floor, an empty or shrunken symbol list would let the loop below pass while
  // checking little or nothing.
  ASSERT_GE(symbols.size(), 15u) << "the fixture lost its functions";
  for (const ElfSymbol& sym : symbols) {
    // The mode comes from the mapping symbols, so a function found at the right address but
    // decoded in the other instruction set counts as missing.
    EXPECT_NE(find_function(finder, sym.addr, cart.mode_at(sym.addr)), nullptr)
        << sym.name << " at 0x" << std::hex << sym.addr;
  }
}

TEST(FinderGccFixture, NoFunctionStartsInsideData) {
  const FixtureCart& cart = gcc_cart();
  const FunctionFinder finder = run_from_entry();
  for (const Function& fn : finder.functions) {
    // This check has to stand beside the mode check, since mode_at reports ARM for data and would
    // accept an ARM function starting there.
    EXPECT_FALSE(cart.is_data(fn.start)) << fn.name;
    EXPECT_EQ(cart.mode_at(fn.start), fn.mode) << fn.name << " decoded in the wrong mode";
  }
  // No data range was declared for this run, so a collision could only involve a range the finder
  // added itself.
  EXPECT_TRUE(finder.collisions.empty());
}

TEST(FinderGccFixture, TwoRunsAreIdentical) {
  const FunctionFinder a = run_from_entry();
  const FunctionFinder b = run_from_entry();
  // Stops the test on a mismatch, because the loop uses one length to index both lists.
  ASSERT_EQ(a.functions.size(), b.functions.size());
  // Comparing by position demands the same order of functions, not just the same set.
  for (std::size_t i = 0; i < a.functions.size(); ++i) {
    EXPECT_EQ(a.functions[i].start, b.functions[i].start);
    EXPECT_EQ(a.functions[i].mode, b.functions[i].mode);
    EXPECT_EQ(a.functions[i].end, b.functions[i].end);
    EXPECT_EQ(a.functions[i].name, b.functions[i].name);
    EXPECT_EQ(a.functions[i].targets, b.functions[i].targets);
    EXPECT_EQ(a.functions[i].resume_points, b.functions[i].resume_points);
  }
  // Both arrays must list the counters in the same order, as a failure message names only the
  // index.
  const std::uint64_t stats_a[] = {a.functions_total, a.branch_targets, a.indirect_branches,
                                   a.literal_probes, a.literal_pointer_seeds,
                                   a.pointer_tables_harvested, a.jump_tables_emitted,
                                   a.target_only_functions, a.resume_point_count};
  const std::uint64_t stats_b[] = {b.functions_total, b.branch_targets, b.indirect_branches,
                                   b.literal_probes, b.literal_pointer_seeds,
                                   b.pointer_tables_harvested, b.jump_tables_emitted,
                                   b.target_only_functions, b.resume_point_count};
  for (std::size_t i = 0; i < std::size(stats_a); ++i) {
    EXPECT_EQ(stats_a[i], stats_b[i]) << "statistic " << i;
  }
}

}  // namespace
}  // namespace gbavantro::testing
