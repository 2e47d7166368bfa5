// Finder runs over the shapes fixture: which functions come out, where they end, and how the
// result is shaped (cuts, exclusions, resume points, order, statistics).
#include <gtest/gtest.h>

#include "scenario.h"

namespace gbavantro::testing {
namespace {

// Runs complete discovery over the shapes cart and checks the functions that result. The table
// pairs seeds with the full list expected from them, and the shared helpers of scenario.h run a
// row and compare it. The other tests set up a finder themselves to look at cuts, absorption,
// collisions, exclusions, counters and repeatability. In each case seeds, ranges and switches are
// set first, then run is called, and only then are the results read.
constexpr CpuMode T = CpuMode::THUMB;
constexpr CpuMode A = CpuMode::ARM;

// A row holds a title, its seeds, and the expected functions as start, mode and exclusive end. A
// symbol may carry a byte offset: {"t_switch_hi_default", 4} is four bytes past that label. An end
// that names the next function's start shows a function stopping where another begins. List every
// function a seed leads to, since the comparison also checks the count.
const std::vector<Scenario>& scenarios() {
  // Built on the first call and kept for the whole program, so callers may hold references to
  // rows. Other tests pick the BL chain row by index 3: add new rows after it, or change those
  // indices too.
  static const std::vector<Scenario> rows = {
      {"thumb switch bounded by BHI",
       {{{"t_switch_hi"}, T}},
       {{{"t_switch_hi"}, T, {"t_switch_hi_default"}},
        {{"t_switch_hi_default"}, T, {"t_switch_hi_default", 4}},
        {{"t_hi_case0"}, T, {"t_hi_case1"}},
        {{"t_hi_case1"}, T, {"t_hi_case2"}},
        {{"t_hi_case2"}, T, {"t_hi_case3"}},
        {{"t_hi_case3"}, T, {"t_hi_case4"}},
        {{"t_hi_case4"}, T, {"t_hi_case5"}},
        {{"t_hi_case5"}, T, {"t_hi_cases_end"}}}},
      {"thumb switch bounded by BLS",
       {{{"t_switch_ls"}, T}},
       {{{"t_switch_ls"}, T, {"t_switch_ls_dispatch"}},
        {{"t_switch_ls_dispatch"}, T, {"t_switch_ls_site", 2}},
        {{"t_ls_case0"}, T, {"t_ls_case1"}},
        {{"t_ls_case1"}, T, {"t_ls_case2"}},
        {{"t_ls_case2"}, T, {"t_ls_case3"}},
        {{"t_ls_case3"}, T, {"t_ls_case3", 4}}}},
      {"thumb switch through a BX veneer",
       {{{"t_switch_veneer"}, T}},
       {{{"t_switch_veneer"}, T, {"t_switch_veneer_out"}},
        {{"t_switch_veneer_out"}, T, {"t_switch_veneer_out", 2}},
        {{"t_call_via_r3"}, T, {"t_call_via_r3", 2}},
        {{"t_vcase0"}, T, {"t_vcase1"}},
        {{"t_vcase1"}, T, {"t_vcase2"}},
        {{"t_vcase2"}, T, {"t_vcase2", 4}}}},
      {"thumb BL chain, POP {pc} and a tail branch",
       {{{"t_bl_chain"}, T}},
       {{{"t_bl_chain"}, T, {"t_bl_chain_ret1"}},
        {{"t_bl_chain_ret1"}, T, {"t_bl_chain_ret2"}},
        {{"t_bl_chain_ret2"}, T, {"t_bl_chain_end"}},
        {{"t_leaf_pop"}, T, {"t_leaf_pop_end"}},
        {{"t_tail"}, T, {"t_tail_end"}},
        {{"t_tail_target"}, T, {"t_tail_target_end"}}}},
      {"arm switch by BX with mixed entries",
       {{{"a_switch_bx"}, A}},
       {{{"a_switch_bx"}, A, {"a_switch_bx_default"}},
        {{"a_switch_bx_default"}, A, {"a_switch_bx_table"}},
        {{"a_bx_case0"}, A, {"a_bx_case2"}},
        {{"t_bx_case1"}, T, {"t_bx_case1", 4}},
        {{"a_bx_case2"}, A, {"a_bx_case3"}},
        {{"a_bx_case3"}, A, {"t_bx_case1"}}}},
      {"arm switch by MOV pc from an added table address",
       {{{"a_switch_add"}, A}},
       {{{"a_switch_add"}, A, {"a_switch_add_default"}},
        {{"a_switch_add_default"}, A, {"a_switch_add_default", 8}},
        {{"a_add_case0"}, A, {"a_add_case1"}},
        {{"a_add_case1"}, A, {"a_add_case2"}},
        {{"a_add_case2"}, A, {"a_add_case2", 8}}}},
      {"arm LDRLS pc from a pc-relative table is not a table dispatch",
       {{{"a_switch_ldrls"}, A}},
       {{{"a_switch_ldrls"}, A, {"a_switch_ldrls_next"}},
        {{"a_switch_ldrls_next"}, A, {"a_switch_ldrls_next", 4}},
        {{"a_switch_add_default"}, A, {"a_switch_add_default", 8}}}},
      {"arm conditional return",
       {{{"a_cond_return"}, A}},
       {{{"a_cond_return"}, A, {"a_cond_return_next"}},
        {{"a_cond_return_next"}, A, {"a_cond_return_end"}}}},
      {"arm to thumb through BX with a return point",
       {{{"a_interwork"}, A}},
       {{{"a_interwork"}, A, {"a_interwork_ret"}},
        {{"a_interwork_ret"}, A, {"a_interwork_ret", 4}},
        {{"t_leaf_pop"}, T, {"t_leaf_pop_end"}}}},
      {"thumb to arm through BX of a loaded register",
       {{{"t_to_arm"}, T}},
       {{{"t_to_arm"}, T, {"t_to_arm", 4}}, {{"a_from_thumb"}, A, {"a_from_thumb", 8}}}},
      {"thumb to arm through BX pc",
       {{{"t_bx_pc"}, T}},
       {{{"t_bx_pc"}, T, {"t_bx_pc", 2}}, {{"t_bx_pc_arm"}, A, {"t_bx_pc_arm", 8}}}},
      {"literal-pool code pointers",
       {{{"t_literals"}, T}},
       {{{"t_literals"}, T, {"t_literals", 10}},
        {{"t_lit_target"}, T, {"t_lit_target_end"}},
        {{"a_lit_prologue"}, A, {"a_lit_prologue", 12}}}},
      {"targets recovered through stored words",
       {{{"a_store_copy"}, A}, {{"a_store_offset"}, A}, {{"a_store_push"}, A}},
       {{{"a_store_copy"}, A, {"a_store_copy", 16}},
        {{"a_sc_target"}, A, {"a_sc_miss"}},
        {{"a_store_offset"}, A, {"a_store_offset", 20}},
        {{"a_store_push"}, A, {"a_store_push", 12}},
        {{"a_sc_pushed"}, A, {"a_sc_pushed", 8}}}},
      {"arm BL chain",
       {{{"a_bl_chain"}, A}},
       {{{"a_bl_chain"}, A, {"a_bl_chain_end"}},
        {{"a_leaf"}, A, {"a_leaf_end"}},
        {{"a_leaf2"}, A, {"a_leaf2", 8}}}},
  };
  return rows;
}

TEST(FinderRun, ShapesGiveTheExpectedFunctions) {
  const FixtureCart& cart = shapes_cart();
  for (const Scenario& s : scenarios()) {
    // A new finder for each row keeps functions found for one row from being counted in the next.
    const FunctionFinder finder = run_scenario(cart, s);
    expect_functions(cart, finder, s);
  }
}

TEST(FinderRun, ZeroLimitStillDiscoversTheGivenClosure) {
  const FixtureCart& cart = shapes_cart();
  const Scenario& chain = scenarios()[3];
  // One seed and a limit of 0 must still give all six functions of the row, so the limit does not
  // hold back what the given seeds reach by themselves.
  const FunctionFinder finder = run_scenario(cart, chain, 0);
  expect_functions(cart, finder, chain);
}

TEST(FinderRun, SweepAcrossALaterFunctionIsCutThere) {
  const FixtureCart& cart = shapes_cart();
  const FunctionFinder finder = run_scenario(cart, scenarios()[3]);
  const Function* fn = find_function(finder, cart.addr("t_bl_chain"), T);
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn->end, cart.addr("t_bl_chain_ret1"));
  // The sweep runs on past the BL return points to the end of the code, while end is pulled back
  // to the first return point, which is a function of its own. Both values are kept, so a cut can
  // be told from a sweep that really stopped there.
  EXPECT_EQ(fn->swept_end, cart.addr("t_bl_chain_end"));
}

TEST(FinderRun, ResultIsSortedByStartThenArmFirst) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  const std::uint32_t leaf = cart.addr("a_leaf");
  // The Thumb seed goes in before the ARM one at the same address, so a result left in seed order
  // would fail.
  finder.add_seed(seed_at(leaf, T));
  finder.add_seed(seed_at(leaf, A));
  finder.add_seed(seed_at(cart.addr("t_bl_chain"), T));
  finder.run(1000);
  for (std::size_t i = 1; i < finder.functions.size(); ++i) {
    const Function& a = finder.functions[i - 1];
    const Function& b = finder.functions[i];
    // The comparison is strict, so it also rules out two entries with the same start and mode.
    // Equal starts rely on the ARM enumerator being lower than the Thumb one.
    EXPECT_TRUE(a.start < b.start || (a.start == b.start && a.mode < b.mode));
  }
  const Function* arm = find_function(finder, leaf, A);
  const Function* thumb = find_function(finder, leaf, T);
  ASSERT_NE(arm, nullptr);
  ASSERT_NE(thumb, nullptr);
  // Comparing the pointers compares positions in the result only because both entries lie in the
  // same functions vector.
  EXPECT_LT(arm, thumb) << "ARM sorts first";
  EXPECT_EQ(arm->end, cart.addr("a_leaf_end")) << "not cut by the Thumb reading";
  EXPECT_EQ(thumb->end, thumb->swept_end) << "not cut by the ARM reading";
}

