// With GBAVANTRO_NO_JT set, even to "0", no table is taken and nothing is reported.
#include <gtest/gtest.h>

#include <cstdlib>

#include "scenario.h"

namespace gbavantro::testing {
namespace {

TEST(FinderNoJt, SwitchIsSetToZero) {
  const char* value = std::getenv("GBAVANTRO_NO_JT");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "0");
  EXPECT_FALSE(jump_table_detection_enabled());
}

TEST(FinderNoJt, NoTableIsTaken) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  for (const char* name : {"t_switch_hi", "t_switch_ls", "t_switch_veneer"}) {
    finder.add_seed(seed_at(cart.addr(name), CpuMode::THUMB));
  }
  finder.add_seed(seed_at(cart.addr("a_switch_bx"), CpuMode::ARM));
  finder.add_seed(seed_at(cart.addr("a_switch_add"), CpuMode::ARM));
  finder.run(1000);
  EXPECT_TRUE(finder.jump_tables.empty());
  EXPECT_EQ(finder.jump_table_candidates, 0u);
  EXPECT_EQ(finder.jump_table_seeds, 0u);
  EXPECT_TRUE(finder.data_ranges.empty());
  EXPECT_TRUE(finder.tried_table_bases.empty());
  EXPECT_EQ(find_function(finder, cart.addr("t_hi_case0"), CpuMode::THUMB), nullptr);
  EXPECT_EQ(find_function(finder, cart.addr("a_bx_case0"), CpuMode::ARM), nullptr);
  // Bounds are still learnt: they are not part of the table recognition.
  EXPECT_EQ(finder.seed_bounds.count(cart.addr("t_switch_ls_dispatch")), 1u);
}

}  // namespace
}  // namespace gbavantro::testing
