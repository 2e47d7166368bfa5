// With GBAVANTRO_JT_REPORT set (here to the empty string), every examined table prints one line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "scenario.h"

namespace gbavantro::testing {
namespace {

// Queues the named Thumb functions in the given order, runs a new finder and returns what it wrote
// to stderr. Capture starts just before the run, so only the run's own output is returned.
std::string report_of(const std::vector<const char*>& seeds) {
  const FixtureCart& cart = shapes_cart();
  FunctionFinder finder = cart.make_finder();
  for (const char* name : seeds) {
    finder.add_seed(seed_at(cart.addr(name), CpuMode::THUMB));
  }
  ::testing::internal::CaptureStderr();
  finder.run(1000);
  return ::testing::internal::GetCapturedStderr();
}

// "[jt] base=0x%08X site=0x%08X " followed by the rest of the line.
std::string line(std::uint32_t base, std::uint32_t site, const std::string& rest) {
  // The prefix is 37 characters long with both addresses filled in, so it fits the buffer.
  char text[64];
  std::snprintf(text, sizeof text, "[jt] base=0x%08X site=0x%08X ", base, site);
  return text + rest;
}

// The variable must be set before the test process starts. The exact-output tests below rely on
// both switches being on.
TEST(FinderJtReport, SwitchIsEnvironmentEmpty) {
  const char* value = std::getenv("GBAVANTRO_JT_REPORT");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "");
  EXPECT_TRUE(jt_report_enabled());
  EXPECT_TRUE(jump_table_detection_enabled());
}

TEST(FinderJtReport, BoundedThumbSwitchLine) {
  const FixtureCart& cart = shapes_cart();
  // The whole output is compared, so an extra report line fails as surely as a wrong one.
  EXPECT_EQ(report_of({"t_switch_hi"}),
            line(cart.addr("t_switch_hi_table"), cart.addr("t_switch_hi_site"),
                 "MOVpc  bound=yes  want=6 got=6 -> EMIT\n"));
}

TEST(FinderJtReport, OneLinePerTableBase) {
  const FixtureCart& cart = shapes_cart();
  // Both functions dispatch through one table, yet a single line appears, carrying the first one's
  // site. With no bound want is 0, and two valid entries are enough.
  EXPECT_EQ(report_of({"t_switch_open", "t_switch_again"}),
            line(cart.addr("t_switch_open_table"), cart.addr("t_switch_open_site"),
                 "MOVpc  bound=no   want=0 got=2 -> EMIT\n"));
}

TEST(FinderJtReport, RejectedAndBxLines) {
  const FixtureCart& cart = shapes_cart();
  // Four Thumb instructions of 2 bytes each come before the dispatch, hence the offset of 8.
  const std::uint32_t single_site = cart.addr("t_switch_single") + 8;  // the MOV pc, r0
  EXPECT_EQ(report_of({"t_switch_single"}),
            line(cart.addr("t_switch_single_table"), single_site,
                 "MOVpc  bound=no   want=0 got=1 -> reject\n"));
  EXPECT_EQ(report_of({"t_switch_veneer"}),
            line(cart.addr("t_switch_veneer_table"), cart.addr("t_switch_veneer_site"),
                 "BX     bound=yes  want=3 got=3 -> EMIT\n"));
}

}  // namespace
}  // namespace gbavantro::testing