TEST(FinderRun, ExplicitSeedInsideAFunctionBecomesAResumePoint) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  const std::uint32_t leaf = cart.addr("t_leaf_pop");
  finder.add_seed(seed_at(cart.addr("t_bl_chain"), T, /*is_explicit=*/true));
  // The leaf itself is not seeded: the chain's calls lead to it. The address two bytes in then
  // falls inside a discovered function, which takes it over as a resume point instead of leaving a
  // second function there.
  finder.add_seed(seed_at(leaf + 2, T, /*is_explicit=*/true));
  finder.run(1000);
  EXPECT_EQ(find_function(finder, leaf + 2, T), nullptr) << "absorbed";
  const Function* outer = find_function(finder, leaf, T);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->resume_points, std::vector<std::uint32_t>{leaf + 2});
  EXPECT_EQ(finder.resume_point_count, 1u);
  EXPECT_EQ(finder.functions_with_resume_points, 1u);
  // An explicit function outside every other one stays, uncut, and does not cut the return
  // points that lie inside it.
  const Function* chain = find_function(finder, cart.addr("t_bl_chain"), T);
  ASSERT_NE(chain, nullptr);
  // With a plain seed this function ends at t_bl_chain_ret1; with an explicit one it keeps its
  // full length. Its range therefore overlaps those of the return points, so code that reads the
  // result must not assume disjoint functions.
  EXPECT_EQ(chain->end, cart.addr("t_bl_chain_end"));
  const Function* ret1 = find_function(finder, cart.addr("t_bl_chain_ret1"), T);
  ASSERT_NE(ret1, nullptr);
  // Return points still cut each other: the first ends where the second starts.
  EXPECT_EQ(ret1->end, cart.addr("t_bl_chain_ret2"));
}

