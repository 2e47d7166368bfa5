// The gesture recogniser on sequences of pointer samples, at its initial settings: 6 px/mm
// (slop radius 15 px, swipe 48 px at 720 px/s), 0.25 view pixels per drawable pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/touch/gesture_recognizer.h"

namespace gbavantro {
namespace {

// The first four become a TouchEvent in event_for; kAdvance and kCancelAll call recogniser methods
// of their own.
enum class Op { kDown, kMove, kUp, kCancel, kAdvance, kCancelAll };

// The time is in milliseconds and the position in drawable pixels. Advance and cancel-all steps
// give only the operation and the time, as the rest is not used for them.
struct Step {
  Op op;
  std::uint32_t t;
  int pointer = 0;
  float x = 0, y = 0;
};

// Fills both coordinate pairs from one position: a step at (100, 40) gets dx 100, dy 40 in
// drawable pixels and vx 25, vy 10 in view pixels. The pointer always counts as in the view, and
// the source stays at its default unless a test changes it.
TouchEvent event_for(const Step& s) {
  TouchEvent e;
  e.t_ms = s.t;
  e.pointer = s.pointer;
  e.dx = s.x;
  e.dy = s.y;
  e.vx = s.x * 0.25f;
  e.vy = s.y * 0.25f;
  e.in_view = true;
  switch (s.op) {
    case Op::kDown: e.phase = TouchPhase::kDown; break;
    case Op::kMove: e.phase = TouchPhase::kMove; break;
    case Op::kUp: e.phase = TouchPhase::kUp; break;
    // Only kCancel gets here from run, which handles kAdvance and kCancelAll before it builds an
    // event.
    default: e.phase = TouchPhase::kCancel; break;
  }
  return e;
}

// The recogniser belongs to the caller, so a second call carries on from the pointers the first
// one left down. The result holds just the gestures reported during this call.
std::vector<Gesture> run(GestureRecognizer& r, const std::vector<Step>& steps) {
  std::vector<Gesture> out;
  for (const Step& s : steps) {
    if (s.op == Op::kAdvance) {
      r.advance(s.t, out);
    } else if (s.op == Op::kCancelAll) {
      r.cancel_all(s.t, out);
    } else {
      r.on_event(event_for(s), out);
    }
  }
  return out;
}

// Joins the kind names with single spaces, in the order reported. No gestures give an empty
// string, which is what the cases that expect "" check.
std::string kinds(const std::vector<Gesture>& gestures) {
  std::string text;
  for (const Gesture& g : gestures) text += std::string(text.empty() ? "" : " ") + gesture_kind_name(g.kind);
  return text;
}

// The name is printed when a case fails; expected is compared with the text that kinds builds.
struct Case {
  const char* name;
  std::vector<Step> steps;
  const char* expected;
};

// clang-format off
const Case kCases[] = {
  {"moved by exactly the slop radius is still a tap",
   {{Op::kDown, 0, 1, 100, 100}, {Op::kMove, 10, 1, 115, 100}, {Op::kUp, 20, 1, 115, 100}}, "tap"},
  {"a tenth of a pixel beyond the slop starts a drag",
   {{Op::kDown, 0, 1, 100, 100}, {Op::kMove, 10, 1, 115.1f, 100}, {Op::kUp, 20, 1, 115.1f, 100}},
   "drag_begin drag_end"},
  {"a tap has no time limit",
   {{Op::kDown, 0, 1, 50, 50}, {Op::kUp, 2000, 1, 50, 50}}, "tap"},
  {"a long press fires once through advance and leaves no tap",
   {{Op::kDown, 0, 1, 50, 50}, {Op::kAdvance, 449}, {Op::kAdvance, 450}, {Op::kAdvance, 900},
    {Op::kUp, 1000, 1, 50, 50}}, "long_press"},
  {"a long-pressed pointer that moves reports no drag",
   {{Op::kDown, 0, 1, 50, 50}, {Op::kAdvance, 500}, {Op::kMove, 600, 1, 150, 50}, {Op::kUp, 700, 1, 150, 50}},
   "long_press"},
  {"a start time ahead of the clock is not due",
   {{Op::kDown, 1000, 1, 50, 50}, {Op::kAdvance, 500}, {Op::kUp, 1100, 1, 50, 50}}, "tap"},
  {"a quick flick is a swipe",
   {{Op::kDown, 0, 1, 0, 0}, {Op::kMove, 50, 1, 100, 0}, {Op::kUp, 60, 1, 110, 0}}, "drag_begin drag_end swipe"},
  {"resting over 100 ms before lifting gives no swipe",
   {{Op::kDown, 0, 1, 0, 0}, {Op::kMove, 50, 1, 100, 0}, {Op::kUp, 200, 1, 100, 0}}, "drag_begin drag_end"},
  {"an up that first leaves the slop begins and ends the drag",
   {{Op::kDown, 0, 1, 0, 0}, {Op::kUp, 40, 1, 0, 100}}, "drag_begin drag_end swipe"},
  {"a diagonal of (40,30) dominates no axis",
   {{Op::kDown, 0, 1, 0, 0}, {Op::kMove, 20, 1, 40, 30}, {Op::kUp, 30, 1, 40, 30}}, "drag_begin drag_end"},
  {"later moves of a drag are drag moves",
   {{Op::kDown, 0, 1, 0, 0}, {Op::kMove, 10, 1, 20, 0}, {Op::kMove, 20, 1, 30, 0}, {Op::kUp, 300, 1, 30, 0}},
   "drag_begin drag_move drag_end"},
  {"a second finger 150 ms late still makes a two-finger tap",
   {{Op::kDown, 0, 1, 10, 10}, {Op::kDown, 150, 2, 90, 10}, {Op::kUp, 300, 1, 10, 10}, {Op::kUp, 400, 2, 90, 10}},
   "two_finger_tap"},
  {"a second finger 250 ms late makes nothing",
   {{Op::kDown, 0, 1, 10, 10}, {Op::kDown, 250, 2, 90, 10}, {Op::kUp, 300, 1, 10, 10}, {Op::kUp, 400, 2, 90, 10}},
   ""},
  {"the last finger lifting after 450 ms makes nothing",
   {{Op::kDown, 0, 1, 10, 10}, {Op::kDown, 100, 2, 90, 10}, {Op::kUp, 300, 1, 10, 10}, {Op::kUp, 451, 2, 90, 10}},
   ""},
  {"three fingers within 200 ms make a three-finger tap",
   {{Op::kDown, 0, 1, 10, 10}, {Op::kDown, 50, 2, 50, 10}, {Op::kDown, 100, 3, 90, 10},
    {Op::kUp, 200, 1, 10, 10}, {Op::kUp, 250, 2, 50, 10}, {Op::kUp, 300, 3, 90, 10}}, "three_finger_tap"},
  {"a finger landing again after 200 ms spoils the contact",
   {{Op::kDown, 0, 1, 10, 10}, {Op::kDown, 50, 2, 50, 10}, {Op::kUp, 100, 2, 50, 10}, {Op::kDown, 260, 2, 50, 10},
    {Op::kUp, 300, 1, 10, 10}, {Op::kUp, 350, 2, 50, 10}}, ""},
  {"a second finger cancels the first one's drag and no drag end follows",
   {{Op::kDown, 0, 1, 0, 0}, {Op::kMove, 20, 1, 50, 0}, {Op::kDown, 40, 2, 200, 0}, {Op::kMove, 50, 1, 90, 0},
    {Op::kUp, 60, 1, 100, 0}, {Op::kUp, 80, 2, 200, 0}}, "drag_begin cancel"},
  {"a second finger stops the first one's long press timer",
   {{Op::kDown, 0, 1, 0, 0}, {Op::kDown, 100, 2, 90, 0}, {Op::kAdvance, 600}, {Op::kUp, 700, 1, 0, 0},
    {Op::kUp, 710, 2, 90, 0}}, ""},
  {"a cancel of a resting pointer reports nothing",
   {{Op::kDown, 0, 1, 0, 0}, {Op::kCancel, 100, 1, 0, 0}, {Op::kUp, 150, 1, 0, 0}}, ""},
  {"a cancel of a dragging pointer reports one cancel",
   {{Op::kDown, 0, 1, 0, 0}, {Op::kMove, 20, 1, 50, 0}, {Op::kCancel, 40, 1, 50, 0}}, "drag_begin cancel"},
  {"cancel_all ends a drag in progress",
   {{Op::kDown, 0, 1, 0, 0}, {Op::kMove, 20, 1, 50, 0}, {Op::kCancelAll, 30}, {Op::kUp, 40, 1, 60, 0}},
   "drag_begin cancel"},
  {"events for a pointer that is not down are ignored",
   {{Op::kMove, 0, 7, 50, 0}, {Op::kUp, 10, 7, 50, 0}, {Op::kCancel, 20, 7, 50, 0}}, ""},
};
// clang-format on

TEST(GestureRecognizer, Sequences) {
  // Each case gets a fresh recogniser, so no pointer or timer leaks into the next. The count of 0
  // at the end shows that every pointer was released, also in the sequences that report nothing.
  for (const Case& c : kCases) {
    GestureRecognizer r;
    EXPECT_EQ(kinds(run(r, c.steps)), c.expected) << c.name;
    EXPECT_EQ(r.active_count(), 0) << c.name;
  }
}

// The press is due 450 ms after the touch at 1000, but the recogniser learns the time only from
// its calls. The gesture therefore carries the time of the advance, 1460, and a duration of 460
// rather than 450.
TEST(GestureRecognizer, GestureCarriesPositionsDurationAndSource) {
  GestureRecognizer r;
  std::vector<Gesture> out;
  TouchEvent down = event_for({Op::kDown, 1000, 42, 100, 40});
  down.source = TouchSource::kMouse;
  r.on_event(down, out);
  r.advance(1460, out);
  ASSERT_EQ(out.size(), 1u);
  const Gesture& g = out[0];
  EXPECT_EQ(g.kind, GestureKind::kLongPress);
  EXPECT_EQ(g.pointer, 42);
  EXPECT_EQ(g.t_ms, 1460u);
  EXPECT_EQ(g.duration_ms, 460u);
  // x is in view pixels, 100 * 0.25, while start_dy keeps the drawable position of the touch-down.
  EXPECT_FLOAT_EQ(g.x, 25.0f);
  EXPECT_FLOAT_EQ(g.start_dy, 40.0f);
  EXPECT_EQ(g.source, TouchSource::kMouse);
  EXPECT_TRUE(g.start_in_view);
  EXPECT_EQ(g.fingers, 1);
  EXPECT_EQ(g.seq, 0u);
}

TEST(GestureRecognizer, SwipeVelocityUsesTheLastTenthOfASecond) {
  GestureRecognizer r;
  // Slow start, then a flick: only the samples within 100 ms of the release count.
  const std::vector<Gesture> out = run(r, {{Op::kDown, 0, 1, 0, 0},
                                           {Op::kMove, 100, 1, 0, 5},
                                           {Op::kMove, 150, 1, 0, 40},
                                           {Op::kMove, 200, 1, 0, 120},
                                           {Op::kUp, 220, 1, 0, 150}});
  // The move to y 5 stays within the 15 px slop, so the drag begins with the sample at t 150 and
  // the one at t 200 is a drag move.
  ASSERT_EQ(kinds(out), "drag_begin drag_move drag_end swipe");
  const Gesture& end = out[2];
  // Reference sample: t 150 (t 100 is 120 ms old). 110 px over 70 ms, times 0.25.
  EXPECT_NEAR(end.velocity_y, 0.25 * 110.0 * 1000.0 / 70.0, 0.01);
  EXPECT_EQ(end.velocity_x, 0.0f);
  // y grows downwards, so a rising y is a swipe down. It qualifies with 150 px of travel and about
  // 1571 drawable px/s, above the limits of 48 px and 720 px/s.
  EXPECT_EQ(out[3].swipe, SwipeDirection::kDown);
  EXPECT_EQ(out[3].velocity_y, end.velocity_y);
  // The duration runs from the touch-down at 0, not from the start of the drag at 150.
  EXPECT_EQ(out[3].duration_ms, 220u);
}

// Each flick is a touch-down and a lift 50 ms later with no move between, so the lift itself has
// to leave the slop, begin the drag and end it. 80 px in 50 ms is 1600 px/s, and the other axis
// has at most 10 px, so one axis clearly dominates.
TEST(GestureRecognizer, SwipeDirections) {
  const struct {
    float x, y;
    SwipeDirection expected;
  } kFlicks[] = {{-80, 10, SwipeDirection::kLeft}, {80, -10, SwipeDirection::kRight},
                 {10, -80, SwipeDirection::kUp}, {0, 80, SwipeDirection::kDown}};
  for (const auto& f : kFlicks) {
    GestureRecognizer r;
    const auto out = run(r, {{Op::kDown, 0, 1, 200, 200}, {Op::kUp, 50, 1, 200 + f.x, 200 + f.y}});
    ASSERT_EQ(kinds(out), "drag_begin drag_end swipe");
    EXPECT_EQ(out.back().swipe, f.expected) << f.x << "," << f.y;
  }
}

// The second finger lands 150 ms after the first, inside the 200 ms window. The duration runs from
// the first touch-down to the last lift, 400 - 10 = 390, and the pointer is the one that lifted
// last.
TEST(GestureRecognizer, MultiFingerTapReportsTheLastPointerAndPeak) {
  GestureRecognizer r;
  const auto out = run(r, {{Op::kDown, 10, 1, 10, 10}, {Op::kDown, 160, 2, 90, 10},
                           {Op::kUp, 300, 1, 10, 10}, {Op::kUp, 400, 2, 90, 10}});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].pointer, 2);
  EXPECT_EQ(out[0].fingers, 2);
  EXPECT_EQ(out[0].duration_ms, 390u);
}

