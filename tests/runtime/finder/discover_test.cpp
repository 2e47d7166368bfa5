// Discovering one function: where the sweep stops and which targets it records.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "scenario.h"

namespace gbavantro::testing {
namespace {

constexpr CpuMode T = CpuMode::THUMB;
constexpr CpuMode A = CpuMode::ARM;

// Sweeps one function with no name and a source of 0, then hands back the newest entry. Call it
// only for a seed that adds a function, as a refused one would yield an older entry. The reference
// points into the finder, so use it before the finder grows or goes away.
const Function& discover(FunctionFinder& finder, std::uint32_t addr, CpuMode mode,
                         bool speculative = false) {
  finder.discover_one(addr, mode, "", 0, speculative);
  EXPECT_FALSE(finder.functions.empty());
  return finder.functions.back();
}

// Builds the name expected when none is given: the prefix, then eight upper-case hex digits, as in
// afunc_08000000.
std::string default_name(const char* prefix, std::uint32_t addr) {
  char text[32];
  std::snprintf(text, sizeof text, "%s_%08X", prefix, addr);
  return text;
}

TEST(FinderDiscover, EndsAndTargetsOfOneSweep) {
  const FixtureCart& cart = shapes_cart();
  struct Row {
    const char* title;
    const char* start;
    CpuMode mode;
    Sym end;
    std::vector<Sym> targets;
  };
  const std::vector<Row> rows = {
      {"tail branch ends the function", "t_tail", T, {"t_tail_end"}, {{"t_tail_target"}}},
      {"POP {pc} ends the function", "t_leaf_pop", T, {"t_leaf_pop_end"}, {}},
      {"conditional return adds the next address", "a_cond_return", A,
       {"a_cond_return_next"}, {{"a_cond_return_next"}}},
      {"ARM BL continues and adds no return point", "a_bl_chain", A, {"a_bl_chain_end"},
       {{"a_leaf"}, {"a_leaf2"}}},
      {"Thumb BL pair adds the call and the return point", "t_bl_chain", T, {"t_bl_chain_end"},
       {{"t_leaf_pop"}, {"t_bl_chain_ret1"}, {"t_tail"}, {"t_bl_chain_ret2"}}},
      {"SWI adds the next address", "main", A, {"main_after_swi", 4},
       {{"a_bl_chain"}, {"a_interwork"}, {"a_calls_iwram"}, {"main_after_swi"}, {"main_halt"}}},
      {"undefined instruction is left out", "t_after_undefined", T, {"t_undefined_at"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    // A fresh finder for each row keeps functions recorded by an earlier sweep from affecting this
    // one.
    FunctionFinder finder = cart.make_finder();
    const std::uint32_t start = cart.addr(row.start);
    const Function& fn = discover(finder, start, row.mode);
    EXPECT_EQ(fn.start, start);
    // With 0 passed as the source, the function is expected to be read from its own address.
    EXPECT_EQ(fn.source, start);
    EXPECT_EQ(fn.end, resolve(cart, row.end));
    // Right after a single sweep the two ends must still agree.
    EXPECT_EQ(fn.swept_end, fn.end);
    std::vector<std::uint32_t> expected;
    for (const Sym& sym : row.targets) {
      expected.push_back(resolve(cart, sym));
    }
    // The vectors are compared element by element, so the order in which the sweep records targets
    // matters as well as the set.
    EXPECT_EQ(fn.targets, expected);
  }
}

TEST(FinderDiscover, UndefinedStopIsCounted) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  discover(finder, cart.addr("t_after_undefined"), T);
  EXPECT_EQ(finder.undefined_stops, 1u);
}

TEST(FinderDiscover, DefaultNames) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  EXPECT_EQ(discover(finder, kRomBase, A).name, "afunc_08000000");
  const std::uint32_t leaf = cart.addr("t_leaf_pop");
  EXPECT_EQ(discover(finder, leaf, T).name, default_name("tfunc", leaf));
  finder.discover_one(cart.addr("t_tail"), T, "named_tail", 0, false);
  EXPECT_EQ(finder.functions.back().name, "named_tail");
}

TEST(FinderDiscover, KnownKeyChangesNothing) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  const std::uint32_t leaf = cart.addr("t_leaf_pop");
  discover(finder, leaf, T);
  // Saved before the repeat, so a second sweep that counted the same targets again would show up
  // below.
  const std::uint64_t targets = finder.branch_targets;
  finder.discover_one(leaf, T, "other_name", 0, false);
  ASSERT_EQ(finder.functions.size(), 1u);
  // The first discovery wins: the name passed with the repeated request is dropped.
  EXPECT_EQ(finder.functions[0].name, default_name("tfunc", leaf));
  EXPECT_EQ(finder.branch_targets, targets);
  // The index key combines address and mode, and its value is the position in the functions list.
  EXPECT_EQ(finder.function_index.at(function_key(leaf, T)), 0u);
}

TEST(FinderDiscover, SeedsOutsideTheImageAreIgnored) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  // The end address is one past the last image byte, so it is the first address that must be
  // refused.
  finder.discover_one(cart.end(), T, "", 0, false);
  finder.discover_one(0x03000000, A, "", 0, false);            // no copy maps it
  finder.discover_one(cart.addr("t_leaf_pop"), T, "", 0x09000000, false);  // bad source
  EXPECT_TRUE(finder.functions.empty());
  EXPECT_TRUE(finder.function_index.empty());
}

