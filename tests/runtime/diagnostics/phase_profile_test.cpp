// The phase profile's exit line, and the switch's default.
#include <gtest/gtest.h>

#include "runtime/diagnostics/phase_profile.h"

namespace gbavantro {
namespace {

TEST(PhaseProfile, ExitLineWithAverage) {
  EXPECT_EQ(phase_profile_line(0, 0), "[phase] render_scanline: 0 ns over 0 calls (avg 0.0 ns/call)\n");
  EXPECT_EQ(phase_profile_line(1000, 3), "[phase] render_scanline: 1000 ns over 3 calls (avg 333.3 ns/call)\n");
}

TEST(PhaseProfile, OffWithoutTheSwitch) {
  // This executable runs without GBAVANTRO_PHASE_PROF.
  EXPECT_FALSE(g_phase_prof);
}

}  // namespace
}  // namespace gbavantro
