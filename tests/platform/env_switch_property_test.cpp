// The ENVIRONMENT property of gbavantro_add_gtest reaches the test process, empty values included.
#include <gtest/gtest.h>

#include "platform/env_switch.h"

TEST(EnvSwitchProperty, ValuesArriveAsSet) {
  using gbavantro::env::Rule;
  EXPECT_TRUE(gbavantro::env::is_on("GBAVANTRO_TEST_ON", Rule::kOnWhenSet));
  EXPECT_FALSE(gbavantro::env::is_on("GBAVANTRO_TEST_ZERO", Rule::kOnUnlessZero));
  EXPECT_TRUE(gbavantro::env::is_on("GBAVANTRO_TEST_EMPTY", Rule::kPresence));
  EXPECT_EQ(gbavantro::env::value("GBAVANTRO_TEST_EMPTY"), std::string());
}