TEST(FinderDiscover, BlPairCutOffByTheImageEndRecordsNothing) {
  const FixtureCart& cart = shapes_cart();
  const std::uint32_t start = cart.addr("t_bl_chain");
  // The image ends right after the first half of the first BL pair.
  const std::uint32_t size = cart.addr("t_bl_chain_call1") + 2 - kRomBase;
  // The buffer is the full cart, but the size passed stops 2 bytes, one Thumb halfword, into the
  // pair. Only that limit hides the second half from the finder.
  FunctionFinder finder(cart.image().data(), size, kRomBase);
  const Function& fn = discover(finder, start, T);
  EXPECT_TRUE(fn.targets.empty());
  // The lone first half is still swept as an instruction, so the end lies behind it although no
  // call target comes out.
  EXPECT_EQ(fn.end, cart.addr("t_bl_chain_call1") + 2);
  EXPECT_EQ(finder.branch_targets, 0u);
}

TEST(FinderDiscover, SpeculativeSweepIntoDataLeavesNothing) {
  const FixtureCart& cart = shapes_cart();
  // Both passes make the same sweep over the same data range; only the speculative flag differs.
  for (const bool speculative : {false, true}) {
    SCOPED_TRACE(speculative ? "speculative" : "certain");
    FunctionFinder finder = cart.make_finder();
    const std::uint32_t blob = cart.addr("t_mixed_blob");
    finder.add_data_range(blob, cart.addr("t_mixed_after"), "blob");
    finder.discover_one(cart.addr("t_mixed"), T, "", 0, speculative);
    // A speculative sweep that meets data must undo everything, including its index entry, queued
    // seeds and the collision flag, or later sweeps would start from leftovers.
    if (speculative) {
      EXPECT_TRUE(finder.functions.empty());
      EXPECT_TRUE(finder.function_index.empty());
      EXPECT_TRUE(finder.collisions.empty());
      EXPECT_TRUE(finder.pending_seeds.empty());
      EXPECT_FALSE(finder.speculative_collision);
      continue;
    }
    ASSERT_EQ(finder.functions.size(), 1u);
    // A certain sweep keeps the function and cuts it at the first data address.
    EXPECT_EQ(finder.functions[0].end, blob);
    EXPECT_TRUE(finder.functions[0].targets.empty()) << "the branch into data is not a target";
    ASSERT_EQ(finder.collisions.size(), 2u);  // the BEQ target, then the sweep reaching the blob
    // Both collisions carry the same address because the branch targets the start of the blob and
    // the fall-through path runs into that same byte.
    for (const Collision& c : finder.collisions) {
      EXPECT_EQ(c.addr, blob);
      EXPECT_EQ(c.fn_start, cart.addr("t_mixed"));
      EXPECT_EQ(c.reason, "branch");
      EXPECT_EQ(c.range_name, "blob");
    }
  }
}

TEST(FinderDiscover, SweepBudgetIs4096Instructions) {
  // This instruction neither branches nor returns, so only the budget or the image end can stop
  // the sweep. It is stored low byte first.
  constexpr std::uint16_t kMovsR0 = 0x2001;
  std::vector<std::uint8_t> image;
  for (int i = 0; i < 5000; ++i) {
    image.push_back(static_cast<std::uint8_t>(kMovsR0));
    image.push_back(static_cast<std::uint8_t>(kMovsR0 >> 8));
  }
  FunctionFinder finder(image.data(), image.size(), kRomBase);
  // 5000 halfwords make 10000 bytes, and 4096 * 2 = 8192 lies inside them, so here the budget
  // stops the sweep before the image does.
  EXPECT_EQ(discover(finder, kRomBase, T).end, kRomBase + 4096 * 2);
  // Read as ARM, the 10000 bytes hold 2500 words, fewer than the budget. The same start can be
  // discovered again because the mode differs.
  EXPECT_EQ(discover(finder, kRomBase, A).end, kRomBase + 2500 * 4)
      << "ARM reading of the same bytes runs out of image first";
}

}  // namespace
}  // namespace gbavantro::testing
