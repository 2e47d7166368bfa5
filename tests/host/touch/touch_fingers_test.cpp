// Fingers on the window: pad keys, the toggle's tap and drag, the hand-over to the touch hub;
// and the touch set-up rules the window applies.
#include <gtest/gtest.h>

#include "host/touch/touch_fingers.h"
#include "host/touch/touch_policy.h"

namespace gbavantro {
namespace {

// Synthetic down, motion and up events are fed to TouchFingers, and each test checks where a
// finger ended up: in the pad's key mask, on the toggle or in the TouchHub, whose events are read
// back with drain(). The fixture hands the same geometry, state and hub to each call, and layout()
// is computed afresh from geometry and state, so positions follow a toggle that was dragged. The
// remaining tests call the mouse gesture and touch policy functions directly, without fingers.
constexpr float kMm96 = 3.7795277f;

OverlayGeometry presentation() {
  OverlayGeometry g;
  g.drawable_w = 1280;
  g.drawable_h = 720;
  // The axes scale differently: 960 / 240 = 4 across and 720 / 160 = 4.5 down. Drawable (640, 360)
  // is thus view ((640 - 160) / 4, 360 / 4.5) = (120, 80).
  g.rect = {160, 0, 960, 720, 0};
  g.view_w = 240;
  g.view_h = 160;
  g.px_per_mm = kMm96;
  return g;
}

class FingersTest : public ::testing::Test {
 protected:
  // Down, motion and up carry the fixed times 100, 110 and 120, so an event's t_ms shows which
  // call made it.
  FingerOutcome down(std::int64_t id, float x, float y, bool mouse = false) {
    return fingers.down({id, x, y, mouse}, geometry, state, hub, 100);
  }
  FingerOutcome move(std::int64_t id, float x, float y) { return fingers.motion({id, x, y, false}, geometry, state, hub, 110); }
  FingerOutcome up(std::int64_t id, float x, float y) { return fingers.up({id, x, y, false}, geometry, state, hub, 120); }
  PadLayout layout() const { return compute_pad_layout(geometry, state); }
  float toggle_cx() const { return layout().toggle.x + layout().toggle.w / 2; }
  float toggle_cy() const { return layout().toggle.y + layout().toggle.h / 2; }

