// Seeds nothing branches to: prologues inside code copied into IWRAM, and pointer tables.
#include <gtest/gtest.h>

#include "scenario.h"

namespace gbavantro::testing {
namespace {

constexpr CpuMode T = CpuMode::THUMB;
constexpr CpuMode A = CpuMode::ARM;

// The finder over the shapes image, told that crt0 copies the .iwram section into IWRAM.
FunctionFinder finder_with_iwram_copy() {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  // The copy is described by its run-time start, its load address and its length in bytes, so the
  // finder can turn an address inside the copied section back into the place its bytes are read
  // from.
  finder.add_code_copy(cart.addr("__iwram_start"), cart.addr("__iwram_load"),
                       cart.addr("__iwram_end") - cart.addr("__iwram_start"), "iwram");
  return finder;
}

// Keeps the symbol's offset within the section and moves it onto the load address: a symbol 0x20
// bytes past __iwram_start gives __iwram_load + 0x20. This holds only for symbols inside the
// copied section.
std::uint32_t load_address(const char* symbol) {
  const FixtureCart& cart = shapes_cart();
  return cart.addr(symbol) - cart.addr("__iwram_start") + cart.addr("__iwram_load");
}

TEST(FinderSeeds, CodeCopyIsDiscoveredAtItsRunTimeAddress) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = finder_with_iwram_copy();
  // This is the only seed given. iw_local belongs to its closure, while iw_helper has to come from
  // the prologue search that run makes over the copy.
  finder.add_seed(seed_at(cart.addr("iw_entry"), A));
  finder.run(1000);
  struct Row {
    const char* name;
    Sym end;
  };
  // Each end is the start of the symbol that follows, so a sweep that stopped early or ran into
  // its neighbour would fail here.
  const Row rows[] = {
      {"iw_entry", {"iw_local"}},
      {"iw_local", {"iw_helper"}},
      {"iw_helper", {"iw_thumb_entry"}},  // found by its MOV r12, sp prologue
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Function* fn = find_function(finder, cart.addr(row.name), A);
    ASSERT_NE(fn, nullptr);
    // A function is keyed by the address it runs at, and source says where its bytes lie. Both are
    // checked, since mixing them up would still find code, but under the wrong key.
    EXPECT_EQ(fn->source, load_address(row.name));
    EXPECT_EQ(fn->end, resolve(cart, row.end));
  }
  // The exact count also shows that the Thumb functions in the same copy stay undiscovered when no
  // Thumb seed is given.
  EXPECT_EQ(finder.functions.size(), 3u) << describe(finder);
  EXPECT_EQ(finder.code_copy_seeds, 1u);
  ASSERT_EQ(finder.seeds.size(), 2u) << "run appends the code-copy seeds";
  // Index 0 is still the seed given above; the searched one follows it, marked as a guess because
  // a prologue match alone does not prove a function.
  EXPECT_EQ(finder.seeds[1].addr, cart.addr("iw_helper"));
  EXPECT_TRUE(finder.seeds[1].speculative);
  EXPECT_EQ(finder.seeds[1].source, load_address("iw_helper"));
}

TEST(FinderSeeds, ThumbProloguesAreSearchedOnlyNextToAThumbSeed) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = finder_with_iwram_copy();
  finder.add_seed(seed_at(cart.addr("iw_entry"), A));
  finder.add_seed(seed_at(cart.addr("iw_thumb_entry"), T));
  // The search is called without run, so its result can be seen before anything is discovered. The
  // two given seeds are not repeated in it, and the ARM find comes ahead of the Thumb one.
  const std::vector<FunctionSeed> found = finder.collect_code_copy_seeds();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].addr, cart.addr("iw_helper"));
  EXPECT_EQ(found[0].mode, A);
  EXPECT_EQ(found[1].addr, cart.addr("iw_thumb_helper"));
  EXPECT_EQ(found[1].mode, T);
  EXPECT_EQ(found[1].source, load_address("iw_thumb_helper"));
}

TEST(FinderSeeds, CodeCopyWithoutASeedInsideGivesNoSeeds) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = finder_with_iwram_copy();
  // The seed lies outside the copy, and a seed inside is what makes the copy worth searching.
  // Registering the range alone is not enough.
  finder.add_seed(seed_at(cart.addr("a_calls_iwram"), A));
  EXPECT_TRUE(finder.collect_code_copy_seeds().empty());
  finder.run(1000);
  // The call through BX reaches the copy all the same, read from its load address.
  const Function* entry = find_function(finder, cart.addr("iw_entry"), A);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->source, load_address("iw_entry"));
  // iw_helper is reached by no branch, so its absence shows that run did not search the copy even
  // though iw_entry was discovered in it along the way.
  EXPECT_EQ(find_function(finder, cart.addr("iw_helper"), A), nullptr);
}

