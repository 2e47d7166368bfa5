// A family with functions deliberately left out: their rows are gone. Running the demo with it
// (whole_cart_test.cpp) takes the dispatch-miss path into them.
#include <gtest/gtest.h>

#include "runtime/core/runtime_arm.h"

namespace {

constexpr std::uint32_t kStartVector = 0x08000000;
constexpr std::uint32_t kStartUp = 0x080000C0;
constexpr std::uint32_t kIrqHandler = 0x08000200;

bool has_row(std::uint32_t addr) {
  for (std::uint32_t i = 0; i < kDispatchTableLen; ++i) {
    if (kDispatchTable[i].addr == addr) return true;
  }
  return false;
}

TEST(PartialFamily, LeftOutFunctionsHaveNoRows) {
  EXPECT_TRUE(has_row(kStartVector));
  for (std::uint32_t addr : {kStartUp, kStartUp + 4, kIrqHandler, kIrqHandler + 4}) {
    EXPECT_FALSE(has_row(addr)) << std::hex << addr;
  }
}

}  // namespace