TEST(FinderRun, ResumeAtEveryInstruction) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  // Has to be set before run, which collects the resume points.
  finder.resume_every_instruction = true;
  const std::uint32_t leaf = cart.addr("t_leaf_pop");
  finder.add_seed(seed_at(leaf, T));
  finder.run(1000);
  // The leaf reaches no other function, so the counters below describe this one alone.
  ASSERT_EQ(finder.functions.size(), 1u);
  // The start is not listed, as it is already the function's entry; the points follow it in steps
  // of one Thumb halfword.
  EXPECT_EQ(finder.functions[0].resume_points,
            (std::vector<std::uint32_t>{leaf + 2, leaf + 4, leaf + 6}));
  EXPECT_EQ(finder.resume_point_count, 3u);
  EXPECT_EQ(finder.functions_with_resume_points, 1u);
}

TEST(FinderRun, SeedInsideADataRange) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  const std::uint32_t blob = cart.addr("t_mixed_blob");
  // The range begins exactly at the seed, so the very first instruction is already data.
  finder.add_data_range(blob, cart.addr("t_mixed_after"), "blob");
  FunctionSeed seed = seed_at(blob, T);
  seed.name = "in_blob";
  finder.add_seed(seed);
  finder.run(1000);
  // One seed gives two collisions, in this order: first as a seed, with function start 0 because
  // no function is involved yet, then as a branch from the function opened at the blob.
  ASSERT_EQ(finder.collisions.size(), 2u);
  EXPECT_EQ(finder.collisions[0].reason, "seed");
  EXPECT_EQ(finder.collisions[0].fn_start, 0u);
  EXPECT_EQ(finder.collisions[0].fn_name, "in_blob");
  EXPECT_EQ(finder.collisions[1].reason, "branch");
  EXPECT_EQ(finder.collisions[1].fn_start, blob);
  EXPECT_EQ(finder.collisions[1].range_name, "blob");
  ASSERT_EQ(finder.functions.size(), 1u);
  EXPECT_EQ(finder.functions[0].start, blob);
  // The function stays in the result but is empty, with end equal to start. Code that walks the
  // list must cope with a length of zero.
  EXPECT_EQ(finder.functions[0].end, blob);
}