  OverlayGeometry geometry = presentation();
  TouchPadState state;
  TouchHub hub;
  TouchFingers fingers;
};

TEST_F(FingersTest, PadFingersPressKeysAndNeverReachTheHub) {
  state.pad_enabled = state.pad_visible = true;
  const PadLayout l = layout();
  down(1, l.a_x, l.a_y);
  EXPECT_EQ(fingers.pad_mask(), kPadA);
  move(1, l.b_x, l.b_y);
  EXPECT_EQ(fingers.pad_mask(), kPadB);
  move(1, 640, 300);  // slid off the pad: no key, but still the pad's finger
  EXPECT_EQ(fingers.pad_mask(), 0);
  down(2, l.dpad_x, l.dpad_y - l.dpad_half);
  EXPECT_EQ(fingers.pad_mask(), kPadUp);
  // This clears the keys but keeps the fingers: finger 2 is still the pad's, so its next move
  // presses a key again without a new down.
  fingers.release_pad_keys();
  EXPECT_EQ(fingers.pad_mask(), 0);
  move(2, l.dpad_x + l.dpad_half, l.dpad_y);
  EXPECT_EQ(fingers.pad_mask(), kPadRight);
  up(1, 640, 300);
  up(2, 0, 0);
  EXPECT_FALSE(fingers.slot(0).active);
  EXPECT_FALSE(fingers.slot(1).active);
  // Finger 1 left the pad and both fingers lifted away from it, yet the hub saw none of it: the
  // place of the down decides who owns a finger.
  EXPECT_TRUE(hub.drain(1, 0).events.empty());
}

TEST_F(FingersTest, OtherFingersGoToTheHubInViewCoordinates) {
  state.pad_enabled = state.pad_visible = true;
  down(0x80000005, 640, 360, true);  // inside the picture
  move(0x80000005, 1120, 360);
  up(0x80000005, 1120, 360);
  const TouchDrain d = hub.drain(1, 0);
  ASSERT_EQ(d.events.size(), 3u);
  EXPECT_EQ(d.events[0].pointer, 5);  // the top bit cleared
  EXPECT_EQ(d.events[0].source, TouchSource::kMouse);
  EXPECT_EQ(d.events[0].t_ms, 100u);
  EXPECT_FLOAT_EQ(d.events[0].vx, 120.0f);
  EXPECT_FLOAT_EQ(d.events[0].vy, 80.0f);
  EXPECT_TRUE(d.events[0].in_view);
  EXPECT_EQ(d.events[1].phase, TouchPhase::kMove);
  EXPECT_FALSE(d.events[1].in_view);  // x 240 is past the last column
  EXPECT_EQ(d.events[2].phase, TouchPhase::kUp);
}

TEST_F(FingersTest, ToggleTapAndDrag) {
  state.pad_enabled = true;  // pad hidden
  state.game_policy = true;
  // The centre is saved before the drag, because toggle_cx() and toggle_cy() move along with the
  // toggle.
  const float cx = toggle_cx(), cy = toggle_cy();
  EXPECT_EQ(down(1, cx, cy), FingerOutcome::kNone);
  EXPECT_TRUE(fingers.dragging_toggle());
  // At about 3.78 pixels per millimetre the limit is some 9.4 pixels, so 5 is still a tap.
  EXPECT_EQ(move(1, cx + 5, cy), FingerOutcome::kNone);  // within 2.5 mm: still a tap
  EXPECT_EQ(up(1, cx + 5, cy), FingerOutcome::kToggleTapped);
  EXPECT_FALSE(state.toggle_placed);

  down(2, cx, cy);
  move(2, cx - 200, cy - 100);
  EXPECT_TRUE(state.toggle_placed);
  // The up position counts as a last move: the toggle lands at cx - 300 although the last motion
  // was to cx - 200.
  EXPECT_EQ(up(2, cx - 300, cy - 100), FingerOutcome::kToggleDropped);
  EXPECT_NEAR(toggle_cx(), cx - 300, 0.01f);
  // The position is stored as a fraction of the drawable, here of its height of 720, not in
  // pixels.
  EXPECT_NEAR(state.toggle_y, (cy - 100) / 720.0f, 1e-5f);
  EXPECT_TRUE(hub.drain(1, 0).events.empty());
}

TEST_F(FingersTest, ToggleAnswersOnlyUnderAGamePolicy) {
  state.pad_enabled = true;
  const float cx = toggle_cx(), cy = toggle_cy();
  down(1, cx, cy);
  EXPECT_FALSE(fingers.dragging_toggle());
  EXPECT_EQ(up(1, cx, cy), FingerOutcome::kNone);
  // Without a game policy the finger on the toggle is an ordinary touch, so its down and up both
  // reach the hub.
  EXPECT_EQ(hub.drain(1, 0).events.size(), 2u);
}

TEST_F(FingersTest, AnEleventhFingerIsIgnored) {
  // These fill all ten slots; with the pad off, each down goes to the hub.
  for (int i = 0; i < 10; ++i) down(i, 640, 300);
  down(10, 640, 300);
  EXPECT_EQ(hub.drain(1, 0).events.size(), 10u);
  up(10, 640, 300);
  // The up of a finger that never got a slot is dropped too, so the hub sees no up without a down.
  EXPECT_TRUE(hub.drain(2, 0).events.empty());
  fingers.clear();
  EXPECT_FALSE(fingers.slot(9).active);
}

TEST(TouchGestures, MouseButtonsStandForMultiFingerTaps) {
  const OverlayGeometry g = presentation();
  Gesture out;
  ASSERT_TRUE(mouse_button_gesture(2, 640, 360, g, 77, &out));
  EXPECT_EQ(out.kind, GestureKind::kThreeFingerTap);
  EXPECT_EQ(out.fingers, 3);
  EXPECT_EQ(out.source, TouchSource::kMouse);
  EXPECT_FLOAT_EQ(out.x, 120.0f);
  EXPECT_TRUE(out.start_in_view);
  ASSERT_TRUE(mouse_button_gesture(3, 0, 0, g, 77, &out));
  EXPECT_EQ(out.kind, GestureKind::kTwoFingerTap);
  // (0, 0) is left of the game rectangle, which starts at x = 160.
  EXPECT_FALSE(out.start_in_view);
  EXPECT_FALSE(mouse_button_gesture(1, 0, 0, g, 77, &out));
  EXPECT_EQ(back_gesture(5).kind, GestureKind::kBack);
}

TEST(TouchPolicy, PadVisibilityRules) {
  TouchPadState s;
  apply_touch_policy(s, false, 0, -1, false);
  EXPECT_FALSE(touch_features_on(s));

  s.pad_enabled = true;  // GBAVANTRO_TOUCH_CONTROLS
  apply_touch_policy(s, true, 0x2, -1, false);
  EXPECT_FALSE(s.pad_visible);  // the program's default keeps the pad hidden
  EXPECT_TRUE(touch_features_on(s));

  TouchPadState emulated;
  // Emulation enables the pad by itself, and the 1 shows it because no saved choice stands against
  // it.
  apply_touch_policy(emulated, false, 0, 1, true);
  EXPECT_TRUE(emulated.pad_enabled);
  EXPECT_TRUE(emulated.pad_visible);

  TouchPadState saved;
  saved.pad_enabled = true;
  saved.visibility_saved = true;
  apply_touch_policy(saved, false, 0, 1, false);
  EXPECT_FALSE(saved.pad_visible);  // config.ini's choice stands

  EXPECT_TRUE(change_pad_visibility(saved, true));
  EXPECT_TRUE(saved.pad_visible);
  // The result tells whether anything changed, so asking for the same visibility again gives
  // false.
  EXPECT_FALSE(change_pad_visibility(saved, true));
  TouchPadState disabled;
  // The result is true although the pad stays hidden, since visibility_saved has changed.
  EXPECT_TRUE(change_pad_visibility(disabled, true));
  EXPECT_FALSE(disabled.pad_visible);
  EXPECT_TRUE(disabled.visibility_saved);
}

TEST(TouchPolicy, HubSettingsAndLogLine) {
  TouchHub hub;
  TouchPadState s;
  apply_touch_policy(s, true, 0x22, -1, true);
  configure_hub_for(s, hub);
  EXPECT_EQ(hub.claims(), 0x22u);
  EXPECT_EQ(hub.gesture_config().long_press_ms, 450u);
  EXPECT_EQ(touch_policy_text(s, kMm96, {1, 2, 3, 4}),
            "host_window: touch policy=game claims=0x22 pad=hidden(default) emulation=on px_per_mm=3.78 insets=1,2,3,4");
  // Without a game policy the hub gets no claims, and the long press goes from 450 ms to 650 ms.
  s.game_policy = false;
  configure_hub_for(s, hub);
  EXPECT_EQ(hub.claims(), 0u);
  EXPECT_EQ(hub.gesture_config().long_press_ms, 650u);
}

}  // namespace
}  // namespace gbavantro
