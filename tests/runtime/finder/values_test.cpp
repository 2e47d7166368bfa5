// Value tracking: targets of indirect branches whose operands are known, stored words reloaded
// into the pc, and code pointers found in literal pools.
#include <gtest/gtest.h>

#include "scenario.h"

namespace gbavantro::testing {
namespace {

constexpr CpuMode T = CpuMode::THUMB;
constexpr CpuMode A = CpuMode::ARM;

TEST(FinderValues, StoredWordsReloadedIntoThePc) {
  const FixtureCart& cart = shapes_cart();
  struct Row {
    const char* title;
    const char* start;
    // An empty list means the branch is indirect but its target stays unknown; the test still
    // expects it to be counted.
    std::vector<const char*> targets;
  };
  const std::vector<Row> rows = {
      {"STR to [sp], r0 = sp by MOV, LDR pc, [r0]", "a_store_copy", {"a_sc_target"}},
      {"an ADD of a copy is not a copy", "a_store_offset", {}},
      {"STMDB sp!, {r1, lr} then LDMIA sp!, {r1, pc}", "a_store_push", {"a_sc_pushed"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    FunctionFinder finder = cart.make_finder();
    // Discovers this one start without following what it finds, so the targets can be read off a
    // single function. The last argument says whether the start is itself a guess.
    finder.discover_one(cart.addr(row.start), A, "", 0, false);
    ASSERT_EQ(finder.functions.size(), 1u);
    std::vector<std::uint32_t> expected;
    for (const char* name : row.targets) {
      expected.push_back(cart.addr(name));
    }
    // The whole list is compared, so a target invented from a stale or half-known value fails as
    // surely as a missing one. That is the point of the a_store_offset row.
    EXPECT_EQ(finder.functions[0].targets, expected);
    // The flag and the counter describe the form of the branch, so they are set whether or not its
    // target was resolved.
    EXPECT_TRUE(finder.functions[0].has_indirect);
    EXPECT_EQ(finder.indirect_branches, 1u);
  }
}

TEST(FinderValues, PcWrittenFromKnownValues) {
  const FixtureCart& cart = shapes_cart();
  struct Row {
    const char* start;
    const char* target;
  };
  const Row rows[] = {{"a_add_pc", "a_far_target"}, {"a_ldr_pc", "a_far_target2"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.start);
    FunctionFinder finder = cart.make_finder();
    finder.discover_one(cart.addr(row.start), A, "", 0, false);
    ASSERT_EQ(finder.functions.size(), 1u);
    EXPECT_EQ(finder.functions[0].targets, std::vector<std::uint32_t>{cart.addr(row.target)});
    // A target in the same mode stays with the function as one of its targets. A pending seed
    // would mean it had been taken for a switch to the other mode.
    EXPECT_TRUE(finder.pending_seeds.empty());
  }
}

TEST(FinderValues, BxThroughKnownRegistersAcrossModes) {
  const FixtureCart& cart = shapes_cart();
  // ARM code: BX r0 = Thumb address (a seed in the other mode) and lr = pc + 8 (a target).
  FunctionFinder arm = cart.make_finder();
  arm.discover_one(cart.addr("a_interwork"), A, "", 0, false);
  ASSERT_EQ(arm.functions.size(), 1u);
  // In ARM state pc reads as the instruction's own address plus 8, so a link value taken from pc
  // at X names X + 8. The callee returns there, and the finder must therefore treat it as
  // reachable code of this function.
  EXPECT_EQ(arm.functions[0].targets, std::vector<std::uint32_t>{cart.addr("a_interwork_ret")});
  // The bound is a minimum, so further seeds are tolerated; only the first one is checked.
  ASSERT_GE(arm.pending_seeds.size(), 1u);
  EXPECT_EQ(arm.pending_seeds[0].addr, cart.addr("t_leaf_pop"));
  EXPECT_EQ(arm.pending_seeds[0].mode, T);
  // The register's value is known and the start was not a guess, so the new seed is certain too.
  EXPECT_FALSE(arm.pending_seeds[0].speculative);

  // Thumb BX pc: the ARM code right after, word-aligned.
  FunctionFinder thumb = cart.make_finder();
  // In Thumb state pc reads as the instruction's address plus 4 with bit 0 clear, which selects
  // ARM: a BX pc at 0x100 continues at 0x104 and skips the halfword at 0x102. The final true makes
  // this discovery a guess, unlike the ARM case above.
  thumb.discover_one(cart.addr("t_bx_pc"), T, "", 0, true);
  ASSERT_EQ(thumb.pending_seeds.size(), 1u);
  EXPECT_EQ(thumb.pending_seeds[0].addr, cart.addr("t_bx_pc_arm"));
  EXPECT_EQ(thumb.pending_seeds[0].mode, A);
  EXPECT_TRUE(thumb.pending_seeds[0].speculative) << "inherits the discovery's guess";
}

TEST(FinderValues, LiteralPoolCodePointers) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  finder.discover_one(cart.addr("t_literals"), T, "", 0, false);
  // Three literals are looked at and two are accepted. The counters are separate so that a
  // rejected literal can be told from one that was never examined.
  EXPECT_EQ(finder.literal_probes, 3u);
  EXPECT_EQ(finder.literal_pointer_seeds, 2u);
  ASSERT_EQ(finder.pointer_seeds.size(), 2u);
  // A Thumb pointer with bit 0 set: seeded at the even address, as a guess.
  EXPECT_EQ(finder.pointer_seeds[0].addr, cart.addr("t_lit_target"));
  EXPECT_EQ(finder.pointer_seeds[0].mode, T);
  EXPECT_TRUE(finder.pointer_seeds[0].speculative);
  // A word in a pool may be plain data that happens to look like an address, so the seed counts
  // neither as certain nor as explicitly given.
  EXPECT_FALSE(finder.pointer_seeds[0].is_explicit);
  // ARM pointers need a prologue: a_lit_plain has none.
  EXPECT_EQ(finder.pointer_seeds[1].addr, cart.addr("a_lit_prologue"));
  EXPECT_EQ(finder.pointer_seeds[1].mode, A);

  FunctionFinder quiet = cart.make_finder();
  // Has to be set before the discovery. The probe counter staying at 0 shows that the literals are
  // not examined at all, rather than examined and then discarded.
  quiet.probe_literal_pointers = false;
  quiet.discover_one(cart.addr("t_literals"), T, "", 0, false);
  EXPECT_EQ(quiet.literal_probes, 0u);
  EXPECT_TRUE(quiet.pointer_seeds.empty());
}

TEST(FinderValues, LiteralPointerIntoDataIsNoSeed) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  // Marks just the Thumb target as data. The ARM pointer from the same pool must survive, which
  // moves it from index 1 to index 0.
  finder.add_data_range(cart.addr("t_lit_target"), cart.addr("t_lit_target_end"), "not code");
  finder.discover_one(cart.addr("t_literals"), T, "", 0, false);
  ASSERT_EQ(finder.pointer_seeds.size(), 1u);
  EXPECT_EQ(finder.pointer_seeds[0].addr, cart.addr("a_lit_prologue"));
}

TEST(FinderValues, ConditionalPcLoadFromAnIndexedTableEndsTheSweep) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  finder.discover_one(cart.addr("a_switch_ldrls"), A, "", 0, false);
  ASSERT_EQ(finder.functions.size(), 1u);
  // When the condition fails, execution goes on after the load, so that address is kept as a
  // target even though the function's sweep ends there. Both checks name the same symbol for this
  // reason.
  EXPECT_EQ(finder.functions[0].end, cart.addr("a_switch_ldrls_next"));
  EXPECT_EQ(finder.functions[0].targets,
            std::vector<std::uint32_t>{cart.addr("a_switch_ldrls_next")});
  // The load is not even counted as a candidate, so nothing may treat the words that follow as a
  // table on the strength of this instruction.
  EXPECT_EQ(finder.jump_table_candidates, 0u);
  EXPECT_TRUE(finder.jump_tables.empty());
}

}  // namespace
}  // namespace gbavantro::testing
