// The machine clock defers timer counting to the next overflow or the next look at a timer
// register. A deferring register file and one that counts every step must agree at every step
// on everything observable: interrupt flags, register reads, the saved state and the hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "debug/snapshot/snapshot_io.h"
#include "gba/io/gba_io.h"

namespace gba {
namespace {

using namespace io;

constexpr std::uint16_t kEnable = 0x80;
constexpr std::uint16_t kIrq = 0x40;
constexpr std::uint16_t kCountUp = 0x04;

struct Lcg {
  std::uint32_t seed;
  std::uint32_t next() { return (seed = seed * 1664525u + 1013904223u) >> 8; }
};

std::vector<std::uint8_t> saved(const GbaIo& regs) {
  gbavantro::debug::SnapshotWriter writer;
  regs.serialize(writer);
  return writer.buffer;
}

void write_both(GbaIo& a, GbaIo& b, std::uint32_t offset, std::uint16_t value) {
  a.write16(offset, value);
  b.write16(offset, value);
}

struct TimerSetup {
  const char* name;
  std::uint16_t control[kTimers];
  std::uint16_t reload[kTimers];
};
void PrintTo(const TimerSetup& s, std::ostream* os) { *os << s.name; }

//                        name            TM0..TM3 control                                           reload
const TimerSetup kSetups[] = {
    {"SoundRate",      {kEnable, 0, 0, 0},                                                    {0xFC00, 0, 0, 0}},
    {"AllPrescalers",  {kEnable | kIrq, kEnable | 1, kEnable | kIrq | 2, kEnable | 3},        {0xFF00, 0xF000, 0x8000, 0x0000}},
    {"Cascade",        {kEnable | 1, kEnable | kCountUp | kIrq, kEnable | kCountUp, kEnable}, {0xFFC0, 0xFFFE, 0xFFF0, 0xE000}},
    {"NoneRunning",    {0, 0, 0, 0},                                                          {0, 0, 0, 0}},
};

class DeferredTimers : public ::testing::TestWithParam<TimerSetup> {};

TEST_P(DeferredTimers, AgreeWithCountingEveryStep) {
  GbaIo deferring;
  GbaIo counting;
  for (int n = 0; n < kTimers; ++n) {
    write_both(deferring, counting, tm_cnt_l(n), GetParam().reload[n]);
    write_both(deferring, counting, tm_cnt_h(n), GetParam().control[n]);
  }
  Lcg rng{77};
  for (int i = 0; i < 4000; ++i) {
    // The clock never steps past the next timer event.
    ASSERT_EQ(deferring.next_timer_event(), counting.cycles_until_next_timer_event()) << "step " << i;
    ASSERT_EQ(deferring.cycles_until_next_timer_event(), counting.cycles_until_next_timer_event());
    const std::uint32_t step = std::min(1 + rng.next() % 700, counting.cycles_until_next_timer_event());
    deferring.defer_timers(step);
    counting.tick_timers(step);
    ASSERT_EQ(deferring.if_reg(), counting.if_reg()) << "step " << i;
    ASSERT_EQ(saved(deferring), saved(counting)) << "step " << i;
    ASSERT_EQ(deferring.cosim_hash(), counting.cosim_hash()) << "step " << i;
    const std::uint32_t action = rng.next() % 16;
    const int n = static_cast<int>(rng.next() % kTimers);
    if (action == 0) {
      ASSERT_EQ(deferring.read16(tm_cnt_l(n)), counting.read16(tm_cnt_l(n))) << "step " << i;
    } else if (action == 1) {
      ASSERT_EQ(deferring.read8(tm_cnt_l(n) + 1), counting.read8(tm_cnt_l(n) + 1)) << "step " << i;
    } else if (action == 2) {
      write_both(deferring, counting, tm_cnt_l(n), static_cast<std::uint16_t>(0xF000 | rng.next()));
    } else if (action == 3 && GetParam().control[n] != 0) {
      // Stop and restart: the start edge reloads.
      write_both(deferring, counting, tm_cnt_h(n), 0);
      write_both(deferring, counting, tm_cnt_h(n), GetParam().control[n]);
    } else if (action == 4) {
      write_both(deferring, counting, IF, 0xFFFF);  // acknowledge
    }
  }
}

// A state saved while cycles are deferred loads into a machine that then runs exactly as the
// one it came from.
TEST_P(DeferredTimers, StateSavedWhileDeferringResumesIdentically) {
  GbaIo source;
  for (int n = 0; n < kTimers; ++n) {
    source.write16(tm_cnt_l(n), GetParam().reload[n]);
    source.write16(tm_cnt_h(n), GetParam().control[n]);
  }
  Lcg rng{5};
  for (int i = 0; i < 300; ++i) {
    source.defer_timers(std::min(1 + rng.next() % 300, source.next_timer_event()));
  }
  const std::vector<std::uint8_t> bytes = saved(source);
  GbaIo loaded;
  gbavantro::debug::SnapshotReader reader(bytes.data(), bytes.size());
  loaded.deserialize(reader);
  ASSERT_TRUE(reader.ok);
  EXPECT_EQ(loaded.timer_deferred, 0u);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(loaded.next_timer_event(), source.next_timer_event()) << "step " << i;
    const std::uint32_t step = std::min(1 + rng.next() % 500, source.next_timer_event());
    source.defer_timers(step);
    loaded.defer_timers(step);
    ASSERT_EQ(saved(source), saved(loaded)) << "step " << i;
    ASSERT_EQ(source.if_reg(), loaded.if_reg()) << "step " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Setups, DeferredTimers, ::testing::ValuesIn(kSetups),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace gba
