// The touch hub: numbering and histories, the per-frame drain, coordinate mapping, host
// actions and the bounds of its lists. Each test uses a fresh hub of its own.
#include <gtest/gtest.h>

#include <vector>

#include "host/touch/touch_hub.h"

namespace gbavantro {
namespace {

// Builds events and gestures by hand, feeds them to a hub and checks what comes back on three ways
// out: the drain of a frame, the recorded histories looked up by sequence number, and the list of
// host actions. Events pass through the recognizer on submit and may produce gestures, while
// submit_gesture adds one directly. Entries get their sequence number when submitted and their
// frame only when drained. The helper divides by 4 because the default picture maps four drawable
// pixels to one view pixel.
TouchEvent pointer_event(TouchPhase phase, int pointer, float dx, float dy, std::uint32_t t) {
  TouchEvent e;
  e.phase = phase;
  e.pointer = pointer;
  e.dx = dx;
  e.dy = dy;
  e.vx = dx / 4;
  e.vy = dy / 4;
  e.t_ms = t;
  return e;
}

Gesture gesture_of(GestureKind kind) {
  Gesture g;
  g.kind = kind;
  return g;
}

TEST(TouchHub, FirstEventIsSequenceOneAndEvent8193TakesItsRingEntry) {
  TouchHub hub;
  // Nothing is drained here, so the history is kept apart from the pending list. After 8192 events
  // number 1 is still held, and one more replaces it.
  for (int i = 0; i < 8192; ++i) hub.submit(pointer_event(TouchPhase::kMove, 1, 0, 0, 0));
  ASSERT_TRUE(hub.recorded_event(1).has_value());
  EXPECT_EQ(hub.recorded_event(1)->seq, 1u);
  hub.submit(pointer_event(TouchPhase::kMove, 1, 0, 0, 0));
  EXPECT_FALSE(hub.recorded_event(1).has_value());
  ASSERT_TRUE(hub.recorded_event(8193).has_value());
  EXPECT_TRUE(hub.recorded_event(2).has_value());
  // Numbers start at 1, so 0 must find nothing.
  EXPECT_FALSE(hub.recorded_event(0).has_value());
}

TEST(TouchHub, DrainWithNothingNewHandsOverTheCurrentPointers) {
  TouchHub hub;
  hub.submit(pointer_event(TouchPhase::kDown, 3, 100, 100, 10));
  hub.drain(1, 20);
  // The first drain took the down event, but pointer 3 is still held and stays in points. The
  // clock is the 30 given to drain, not the event's 10.
  const TouchDrain d = hub.drain(2, 30);
  EXPECT_TRUE(d.events.empty());
  EXPECT_TRUE(d.gestures.empty());
  ASSERT_EQ(d.points.size(), 1u);
  EXPECT_EQ(d.points[0].pointer, 3);
  EXPECT_EQ(d.clock_ms, 30u);
}

TEST(TouchHub, DrainStampsTheLaterFrameInListAndRing) {
  TouchHub hub;
  hub.submit(pointer_event(TouchPhase::kDown, 1, 100, 100, 10));
  hub.drain(5, 20);
  hub.submit(pointer_event(TouchPhase::kUp, 1, 100, 100, 30));  // a tap
  hub.submit(pointer_event(TouchPhase::kDown, 2, 10, 10, 40));
  const TouchDrain d = hub.drain(9, 50);
  ASSERT_EQ(d.events.size(), 2u);
  // Event 1 left with frame 5 and keeps that stamp, so this drain starts at 2 and marks only what
  // it hands over.
  EXPECT_EQ(d.events[0].seq, 2u);
  EXPECT_EQ(d.events[0].frame, 9u);
  EXPECT_EQ(d.events[1].frame, 9u);
  ASSERT_EQ(d.gestures.size(), 1u);
  EXPECT_EQ(d.gestures[0].kind, GestureKind::kTap);
  EXPECT_EQ(d.gestures[0].seq, 1u);
  EXPECT_EQ(d.gestures[0].frame, 9u);
  EXPECT_EQ(hub.recorded_event(1)->frame, 5u);
  EXPECT_EQ(hub.recorded_event(2)->frame, 9u);
  EXPECT_EQ(hub.recorded_event(3)->frame, 9u);
  EXPECT_EQ(hub.recorded_gesture(1)->frame, 9u);
}

TEST(TouchHub, PendingListsKeepTheirNewestEntries) {
  TouchHub hub;
  constexpr int kEvents = 8192 * 3 + 5;
  for (int i = 0; i < kEvents; ++i) hub.submit(pointer_event(TouchPhase::kMove, 1, 0, 0, 0));
  for (int i = 0; i < 4096 + 7; ++i) hub.submit_gesture(gesture_of(GestureKind::kTap));
  const TouchDrain d = hub.drain(1, 0);
  ASSERT_EQ(d.events.size(), 8192u);
  // 24581 events are submitted and the last 8192 stay, so the first is 24581 - 8191 = 16390.
  // Dropped entries still use up numbers: of 4103 gestures the oldest 7 go and the list starts at
  // 8.
  EXPECT_EQ(d.events.front().seq, static_cast<std::uint64_t>(kEvents - 8191));
  EXPECT_EQ(d.events.back().seq, static_cast<std::uint64_t>(kEvents));
  ASSERT_EQ(d.gestures.size(), 4096u);
  EXPECT_EQ(d.gestures.front().seq, 8u);
  EXPECT_TRUE(hub.drain(2, 0).events.empty());
}

TEST(TouchHub, CoordinateMapping) {
  TouchHub hub;
  float vx = -1, vy = -1;
  EXPECT_TRUE(hub.drawable_to_view(480, 320, &vx, &vy));
  EXPECT_FLOAT_EQ(vx, 120.0f);
  EXPECT_FLOAT_EQ(vy, 80.0f);
  // The right edge is exclusive: 960 is outside, yet the outputs are still written, 960 / 4 = 240.
  EXPECT_FALSE(hub.drawable_to_view(960, 0, &vx, &vy));
  EXPECT_FLOAT_EQ(vx, 240.0f);
  EXPECT_FLOAT_EQ(vy, 0.0f);
  EXPECT_TRUE(hub.drawable_to_view(0, 0, nullptr, nullptr));
  float dx = 0, dy = 0;
  hub.view_to_drawable(60, 40, &dx, &dy);
  EXPECT_FLOAT_EQ(dx, 240.0f);
  EXPECT_FLOAT_EQ(dy, 160.0f);

  TouchPresentation p;
  p.rect_x = 160;
  p.rect_w = 0;
  hub.set_presentation(p);
  // The 7s prove that a picture without width writes zeros instead of leaving the outputs alone.
  vx = vy = 7;
  EXPECT_FALSE(hub.drawable_to_view(480, 320, &vx, &vy));
  EXPECT_EQ(vx, 0.0f);
  EXPECT_EQ(vy, 0.0f);
  dx = dy = 7;
  hub.view_to_drawable(10, 10, &dx, &dy);
  EXPECT_EQ(dx, 0.0f);
  EXPECT_EQ(dy, 0.0f);
  EXPECT_FLOAT_EQ(hub.gesture_config().view_per_drawable, 0.25f);
}

TEST(TouchHub, PresentationFeedsTheRecognizerWithAFloorOnDensity) {
  TouchHub hub;
  TouchPresentation p;
  p.px_per_mm = 0.2f;
  p.rect_w = 720;
  hub.set_presentation(p);
  // The presentation keeps the raw 0.2; only the recognizer's copy is raised to 0.5, and
  // set_timing leaves that value in place.
  EXPECT_FLOAT_EQ(hub.presentation().px_per_mm, 0.2f);
  EXPECT_FLOAT_EQ(hub.gesture_config().px_per_mm, 0.5f);
  EXPECT_FLOAT_EQ(hub.gesture_config().view_per_drawable, 240.0f / 720.0f);
  hub.set_timing(300, 650);
  EXPECT_EQ(hub.gesture_config().tap_ms, 300u);
  EXPECT_EQ(hub.gesture_config().long_press_ms, 650u);
  EXPECT_FLOAT_EQ(hub.gesture_config().px_per_mm, 0.5f);
}

TEST(TouchHub, HostActionsFollowTheClaims) {
  TouchHub hub;
  hub.set_claims(kClaimLongPress);
  EXPECT_EQ(hub.claims(), kClaimLongPress);
  hub.submit(pointer_event(TouchPhase::kDown, 1, 100, 100, 0));
  // Time alone completes the long press, with no further pointer event.
  hub.advance(500);  // a long press, claimed by the game
  hub.submit(pointer_event(TouchPhase::kUp, 1, 100, 100, 600));
  hub.submit_gesture(gesture_of(GestureKind::kBack));
  hub.submit_gesture(gesture_of(GestureKind::kThreeFingerTap));
  // Missing from the actions although unclaimed: a two-finger tap is no host action.
  hub.submit_gesture(gesture_of(GestureKind::kTwoFingerTap));
  std::vector<Gesture> actions = hub.take_host_actions();
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].kind, GestureKind::kBack);
  EXPECT_EQ(actions[1].kind, GestureKind::kThreeFingerTap);
  EXPECT_TRUE(hub.take_host_actions().empty());

