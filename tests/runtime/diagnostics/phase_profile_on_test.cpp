// GBAVANTRO_PHASE_PROF set to the empty string turns the profile on; the device catch-up times
// every batch of scanlines, and the totals are reported in one stderr line at exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "gba/bus/gba_bus.h"
#include "gba/ppu/gba_ppu.h"
#include "gba/ppu/gba_ppu_timing.h"
#include "runtime/machine/machine_assembly.h"
#include "runtime/diagnostics/phase_profile.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro {
namespace {

constexpr std::uint64_t kVisibleLines = 160;

TEST(PhaseProfileOn, AnEmptyValueTurnsItOn) { EXPECT_TRUE(g_phase_prof); }

TEST(PhaseProfileOn, OneFrameIsOneBatchPerVisibleLine) {
  Machine machine = make_machine();
  connect_clock(machine);
  const std::uint64_t before = g_prof_scanline_count;
  runtime_tick(gba::kCyclesPerFrame);
  EXPECT_EQ(g_prof_scanline_count - before, kVisibleLines);
  EXPECT_GT(g_prof_scanline_ns, 0u);
  disconnect_clock();
}

// In a fresh process (the "threadsafe" style runs the executable again), so the totals are
// those of the two batches alone, whatever the cases before it timed.
TEST(PhaseProfileOn, TheTotalsAreReportedAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const auto start = phase_prof_clock();
        phase_prof_add_scanline_batch(start);
        phase_prof_add_scanline_batch(start);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "\\[phase\\] render_scanline: [0-9]+ ns over 2 calls \\(avg [0-9]+\\.[0-9] ns/call\\)");
}

}  // namespace
}  // namespace gbavantro