TEST(FinderRun, ExcludedStartsAreRemovedAfterDiscovery) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  finder.add_seed(seed_at(cart.addr("t_bl_chain"), T));
  // The tail target is reached through t_tail. Dropping the exclusion earlier, before t_tail is
  // swept, would lose the target as well.
  finder.add_exclude(cart.addr("t_tail"), "hand-written elsewhere");
  finder.run(1000);
  EXPECT_EQ(find_function(finder, cart.addr("t_tail"), T), nullptr);
  EXPECT_NE(find_function(finder, cart.addr("t_tail_target"), T), nullptr)
      << "what the excluded function reaches is still discovered";
  EXPECT_EQ(finder.excluded_functions, 1u);
  // The chain gives six functions, and the total is taken after the excluded one has gone.
  EXPECT_EQ(finder.functions_total, 5u);
}

TEST(FinderRun, StatisticsCountSeedsAndTargets) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  finder.add_seed(seed_at(cart.addr("t_bl_chain"), T));
  finder.add_seed(seed_at(cart.addr("t_tail"), T));       // also reached as a target
  finder.add_seed(seed_at(cart.addr("a_bl_chain"), A));
  finder.run(1000);
  EXPECT_EQ(finder.given_seeds, 3u);
  // The chain gives six Thumb functions and the ARM chain three. Seeding t_tail adds none, because
  // the chain already reaches it.
  EXPECT_EQ(finder.functions_total, 9u);
  EXPECT_EQ(finder.thumb_functions, 6u);
  EXPECT_EQ(finder.arm_functions, 3u);
  EXPECT_EQ(finder.seed_only_functions, 2u);         // t_bl_chain, a_bl_chain
  EXPECT_EQ(finder.seed_and_target_functions, 1u);   // t_tail
  // The three origin counters split the total without overlap: 2 + 1 + 6 = 9. The six are two
  // return points, the Thumb leaf, the tail target and the two ARM leaves.
  EXPECT_EQ(finder.target_only_functions, 6u);
  EXPECT_EQ(finder.code_copy_seeds, 0u);
}

TEST(FinderRun, TwoRunsGiveIdenticalResults) {
  const FixtureCart& cart = shapes_cart();
  // Builds a new finder on each call, so state carried over between runs, or an order that depends
  // on memory addresses, can show up as a difference. The finder is returned by value and outlives
  // the lambda's locals.
  auto run_all = [&cart] {
    FunctionFinder finder = cart.make_finder();
    finder.aot_lo = kRomBase;
    finder.aot_hi = cart.end();
    // The arguments are destination, source, size and name; the size is the distance between the
    // two IWRAM symbols.
    finder.add_code_copy(cart.addr("__iwram_start"), cart.addr("__iwram_load"),
                         cart.addr("__iwram_end") - cart.addr("__iwram_start"), "iwram");
    finder.add_seed(seed_at(kRomBase, A));
    // Puts the seeds of all rows into one finder, so the functions of different rows meet in a
    // single result.
    for (const Scenario& s : scenarios()) {
      for (const auto& [sym, mode] : s.seeds) {
        finder.add_seed(seed_at(resolve(cart, sym), mode));
      }
    }
    finder.add_seed(seed_at(cart.addr("t_ptr_table_user"), T));
    finder.add_seed(seed_at(cart.addr("iw_entry"), A));
    finder.run(1000);
    return finder;
  };
  const FunctionFinder first = run_all();
  const FunctionFinder second = run_all();
  // Must stop the test on a mismatch, because the loop indexes the second list by the size of the
  // first.
  ASSERT_EQ(first.functions.size(), second.functions.size());
  for (std::size_t i = 0; i < first.functions.size(); ++i) {
    const Function& a = first.functions[i];
    const Function& b = second.functions[i];
    EXPECT_EQ(a.start, b.start);
    EXPECT_EQ(a.source, b.source);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.end, b.end);
    EXPECT_EQ(a.swept_end, b.swept_end);
    EXPECT_EQ(a.targets, b.targets);
    EXPECT_EQ(a.resume_points, b.resume_points);
  }
  EXPECT_EQ(first.jump_tables.size(), second.jump_tables.size());
  EXPECT_EQ(first.collisions.size(), second.collisions.size());
  // These totals can differ even when the function lists agree, so they are compared separately.
  EXPECT_EQ(first.branch_targets, second.branch_targets);
  EXPECT_EQ(first.literal_probes, second.literal_probes);
  EXPECT_EQ(first.table_seeds_with_prologue, second.table_seeds_with_prologue);
  EXPECT_EQ(first.jump_table_seeds, second.jump_table_seeds);
  EXPECT_EQ(first.target_only_functions, second.target_only_functions);
  // Two empty results would also be identical; this makes sure the comparison covered a large run.
  EXPECT_GT(first.functions_total, 50u);
}

}  // namespace
}  // namespace gbavantro::testing