  // The new mask replaces the old one, so back is now withheld and the long press reaches the
  // host.
  hub.set_claims(kClaimBack);
  hub.submit_gesture(gesture_of(GestureKind::kBack));
  hub.submit_gesture(gesture_of(GestureKind::kLongPress));
  actions = hub.take_host_actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].kind, GestureKind::kLongPress);
}

TEST(TouchHub, SixtyFiveHostActionsLeaveTheNewest64) {
  TouchHub hub;
  for (int i = 0; i < 65; ++i) hub.submit_gesture(gesture_of(GestureKind::kThreeFingerTap));
  const std::vector<Gesture> actions = hub.take_host_actions();
  ASSERT_EQ(actions.size(), 64u);
  EXPECT_EQ(actions.front().seq, 2u);
  EXPECT_EQ(actions.back().seq, 65u);
}

TEST(TouchHub, HostAdvanceIsIgnoredInAMultiFingerContact) {
  TouchHub hub;
  hub.submit(pointer_event(TouchPhase::kDown, 1, 100, 100, 0));
  hub.submit(pointer_event(TouchPhase::kDown, 2, 300, 100, 50));
  // 2000 ms would be ample for a long press with one finger; with two down it yields nothing.
  hub.advance(2000);
  EXPECT_TRUE(hub.drain(1, 2000).gestures.empty());
  hub.cancel_all(2100);
  EXPECT_TRUE(hub.points().empty());
}

TEST(TouchHub, ClockStartsAtZeroAndIsShared) {
  const std::uint32_t first = touch_clock_ms();
  // Holds only while the clock has not yet passed its first millisecond, so an earlier reading in
  // the same process can break it.
  EXPECT_EQ(first, 0u);
  EXPECT_GE(touch_clock_ms(), first);
  EXPECT_EQ(&TouchHub::instance(), &TouchHub::instance());
}

}  // namespace
}  // namespace gbavantro
