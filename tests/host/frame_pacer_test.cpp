// The pacer's rules on a simulated clock: sleeping and yielding advance simulated time only.
#include "host/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace gbavantro {
namespace {

struct FakeClock {
  std::int64_t now = 1000000000;
  std::int64_t wake_latency = 0;  // how far past its deadline a sleep returns
  std::int64_t yield_step = 1000;
  std::vector<std::int64_t> sleeps;

  PacerClock clock() {
    return PacerClock{[](void* c) { return static_cast<FakeClock*>(c)->now; },
                      [](void* c, std::int64_t deadline) {
                        auto* f = static_cast<FakeClock*>(c);
                        f->sleeps.push_back(deadline);
                        if (deadline > f->now) f->now = deadline + f->wake_latency;
                      },
                      [](void* c) { static_cast<FakeClock*>(c)->now += static_cast<FakeClock*>(c)->yield_step; }, this};
  }
};

TEST(FramePacer, Periods) {
  EXPECT_EQ(frame_period_ns(0), 16742706);
  EXPECT_EQ(frame_period_ns(-5), 16742706);
  EXPECT_EQ(frame_period_ns(kGbaFrameHz), 16742706);
  EXPECT_EQ(frame_period_ns(60), 16666667);
}

TEST(FramePacer, OnTimeWaitsToTheDeadlineAndKeepsTheSchedule) {
  FakeClock fake;
  FramePacer pacer(kGbaFrameHz, fake.clock());
  const std::int64_t first = pacer.next_deadline_ns();
  EXPECT_EQ(first, fake.now + pacer.period_ns());
  pacer.wait_for_next_frame();
  EXPECT_GE(fake.now, first);
  EXPECT_LT(fake.now, first + fake.yield_step + 1);
  ASSERT_EQ(fake.sleeps.size(), 1u);
  EXPECT_EQ(fake.sleeps[0], first - kPacerSpinMarginNs);  // sleep to just before, then yield
  EXPECT_EQ(pacer.next_deadline_ns(), first + pacer.period_ns());
}

TEST(FramePacer, LatenessRules) {
  struct Case {
    std::int64_t late_ns;  // how late the call arrives after its deadline
    bool waits;
    bool rebased;  // next deadline = now + period rather than old + period
  };
  const std::int64_t period = frame_period_ns(kGbaFrameHz);
  const Case cases[] = {
      {1000000, false, false},          // within 1.5 ms: absorbed
      {kPacerRebaseNs + 1, false, true},  // later: rebased on now
      {period - 1, false, true},        // nearly a frame late
      {period + 1, false, true},        // more than a frame: no wait, rebased
  };
  for (const Case& c : cases) {
    FakeClock fake;
    FramePacer pacer(kGbaFrameHz, fake.clock());
    const std::int64_t deadline = pacer.next_deadline_ns();
    fake.now = deadline + c.late_ns;
    const std::int64_t arrived = fake.now;
    pacer.wait_for_next_frame();
    EXPECT_TRUE(fake.sleeps.empty()) << c.late_ns;
    EXPECT_EQ(fake.now, arrived) << c.late_ns;
    EXPECT_EQ(pacer.next_deadline_ns(), c.rebased ? arrived + period : deadline + period) << c.late_ns;
  }
}

TEST(FramePacer, ResetAfterAPauseGivesAFullPeriod) {
  FakeClock fake;
  FramePacer pacer(kGbaFrameHz, fake.clock());
  fake.now += 5000000000;  // five seconds paused
  pacer.reset();
  const std::int64_t before = fake.now;
  pacer.wait_for_next_frame();
  EXPECT_GE(fake.now - before, pacer.period_ns());
  EXPECT_LT(fake.now - before, pacer.period_ns() + 2 * fake.yield_step);
}

TEST(FramePacer, LongRunRateStaysExactDespiteSmallWakeLatency) {
  FakeClock fake;
  fake.wake_latency = 300000;  // every sleep overshoots by 0.3 ms, past the spin margin
  FramePacer pacer(kGbaFrameHz, fake.clock());
  const std::int64_t start = pacer.next_deadline_ns();
  constexpr int kFrames = 600;
  for (int i = 0; i < kFrames; ++i) pacer.wait_for_next_frame();
  EXPECT_EQ(pacer.next_deadline_ns(), start + kFrames * pacer.period_ns());
}

}  // namespace
}  // namespace gbavantro
