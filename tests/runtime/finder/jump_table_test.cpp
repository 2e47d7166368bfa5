// Switch tables: the shapes recognised, their bounds, seeds and the data ranges they add.
#include <gtest/gtest.h>

#include <cstdio>

#include "scenario.h"

namespace gbavantro::testing {
namespace {

constexpr CpuMode T = CpuMode::THUMB;
constexpr CpuMode A = CpuMode::ARM;

// Builds the name expected for one case: table 0x08000100 and index 3 give autojt_08000100_03.
std::string case_name(std::uint32_t table, unsigned index) {
  char text[32];
  std::snprintf(text, sizeof text, "autojt_%08X_%02u", table, index);
  return text;
}

// Runs from a single seed to the end and returns the finder by value, so a test sees only what
// that seed led to.
FunctionFinder run_from(const char* symbol, CpuMode mode) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  finder.add_seed(seed_at(cart.addr(symbol), mode));
  finder.run(1000);
  return finder;
}

TEST(FinderJumpTables, RecognisedShapes) {
  const FixtureCart& cart = shapes_cart();
  // The cases are listed in table order, each with its own mode, because an ARM dispatch through
  // BX can lead to a Thumb case, as in a_switch_bx.
  struct Row {
    const char* seed;
    CpuMode mode;
    const char* table;
    const char* site;
    bool is_bx;
    bool bounded;
    std::vector<std::pair<const char*, CpuMode>> cases;
  };
  const std::vector<Row> rows = {
      {"t_switch_hi", T, "t_switch_hi_table", "t_switch_hi_site", false, true,
       {{"t_hi_case0", T}, {"t_hi_case1", T}, {"t_hi_case2", T}, {"t_hi_case3", T},
        {"t_hi_case4", T}, {"t_hi_case5", T}}},
      {"t_switch_ls", T, "t_switch_ls_table", "t_switch_ls_site", false, true,
       {{"t_ls_case0", T}, {"t_ls_case1", T}, {"t_ls_case2", T}, {"t_ls_case3", T}}},
      {"t_switch_open", T, "t_switch_open_table", "t_switch_open_site", false, false,
       {{"t_open_case0", T}, {"t_open_case1", T}}},
      {"t_switch_veneer", T, "t_switch_veneer_table", "t_switch_veneer_site", true, true,
       {{"t_vcase0", T}, {"t_vcase1", T}, {"t_vcase2", T}}},
      {"a_switch_bx", A, "a_switch_bx_table", "a_switch_bx_site", true, true,
       {{"a_bx_case0", A}, {"t_bx_case1", T}, {"a_bx_case2", A}, {"a_bx_case3", A}}},
      {"a_switch_add", A, "a_switch_add_table", "a_switch_add_site", false, true,
       {{"a_add_case0", A}, {"a_add_case1", A}, {"a_add_case2", A}}},
      {"a_switch_cs", A, "a_switch_cs_table", "a_switch_cs_site", true, true,
       {{"a_add_case0", A}, {"a_add_case1", A}, {"a_add_case2", A}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.seed);
    const FunctionFinder finder = run_from(row.seed, row.mode);
    const std::uint32_t table = cart.addr(row.table);
    const auto count = static_cast<std::uint32_t>(row.cases.size());
    // Must stop the test on failure, since the first record is read right after it.
    ASSERT_EQ(finder.jump_tables.size(), 1u);
    const JumpTableRecord& jt = finder.jump_tables[0];
    EXPECT_EQ(jt.base, table);
    EXPECT_EQ(jt.entry_size, 4u);
    EXPECT_EQ(jt.count, count);
    EXPECT_EQ(jt.site, cart.addr(row.site));
    EXPECT_EQ(jt.mode, row.mode);
    EXPECT_EQ(jt.is_bx, row.is_bx);
    EXPECT_EQ(jt.bounded, row.bounded);
    EXPECT_EQ(finder.jump_tables_emitted, 1u);
    // One candidate and one emitted table together show that nothing else in the sweep was taken
    // for a switch.
    EXPECT_EQ(finder.jump_table_candidates, 1u);
    EXPECT_EQ(finder.jump_table_seeds, count);

    ASSERT_FALSE(finder.data_ranges.empty());
    // The table's range is expected to be the last one added. Its end is exclusive: six 4-byte
    // entries cover 24 bytes from the base.
    const DataRange& range = finder.data_ranges.back();
    EXPECT_EQ(range.start, table);
    EXPECT_EQ(range.end, table + 4 * count);
    EXPECT_EQ(range.name, "auto jump_table");

    for (unsigned i = 0; i < row.cases.size(); ++i) {
      const Function* fn = find_function(finder, cart.addr(row.cases[i].first), row.cases[i].second);
      ASSERT_NE(fn, nullptr) << row.cases[i].first;
      // The index in the name ties each function to its table slot, so swapped or shifted entries
      // fail even if all the targets were found.
      EXPECT_EQ(fn->name, case_name(table, i));
    }
  }
}

TEST(FinderJumpTables, BlsBoundBelongsToTheBranchTarget) {
  const FixtureCart& cart = shapes_cart();
  const FunctionFinder finder = run_from("t_switch_ls", T);
  // The bound is stored under the address the BLS jumps to, because the dispatch there is swept as
  // a function of its own and does not contain the compare.
  const auto it = finder.seed_bounds.find(cart.addr("t_switch_ls_dispatch"));
  ASSERT_NE(it, finder.seed_bounds.end());
  EXPECT_EQ(it->second.reg, 0u);
  // The bound is the highest valid index, not a count: 3 allows indexes 0 to 3, the four cases of
  // this switch.
  EXPECT_EQ(it->second.bound, 3);
  EXPECT_EQ(finder.seed_bounds.size(), 1u);
  // Without the entry bound the table would read on into the fifth valid word.
  FunctionFinder unbounded = cart.make_finder();
  // Discovering the dispatch directly bypasses the function with the compare, so no bound is known
  // and validity alone decides where the table stops.
  unbounded.discover_one(cart.addr("t_switch_ls_dispatch"), T, "", 0, false);
  ASSERT_EQ(unbounded.jump_tables.size(), 1u);
  EXPECT_FALSE(unbounded.jump_tables[0].bounded);
  EXPECT_EQ(unbounded.jump_tables[0].count, 5u);
}

TEST(FinderJumpTables, SingleValidEntryIsRejected) {
  const FunctionFinder finder = run_from("t_switch_single", T);
  EXPECT_TRUE(finder.jump_tables.empty());
  EXPECT_EQ(finder.jump_table_candidates, 1u);
  // An unbounded table needs more than one valid entry: t_switch_open passes with two, while this
  // one has a single entry. No data range or case function may remain after the rejection.
  EXPECT_EQ(finder.jump_tables_rejected_unbounded, 1u);
  EXPECT_EQ(finder.jump_tables_rejected_bounded, 0u);
  EXPECT_TRUE(finder.data_ranges.empty());
  EXPECT_EQ(finder.functions.size(), 1u);
}

TEST(FinderJumpTables, SecondDispatchThroughOneTableIsIgnored) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  finder.add_seed(seed_at(cart.addr("t_switch_open"), T));
  finder.add_seed(seed_at(cart.addr("t_switch_again"), T));
  finder.run(1000);
  EXPECT_EQ(finder.jump_tables.size(), 1u);
  // Both dispatches count as candidates, but the table base is tried once, so the second adds
  // neither a record nor a base.
  EXPECT_EQ(finder.jump_table_candidates, 2u);
  EXPECT_EQ(finder.jump_tables_emitted, 1u);
  EXPECT_EQ(finder.tried_table_bases.size(), 1u);
}

TEST(FinderJumpTables, TableStartingInADataRangeOverlaps) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  const std::uint32_t table = cart.addr("t_switch_hi_table");
  // The declared range covers exactly the six 4-byte entries of the switch.
  finder.add_data_range(table, table + 24, "declared table");
  finder.add_seed(seed_at(cart.addr("t_switch_hi"), T));
  finder.run(1000);
  EXPECT_TRUE(finder.jump_tables.empty());
  // The overlap has its own counter, so this table must not also appear among the bounded
  // rejections.
  EXPECT_EQ(finder.jump_tables_overlapping, 1u);
  EXPECT_EQ(finder.jump_tables_rejected_bounded, 0u);
}

}  // namespace
}  // namespace gbavantro::testing
