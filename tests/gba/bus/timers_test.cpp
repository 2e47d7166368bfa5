/*
 * Checks the four timers by the cycle on which they overflow, and what an overflow sets off: the
 * reload, the interrupt flag, the next count-up timer and a sound FIFO refill. Tests write reload
 * and control, then advance time with tick_timers, in one large step or from event to event
 * through cycles_until_irq. Both ways must agree on counters and flags. The final test covers the
 * keypad registers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "bus_fixture.h"
#include "gba/io/gba_io.h"

namespace gba {
namespace {

using namespace io;

constexpr std::uint16_t kEnable = 0x80;
constexpr std::uint16_t kIrq = 0x40;
constexpr std::uint16_t kCountUp = 0x04;

// Reload has to be written first, because the counter picks it up at the moment the enable bit
// goes from 0 to 1.
void start_timer(GbaIo& regs, int timer, std::uint16_t reload, std::uint16_t control) {
  regs.write16(tm_cnt_l(timer), reload);
  regs.write16(tm_cnt_h(timer), control);
}

// Advances the timers the way the device scheduler does, event to event, and returns the
// cycle at which `irq_bit` first appears in IF (or `limit` when it never does).
std::uint64_t cycles_until_irq(GbaIo& regs, std::uint16_t irq_bit, std::uint64_t limit) {
  std::uint64_t now = 0;
  while (now < limit && (regs.if_reg() & irq_bit) == 0) {
    // Stopping at each event makes the returned cycle exact. The step is also capped at limit -
    // now; the minimum is taken in 64 bits since limit may exceed 32 bits, and the result fits
    // again because the event time does.
    const std::uint32_t step = static_cast<std::uint32_t>(std::min<std::uint64_t>(regs.cycles_until_next_timer_event(), limit - now));
    regs.tick_timers(step);
    now += step;
  }
  return now;
}

TEST(GbaTimers, PrescaledOverflowLandsOnTheComputedCycle) {
  GbaIo regs;
  start_timer(regs, 0, 0xFFF0, kEnable | kIrq | 1);  // 64 cycles a count, 16 counts
  EXPECT_EQ(regs.cycles_until_next_timer_event(), 1024u);
  // 1023 cycles hold 15 whole counts, or 960 cycles, with 63 left over; the counter goes from
  // 0xFFF0 to 0xFFFF, one cycle short of overflow.
  regs.tick_timers(1023);
  EXPECT_EQ(regs.timer_counter[0], 0xFFFF);
  EXPECT_EQ(regs.timer_accum[0], 63u);
  EXPECT_EQ(regs.read16(tm_cnt_l(0)), 0xFFFF);
  EXPECT_EQ(regs.if_reg() & 0x8, 0);
  EXPECT_EQ(regs.cycles_until_next_timer_event(), 1u);
  regs.tick_timers(1);
  EXPECT_EQ(regs.timer_counter[0], 0xFFF0);
  EXPECT_EQ(regs.if_reg() & 0x8, 0x8);
}

TEST(GbaTimers, InterruptArrivesAtThePrescalerPeriodForEverySelect) {
  struct Case {
    std::uint16_t select;
    std::uint16_t reload;
    std::uint64_t cycle;
  };
  // The period is (0x10000 - reload) times the prescaler of 1, 64, 256 or 1024. Select 3 with
  // 0xFFFD gives 3 * 1024 = 3072 cycles, and a reload of 0 needs all 65536 counts.
  const Case cases[] = {{0, 0xFF00, 256}, {1, 0xFFFE, 128}, {2, 0xFFFF, 256}, {3, 0xFFFD, 3072}, {3, 0x0000, 65536ull * 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    GbaIo regs;
    start_timer(regs, 2, c.reload, kEnable | kIrq | c.select);
    EXPECT_EQ(cycles_until_irq(regs, 1u << 5, 1ull << 32), c.cycle);
  }
}

TEST(GbaTimers, CountUpTimerAdvancesByItsSourcesOverflows) {
  GbaIo regs;
  start_timer(regs, 1, 0xFFFE, kEnable | kIrq | kCountUp | 3);  // the prescaler is ignored
  // Timer 1 is started first, so it is already counting when its source begins to run.
  start_timer(regs, 0, 0xFFF0, kEnable);
  EXPECT_EQ(regs.cycles_until_next_timer_event(), 16u) << "only timer 0 sets the horizon";
  // 48 cycles are three overflows of 16. Timer 1 steps from 0xFFFE to 0xFFFF, overflows back to
  // 0xFFFE and ends at 0xFFFF.
  regs.tick_timers(48);  // three overflows of timer 0 in one call
  EXPECT_EQ(regs.timer_counter[0], 0xFFF0);
  EXPECT_EQ(regs.timer_counter[1], 0xFFFF) << "0xFFFE + 3 wraps once to the reload, then +1";
  EXPECT_EQ(regs.if_reg() & 0x10, 0x10);
  EXPECT_EQ(regs.timer_accum[1], 0u);
}

TEST(GbaTimers, CascadeMeasuredInCycles) {
  // Timer 0 overflows every 4 cycles; timer 1 counts 0xFFFC..0xFFFF then overflows on its 4th
  // increment: 16 cycles in all.
  GbaIo regs;
  start_timer(regs, 0, 0xFFFC, kEnable);
  start_timer(regs, 1, 0xFFFC, kEnable | kIrq | kCountUp);
  EXPECT_EQ(cycles_until_irq(regs, 1u << 4, 1000), 16u);
}

TEST(GbaTimers, LongTicksOverflowManyTimes) {
  GbaIo regs;
  start_timer(regs, 2, 0xFFFF, kEnable);  // overflows every cycle
  start_timer(regs, 3, 0, kEnable | kCountUp);
  // Overflows must be counted in full and not capped at one per call: timer 3 receives 1000000
  // increments, wraps 15 times and stops at 16960.
  regs.tick_timers(1000000);
  EXPECT_EQ(regs.timer_counter[2], 0xFFFF);
  EXPECT_EQ(regs.timer_counter[3], 1000000 % 65536);
}

TEST(GbaTimers, OnlyTheStartEdgeReloads) {
  GbaIo regs;
  start_timer(regs, 0, 0x1000, kEnable);
  regs.tick_timers(5);
  regs.write16(tm_cnt_h(0), kEnable | 1);  // rewrite while running: keeps counting
  EXPECT_EQ(regs.timer_counter[0], 0x1005);
  // A new reload value waits in the register while the counter runs on. Stopping and restarting
  // below creates the start edge that loads it.
  regs.write16(tm_cnt_l(0), 0x2000);
  EXPECT_EQ(regs.read8(tm_cnt_l(0) + 1), 0x20) << "byte reads see the reload until the counter moves";
  EXPECT_EQ(regs.read16(tm_cnt_l(0)), 0x1005) << "halfword reads see the live counter";
  regs.write16(tm_cnt_h(0), 0);
  regs.write16(tm_cnt_h(0), kEnable);
  EXPECT_EQ(regs.timer_counter[0], 0x2000);
  EXPECT_EQ(regs.read32(tm_cnt_l(0)), 0x00802000u);
}

TEST(GbaTimers, ByteWritesReloadAndStartATimer) {
  GbaIo regs;
  regs.write8(tm_cnt_l(0), 0x00);
  regs.write8(tm_cnt_l(0) + 1, 0xFF);  // reload 0xFF00, byte by byte
  // The upper control byte does not hold the enable bit, so writing it must not start the timer.
  regs.write8(tm_cnt_h(0) + 1, 0x00);
  EXPECT_EQ(regs.timer_control[0], 0);
  regs.write8(tm_cnt_h(0), 0x80);  // the enable bit, by a byte
  EXPECT_EQ(regs.timer_control[0], 0x80);
  EXPECT_EQ(regs.timer_counter[0], 0xFF00);
  regs.tick_timers(100);
  EXPECT_EQ(regs.timer_counter[0], 0xFF00 + 100);
}

TEST(GbaTimers, OverflowsClockTheSoundFifoAndRefillIt) {
  auto bus = testing::make_bus();
  GbaIo& regs = bus->io;
  for (int i = 0; i < 16; ++i) bus->write32(0x02000000 + 4 * i, 0x01010101u * i);
  constexpr std::uint32_t kSoundcntX = 0x084;
  regs.write16(kSoundcntX, 0x0080);  // master enable
  regs.write16(SOUNDCNT_H, 0x0B0C);  // FIFO A on timer 0, both speakers, full volume, reset
  regs.write32(dma_sad(1), 0x02000000);
  regs.write32(dma_dad(1), 0x040000A0);
  // No word count is written: a FIFO refill moves four words, which puts the next source 0x10
  // bytes further on.
  regs.write16(dma_cnt_h(1), 0xB600);  // enabled, FIFO timing, 32-bit, repeat
  // With reload 0xFFFF the first cycle already overflows, and that overflow clocks the FIFO.
  start_timer(regs, 0, 0xFFFF, kEnable);
  regs.tick_timers(1);
  EXPECT_EQ(regs.dma_runs[1], 1u) << "an empty FIFO asks for a refill at the first overflow";
  EXPECT_EQ(regs.dma_next_source[1], 0x02000010u);
}

TEST(GbaKeypad, KeyinputCombinesHostAndSynthesizedPresses) {
  GbaIo regs;
  regs.set_keyinput(0x03FE);
  EXPECT_EQ(regs.read16(KEYINPUT), 0x03FE);
  // Keys are active low, so combining the two sources is a bitwise AND: 0x03FE & 0x03F7 = 0x03F6.
  // The synthesized press stays in force when the host state changes afterwards.
  regs.set_synthesized_keyinput(0x03F7);
  EXPECT_EQ(regs.read16(KEYINPUT), 0x03F6);
  regs.set_keyinput(0xFFFF);
  EXPECT_EQ(regs.read16(KEYINPUT), 0x03F7) << "bits above 9 are always 0";
  regs.write16(KEYCNT, 0xC3FF);
  EXPECT_EQ(regs.read16(KEYCNT), 0xC3FF);
  EXPECT_EQ(regs.if_reg(), 0) << "no keypad interrupt is ever raised";
}

}  // namespace
}  // namespace gba
