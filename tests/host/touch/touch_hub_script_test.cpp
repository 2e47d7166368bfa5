// Scripted touch steps: played by the per-frame drain on scripted time (16.7427 ms a frame),
// which also drives the long-press timer while the script runs.
#include <gtest/gtest.h>

#include <vector>

#include "host/touch/touch_hub.h"

namespace gbavantro {
namespace {

TouchScriptStep step(std::uint32_t frame, TouchPhase phase, int pointer, float x, float y, bool drawable = false) {
  return {frame, phase, pointer, x, y, drawable};
}

// Drains frames first..last (inclusive) with the host clock at host_ms, collecting everything.
TouchDrain drain_frames(TouchHub& hub, unsigned long long first, unsigned long long last, unsigned host_ms) {
  TouchDrain all;
  for (unsigned long long f = first; f <= last; ++f) {
    TouchDrain d = hub.drain(f, host_ms);
    all.events.insert(all.events.end(), d.events.begin(), d.events.end());
    all.gestures.insert(all.gestures.end(), d.gestures.begin(), d.gestures.end());
    all.clock_ms = d.clock_ms;
  }
  return all;
}

TEST(TouchHubScript, TapScriptPlaysOnScriptedTime) {
  TouchHub hub;
  hub.queue_script({step(0, TouchPhase::kDown, 4, 120, 80), step(4, TouchPhase::kUp, 4, 120, 80)});
  EXPECT_TRUE(hub.script_active());
  const TouchDrain first = hub.drain(100, 5000);
  ASSERT_EQ(first.events.size(), 1u);
  const TouchEvent& down = first.events[0];
  EXPECT_EQ(down.t_ms, 5000u);
  EXPECT_EQ(down.frame, 100u);
  EXPECT_EQ(down.source, TouchSource::kTcp);
  EXPECT_FLOAT_EQ(down.dx, 480.0f);
  EXPECT_FLOAT_EQ(down.dy, 320.0f);
  EXPECT_TRUE(down.in_view);

  // The host clock stands still; the script's does not.
  const TouchDrain rest = drain_frames(hub, 101, 104, 5000);
  ASSERT_EQ(rest.events.size(), 1u);
  EXPECT_EQ(rest.events[0].phase, TouchPhase::kUp);
  EXPECT_EQ(rest.events[0].t_ms, 5067u);
  EXPECT_EQ(rest.events[0].frame, 104u);
  ASSERT_EQ(rest.gestures.size(), 1u);
  EXPECT_EQ(rest.gestures[0].kind, GestureKind::kTap);

  // Queue played, no pointer down: one more scripted tick, then the host clock is back.
  EXPECT_EQ(hub.drain(105, 5000).clock_ms, 5067u + 17u);
  EXPECT_FALSE(hub.script_active());
  EXPECT_EQ(hub.drain(106, 5000).clock_ms, 5000u);
}

TEST(TouchHubScript, LongPressFollowsScriptedTimeNotTheHost) {
  TouchHub hub;
  hub.set_timing(350, 450);
  hub.queue_script({step(0, TouchPhase::kDown, 1, 50, 50), step(40, TouchPhase::kUp, 1, 50, 50)});
  const unsigned base = 1000;
  hub.drain(10, base);
  for (unsigned long long offset = 1; offset <= 40; ++offset) {
    hub.advance(base + 100000);  // the host's timer has no say while the script runs
    const TouchDrain d = hub.drain(10 + offset, base);
    if (offset == 27) {
      ASSERT_EQ(d.gestures.size(), 1u);
      EXPECT_EQ(d.gestures[0].kind, GestureKind::kLongPress);
      EXPECT_EQ(d.gestures[0].t_ms, base + 452);
      EXPECT_EQ(d.gestures[0].frame, 37u);
    } else if (offset == 40) {
      ASSERT_EQ(d.events.size(), 1u);
      EXPECT_EQ(d.events[0].t_ms, base + 670);
      EXPECT_TRUE(d.gestures.empty());  // no tap after a long press
    } else {
      EXPECT_TRUE(d.gestures.empty()) << offset;
    }
  }
}

TEST(TouchHubScript, StepsAreSortedByFrameKeepingTheGivenOrder) {
  TouchHub hub;
  hub.queue_script({step(4, TouchPhase::kUp, 1, 10, 10), step(0, TouchPhase::kDown, 1, 10, 10),
                    step(0, TouchPhase::kDown, 2, 200, 10)});
  const TouchDrain d = drain_frames(hub, 0, 4, 0);
  ASSERT_EQ(d.events.size(), 3u);
  EXPECT_EQ(d.events[0].pointer, 1);
  EXPECT_EQ(d.events[0].phase, TouchPhase::kDown);
  EXPECT_EQ(d.events[1].pointer, 2);
  EXPECT_EQ(d.events[2].phase, TouchPhase::kUp);
}

TEST(TouchHubScript, DrawableStepsAreMappedToTheView) {
  TouchHub hub;
  hub.queue_script({step(0, TouchPhase::kDown, 1, 480, 320, true), step(0, TouchPhase::kDown, 2, 960, 10, true),
                    step(0, TouchPhase::kDown, 3, 240, 10)});
  const TouchDrain d = hub.drain(0, 0);
  ASSERT_EQ(d.events.size(), 3u);
  EXPECT_FLOAT_EQ(d.events[0].vx, 120.0f);
  EXPECT_TRUE(d.events[0].in_view);
  EXPECT_FALSE(d.events[1].in_view);
  EXPECT_FALSE(d.events[2].in_view);  // view x 240 is one past the last column
}

TEST(TouchHubScript, ANewScriptContinuesFromTheScriptedTimeReached) {
  TouchHub hub;
  hub.queue_script({step(0, TouchPhase::kDown, 1, 10, 10), step(2, TouchPhase::kMove, 1, 11, 10)});
  drain_frames(hub, 10, 12, 700);  // scripted time 700 + 33
  hub.queue_script({step(0, TouchPhase::kUp, 1, 11, 10)});
  const TouchDrain d = hub.drain(50, 9999);
  ASSERT_EQ(d.events.size(), 1u);
  EXPECT_EQ(d.events[0].t_ms, 733u);
  hub.queue_script({});
  EXPECT_EQ(hub.drain(51, 9999).clock_ms, 750u);  // still scripted until the tick sees no pointer
  EXPECT_FALSE(hub.script_active());
}

}  // namespace
}  // namespace gbavantro