TEST(FinderSeeds, CodeCopySeedsStopAtTheFunctionLimit) {
  const FixtureCart& cart = shapes_cart();
  // With limit 1 the given seed's closure, iw_entry and iw_local, already holds two functions, so
  // the searched seed is not taken up. With 1000 there is room for it as the third.
  for (const std::uint64_t limit : {1u, 1000u}) {
    FunctionFinder finder = finder_with_iwram_copy();
    finder.add_seed(seed_at(cart.addr("iw_entry"), A));
    finder.run(limit);
    const bool helper = find_function(finder, cart.addr("iw_helper"), A) != nullptr;
    // The bound is 2 because that is the size of the given closure: limit 1 expects no helper,
    // limit 1000 expects one.
    EXPECT_EQ(helper, limit > 2) << "limit " << limit;
    EXPECT_NE(find_function(finder, cart.addr("iw_local"), A), nullptr)
        << "the given seed's closure is complete whatever the limit";
  }
  // A code-copy seed whose key is also a given seed's is discovered whatever the limit.
  FunctionFinder finder = finder_with_iwram_copy();
  finder.add_seed(seed_at(cart.addr("iw_entry"), A));
  // Here iw_helper is both given and found by the search. Being given must win, or a tight limit
  // would drop a function that was asked for.
  finder.add_seed(seed_at(cart.addr("iw_helper"), A));
  finder.run(1);
  EXPECT_NE(find_function(finder, cart.addr("iw_helper"), A), nullptr);
}

TEST(FinderSeeds, PointerTablesInsideTheWindow) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  // The window tells the harvester which addresses a table entry may point at; here it spans the
  // whole image.
  finder.aot_lo = kRomBase;
  finder.aot_hi = cart.end();
  finder.add_seed(seed_at(cart.addr("t_ptr_table_user"), T));
  finder.add_seed(seed_at(cart.addr("t_ptr_table_short_user"), T));
  finder.run(1000);
  for (const char* name : {"t_ptr0", "t_ptr1", "t_ptr2"}) {
    EXPECT_NE(find_function(finder, cart.addr(name), T), nullptr) << name;
  }
  // Both tables are examined, but a single entry is not enough to count as a table, so the counter
  // stops at 1 while all three seeds come from ptr_table.
  EXPECT_EQ(finder.pointer_tables_harvested, 1u) << "the short table has one entry";
  EXPECT_EQ(finder.table_seeds_with_prologue, 3u);
  EXPECT_EQ(finder.table_seeds_without_prologue, 0u);
  // The set records every start that was examined, the rejected short table included, so neither
  // is examined again.
  EXPECT_EQ(finder.harvested_tables.count(cart.addr("ptr_table")), 1u);
  EXPECT_EQ(finder.harvested_tables.count(cart.addr("ptr_table_short")), 1u);

  // The same start again: examined once per finder.
  finder.harvest_aot_pointer_table(cart.addr("ptr_table"));
  // An empty list shows two things: run has used up the seeds it harvested, and the repeated call
  // has added none.
  EXPECT_TRUE(finder.table_seeds.empty());
  EXPECT_EQ(finder.pointer_tables_harvested, 1u);
}

TEST(FinderSeeds, PointerTableHarvestNeedsTheWindow) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  // With no window set the call must return before it records the start. Otherwise the valid call
  // for the same table further down would be skipped as already examined.
  finder.harvest_aot_pointer_table(cart.addr("ptr_table"));
  EXPECT_TRUE(finder.table_seeds.empty());
  EXPECT_TRUE(finder.harvested_tables.empty());

  finder.aot_lo = kRomBase;
  finder.aot_hi = cart.end();
  finder.harvest_aot_pointer_table(cart.addr("ptr_table") + 2);  // not word-aligned
  finder.harvest_aot_pointer_table(cart.end());                 // outside the image
  EXPECT_TRUE(finder.harvested_tables.empty());
  finder.harvest_aot_pointer_table(cart.addr("ptr_table"));
  // Seeds keep the order of the table's entries, which is why index 0 can be compared with the
  // first pointer.
  ASSERT_EQ(finder.table_seeds.size(), 3u);
  EXPECT_EQ(finder.table_seeds[0].addr, cart.addr("t_ptr0"));
  EXPECT_EQ(finder.table_seeds[0].mode, T);
  EXPECT_TRUE(finder.table_seeds[0].speculative);

  // A window that leaves out the third pointer ends the table there.
  FunctionFinder narrow = cart.make_finder();
  narrow.aot_lo = kRomBase;
  // The upper bound is exclusive: setting it to t_ptr2 itself leaves that pointer outside, so the
  // harvest keeps the two entries before it.
  narrow.aot_hi = cart.addr("t_ptr2");
  narrow.harvest_aot_pointer_table(cart.addr("ptr_table"));
  EXPECT_EQ(narrow.table_seeds.size(), 2u);
}

}  // namespace
}  // namespace gbavantro::testing