// Pointers 0 to 9 take all ten slots, landing 10 ms apart. Pointer 99 then goes through a whole
// touch of its own, which must neither report a gesture nor disturb the others.
TEST(GestureRecognizer, EleventhPointerIsIgnoredAndTheTenKeepWorking) {
  GestureRecognizer r;
  std::vector<Step> steps;
  for (int i = 0; i < 10; ++i) steps.push_back({Op::kDown, static_cast<std::uint32_t>(i * 10), i, 10.0f * i, 0});
  steps.push_back({Op::kDown, 100, 99, 500, 500});
  steps.push_back({Op::kMove, 110, 99, 600, 500});
  steps.push_back({Op::kUp, 120, 99, 600, 500});
  EXPECT_EQ(kinds(run(r, steps)), "");
  EXPECT_EQ(r.active_count(), 10);
  std::vector<TouchPointSnapshot> points;
  r.snapshot(points);
  ASSERT_EQ(points.size(), 10u);
  // The last slot still holds pointer 9, so the refused pointer has replaced nobody.
  EXPECT_EQ(points[9].pointer, 9);

  steps.clear();
  // The last finger landed at 90 ms and the last one lifts at 209 ms, so both the 200 ms and the
  // 450 ms limits are met.
  for (int i = 0; i < 10; ++i) steps.push_back({Op::kUp, static_cast<std::uint32_t>(200 + i), i, 10.0f * i, 0});
  const auto out = run(r, steps);
  // Three or more fingers share one kind, and the fingers field tells how many there were. It
  // would read 11 here if pointer 99 had been counted.
  ASSERT_EQ(kinds(out), "three_finger_tap");
  EXPECT_EQ(out[0].fingers, 10);
}

