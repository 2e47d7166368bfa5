// Dot, line and frame timing: where HBlank, VBlank, VCOUNT-match and frame wrap fall.
#include <gtest/gtest.h>

#include "gba/ppu/gba_ppu.h"

namespace {

// Drives the GBA picture unit by hand and checks where its timing events fall. Each test builds a
// fresh GbaPpu, feeds cycles to tick with a VCOUNT value to compare, and reads both the returned
// event record and the unit's public counters. Two tests take their step from
// cycles_until_next_event, so tick stops exactly on each event. The later tests add rendering,
// latching, view margins and reset, where the caller must render a line at its HBlank and latch
// once VBlank starts.
constexpr std::uint32_t kLine = 1232;
// 228 lines of 1232 cycles, so the two constants must change together.
constexpr std::uint32_t kFrame = 280896;
// Above the last line, 227, so the VCOUNT compare can't fire in tests that don't want it.
constexpr std::uint16_t kNoMatch = 0xFFFF;


// The buffers hold the largest view from the start: (240 + 2 * 168) * (160 + 2 * 352) * 3 =
// 1492992 bytes, using the margin limits checked further down.
TEST(PpuTiming, ConstructedStateIsZeroAndFramesAreAllocatedOnce) {
  gba::GbaPpu ppu;
  EXPECT_EQ(ppu.line, 0u);
  EXPECT_EQ(ppu.dot, 0u);
  EXPECT_EQ(ppu.frame_count, 0u);
  EXPECT_FALSE(ppu.frame_latched);
  EXPECT_EQ(ppu.working_frame.size(), 1492992u);
  EXPECT_EQ(ppu.latched_frame.size(), 1492992u);
  EXPECT_EQ(ppu.bg2_latch.last_line, -1);
}

// A dot takes 4 cycles. Three cycles leave the dot at 0 and wait in the remainder; the fourth
// completes it.
TEST(PpuTiming, PartialDotsAreKeptAsRemainder) {
  gba::GbaPpu ppu;
  auto r = ppu.tick(3, kNoMatch);
  EXPECT_EQ(ppu.dot, 0u);
  EXPECT_EQ(ppu.cycle_remainder, 3u);
  EXPECT_EQ(r.hblank_entered, 0);
  ppu.tick(1, kNoMatch);
  EXPECT_EQ(ppu.dot, 1u);
  EXPECT_EQ(ppu.cycle_remainder, 0u);
}

TEST(PpuTiming, HblankBeginsAtCycle1008OfTheLine) {
  gba::GbaPpu ppu;
  // 1007 cycles are 251 dots and 3 cycles over; the next cycle completes dot 252, where HBlank
  // begins.
  auto r = ppu.tick(1007, kNoMatch);
  EXPECT_EQ(r.hblank_entered, 0);
  r = ppu.tick(1, kNoMatch);
  EXPECT_EQ(r.hblank_entered, 1);
  EXPECT_EQ(r.hblank_count, 1u);
  EXPECT_EQ(r.hblank_line, 0u);
  EXPECT_EQ(ppu.dot, 252u);
}

TEST(PpuTiming, LineFromDotZeroReportsHblankAndVblankAtLine159) {
  gba::GbaPpu ppu;
  ppu.tick(159 * kLine, kNoMatch);
  ASSERT_EQ(ppu.line, 159u);
  const auto r = ppu.tick(kLine, kNoMatch);
  EXPECT_EQ(r.hblank_entered, 1);
  EXPECT_EQ(r.hblank_line, 159u);
  EXPECT_EQ(r.vblank_started, 1);
  EXPECT_EQ(ppu.line, 160u);
  EXPECT_EQ(ppu.vcount, 160u);
}

TEST(PpuTiming, FrameIsExactly280896CyclesAndWrapsWithVcountMatch) {
  gba::GbaPpu ppu;
  auto r = ppu.tick(kFrame - 1, 0);
  EXPECT_EQ(r.frame_wrapped, 0);
  EXPECT_EQ(ppu.line, 227u);
  EXPECT_EQ(ppu.frame_count, 0u);
  r = ppu.tick(1, 0);
  EXPECT_EQ(r.frame_wrapped, 1);
  EXPECT_EQ(r.vcount_matched, 1);
  EXPECT_EQ(ppu.frame_count, 1u);
  EXPECT_EQ(ppu.line, 0u);
  EXPECT_EQ(ppu.vcount, 0u);
  EXPECT_EQ(ppu.dot, 0u);
}

// Stepping by cycles_until_next_event through a frame meets every event at its cycle.
TEST(PpuTiming, EventsFallAtTheirCyclesWhenSteppedEventByEvent) {
  gba::GbaPpu ppu;
  std::uint64_t cycle = 0;
  std::vector<std::uint64_t> hblanks, vblanks, matches, wraps;
  const std::uint16_t compare = 100;
  while (cycle < kFrame) {
    // Steps alternate between 1008 cycles to HBlank and 224 to the line's end. A step of 0 would
    // keep this loop from ending.
    const std::uint32_t step = ppu.cycles_until_next_event();
    const auto r = ppu.tick(step, compare);
    cycle += step;
    EXPECT_LE(r.hblank_count, 1u);
    if (r.hblank_entered) hblanks.push_back(cycle);
    if (r.vblank_started) vblanks.push_back(cycle);
    if (r.vcount_matched) matches.push_back(cycle);
    if (r.frame_wrapped) wraps.push_back(cycle);
  }
  EXPECT_EQ(cycle, kFrame);
  // HBlank also occurs on the 68 VBlank lines, hence 228 and not 160. The assertion stops the test
  // before the loop below can index a shorter list.
  ASSERT_EQ(hblanks.size(), 228u);
  for (std::uint32_t l = 0; l < 228; ++l) {
    EXPECT_EQ(hblanks[l], l * kLine + 1008) << "line " << l;
  }
  EXPECT_EQ(vblanks, std::vector<std::uint64_t>{160 * kLine});
  EXPECT_EQ(matches, std::vector<std::uint64_t>{100 * kLine});
  EXPECT_EQ(wraps, std::vector<std::uint64_t>{kFrame});
}

TEST(PpuTiming, SeveralEventsInOneCallAccumulate) {
  gba::GbaPpu ppu;
  const auto r = ppu.tick(3 * kLine, kNoMatch);
  // HBlanks fall at cycles 1008, 2240 and 3472. The count keeps all three, while hblank_line keeps
  // just the latest.
  EXPECT_EQ(r.hblank_count, 3u);
  EXPECT_EQ(r.hblank_line, 2u);
  EXPECT_EQ(ppu.line, 3u);
}

TEST(PpuTiming, CyclesUntilNextEvent) {
  struct Case {
    std::uint32_t dot, remainder, expected;
  };
  // Dots left times 4, minus the remainder. Dot 100 with 2 gives (252 - 100) * 4 - 2 = 606; from
  // dot 252 the target is the line's end at dot 308, so 56 * 4 = 224.
  const Case cases[] = {{0, 0, 1008}, {252, 0, 224}, {251, 3, 1}, {307, 3, 1}, {100, 2, 606}};
  for (const Case& c : cases) {
    gba::GbaPpu ppu;
    ppu.dot = c.dot;
    ppu.cycle_remainder = c.remainder;
    EXPECT_EQ(ppu.cycles_until_next_event(), c.expected) << "dot " << c.dot << " r " << c.remainder;
  }
}

TEST(PpuTiming, ViewMarginsClampAndUnlatchOnlyOnChange) {
  gba::GbaPpu ppu;
  ppu.mark_framebuffer_latched();
  ppu.set_view_margins(200, 0, 400, 0);
  EXPECT_EQ(ppu.margin_left, 168u);
  EXPECT_EQ(ppu.margin_top, 352u);
  EXPECT_FALSE(ppu.frame_latched);
  ppu.mark_framebuffer_latched();
  // The same oversized request clamps to 168 and 352 again, so it counts as no change and the
  // latch survives.
  ppu.set_view_margins(200, 0, 400, 0);
  EXPECT_TRUE(ppu.frame_latched);
}

class CountingObserver : public gba::PpuObserver {
 public:
  int lines = 0;
  int latches = 0;
  void on_scanline(gba::GbaPpu&, std::uint32_t, std::uint16_t, const std::uint8_t*,
                   const std::uint8_t*, const std::uint8_t*, const std::uint8_t*) override {
    ++lines;
  }
  void on_frame_latched() override { ++latches; }
};

// The machine's catch-up in miniature: render at each HBlank of a visible line, latch at VBlank.
TEST(PpuTiming, DrivenLikeTheSchedulerTheFrameIsLatchedOncePerFrame) {
  std::vector<std::uint8_t> io(0x400, 0), vram(0x18000, 0), oam(0x400, 0), pal(0x400, 0);
  pal[0] = 0x1F;  // red backdrop
  gba::GbaPpu ppu;
  CountingObserver observer;
  ppu.observer = &observer;
  std::uint64_t cycle = 0;
  while (cycle < 2 * std::uint64_t{kFrame}) {
    const std::uint32_t step = ppu.cycles_until_next_event();
    const auto r = ppu.tick(step, kNoMatch);
    cycle += step;
    if (r.hblank_entered && r.hblank_line < 160) {
      ppu.render_scanline(r.hblank_line, 0, io.data(), vram.data(), oam.data(), pal.data());
    }
    if (r.vblank_started) ppu.mark_framebuffer_latched();
  }
  EXPECT_EQ(observer.lines, 320);
  EXPECT_EQ(observer.latches, 2);
  EXPECT_TRUE(ppu.frame_latched);
  EXPECT_EQ(ppu.latched_frame[0], 0xFF);
  EXPECT_EQ(ppu.latched_frame[1], 0);
  EXPECT_EQ(ppu.latched_frame[115199], 0);  // blue of the last pixel
}

TEST(PpuTiming, LinesPastTheScreenDrawNothingEvenWithMargins) {
  std::vector<std::uint8_t> io(0x400, 0), vram(0x18000, 0), oam(0x400, 0), pal(0x400, 0);
  gba::GbaPpu ppu;
  ppu.set_view_margins(8, 8, 4, 4);
  const std::vector<std::uint8_t> before = ppu.working_frame;
  for (std::uint32_t line : {160u, 227u, 100000u}) {
    ppu.render_scanline(line, 0, io.data(), vram.data(), oam.data(), pal.data());
  }
  EXPECT_EQ(ppu.working_frame, before);
}

TEST(PpuTiming, ResetWhitensFramesAndClearsCounters) {
  gba::GbaPpu ppu;
  ppu.tick(5000, kNoMatch);
  ppu.frame_count = 7;
  ppu.set_view_margins(8, 8, 0, 0);
  ppu.reset();
  EXPECT_EQ(ppu.line, 0u);
  EXPECT_EQ(ppu.frame_count, 0u);
  EXPECT_EQ(ppu.margin_left, 8u);
  // The last byte lies well outside the current 256 x 160 view, so this shows that whitening
  // reaches the end of the allocation. The margins set above outlive the reset.
  EXPECT_EQ(ppu.working_frame.back(), 0xFF);
  EXPECT_EQ(ppu.latched_frame.front(), 0xFF);
}

}  // namespace
