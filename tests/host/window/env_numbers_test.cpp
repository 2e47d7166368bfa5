// The window's numbers from the environment: the safe-area insets and the touch density are
// range-checked as the command line's numbers are, so no value wraps or turns infinite.
#include <gtest/gtest.h>

#include "host/window/host_window.h"

namespace gbavantro {
namespace {

// Environment numbers are range-checked as the command line's are: a number that does not fit
// is refused rather than wrapped, and infinity is no density.
TEST(EnvironmentNumbers, InsetsAndDensityOutsideTheirRangeAreRefused) {
  const struct {
    const char* text;
    EnvValue result;
    int first;
  } insets[] = {
      {"65535,0,0,0", EnvValue::kTaken, 65535},
      {"-99999999999,1,2,3", EnvValue::kTaken, 0},
      {"99999999999,0,0,0", EnvValue::kOutOfRange, 7},
      {"65536,0,0,0", EnvValue::kOutOfRange, 7},
      {"0,0,0,4294967297", EnvValue::kOutOfRange, 7},
      {"99999999999999999999,0,0,0", EnvValue::kMalformed, 7},
      {"1,2,,4", EnvValue::kMalformed, 7},
  };
  for (const auto& c : insets) {
    int out[4] = {7, 7, 7, 7};
    EXPECT_EQ(parse_safe_insets(c.text, out), c.result) << c.text;
    EXPECT_EQ(out[0], c.first) << c.text;
  }
  const struct {
    const char* text;
    EnvValue result;
    float dpi;
  } densities[] = {
      {"96", EnvValue::kTaken, 96.0f},        {"40", EnvValue::kTaken, 40.0f},
      {"10000", EnvValue::kTaken, 10000.0f},  {"inf", EnvValue::kOutOfRange, 1.0f},
      {"-inf", EnvValue::kOutOfRange, 1.0f},  {"nan", EnvValue::kOutOfRange, 1.0f},
      {"1e39", EnvValue::kOutOfRange, 1.0f},  {"39.9", EnvValue::kOutOfRange, 1.0f},
      {"10001", EnvValue::kOutOfRange, 1.0f}, {"wide", EnvValue::kMalformed, 1.0f},
      {"96dpi", EnvValue::kMalformed, 1.0f},  {"", EnvValue::kMalformed, 1.0f},
  };
  for (const auto& c : densities) {
    float dpi = 1.0f;
    EXPECT_EQ(parse_touch_dpi(c.text, &dpi), c.result) << c.text;
    EXPECT_EQ(dpi, c.dpi) << c.text;
  }
}

}  // namespace
}  // namespace gbavantro