// A second touch-down without a lift must not count as a second finger, which would cancel the
// drag and set multi_finger.
TEST(GestureRecognizer, DownForAnActivePointerReusesItsSlot) {
  GestureRecognizer r;
  auto out = run(r, {{Op::kDown, 0, 5, 0, 0}, {Op::kMove, 10, 5, 60, 0}, {Op::kDown, 20, 5, 300, 0}});
  EXPECT_EQ(r.active_count(), 1);
  EXPECT_FALSE(r.multi_finger());
  // The slot keeps its drag, restarted at the new touch-down position.
  out = run(r, {{Op::kUp, 30, 5, 300, 0}});
  // No second drag_begin comes, as the drag was already running. The lift is at the new start
  // position, so there is no travel that could make a swipe.
  ASSERT_EQ(kinds(out), "drag_end");
  EXPECT_FLOAT_EQ(out[0].start_dx, 300.0f);
}

// A phase outside the enumeration must not open a slot, even though the rest of the event
// describes an ordinary touch-down. The name functions return a fixed text for unknown values; for
// swipe directions it is "none", not "unknown".
TEST(GestureRecognizer, UnknownPhaseIsIgnored) {
  GestureRecognizer r;
  std::vector<Gesture> out;
  TouchEvent e = event_for({Op::kDown, 0, 1, 0, 0});
  e.phase = static_cast<TouchPhase>(7);
  r.on_event(e, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(r.active_count(), 0);
  EXPECT_STREQ(touch_phase_name(e.phase), "unknown");
  EXPECT_STREQ(gesture_kind_name(static_cast<GestureKind>(10)), "unknown");
  EXPECT_STREQ(swipe_direction_name(static_cast<SwipeDirection>(9)), "none");
}

}  // namespace
}  // namespace gbavantro
