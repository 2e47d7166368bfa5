// The frame loop's event routing during binding captures, with synthetic SDL events (no window).
#include <SDL.h>

#include <string>

#include "launcher/core/launcher_capture.h"
#include "key_routing_fixture.h"

namespace {

// Passes hand-built SDL events to vui_backend::route_event while a binding capture is active, and
// checks what they do to the model, the platform state and the ini files in the working folder. A
// case begins a capture through the model, sends events, then looks at the capture flag and the
// stored binding. An accepted input ends the capture, so another one has to be begun before the
// next input can be bound.
class CaptureRouting : public launcher_test::KeyRoutingTest {
 protected:
  void pad_button(int button) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = 77;
    e.cbutton.button = static_cast<Uint8>(button);
    vui_backend::route_event(e, &platform_, m());
  }
  void pad_axis(int axis, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = 77;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(value);
    vui_backend::route_event(e, &platform_, m());
  }
  std::string config() { return launcher_test::slurp(cwd() / "config.ini"); }
  std::string keybinds() { return launcher_test::slurp(cwd() / "keybinds.ini"); }
};

TEST_F(CaptureRouting, HotkeyCaptureIgnoresModifiersCancelsOnEscapeBindsAKey) {
  launcher_model_begin_hk_capture(m(), 0);
  key(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT);
  key(SDLK_RCTRL, SDL_SCANCODE_RCTRL);
  EXPECT_TRUE(m()->hk_capture_active);  // still waiting
  key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(m()->hk_capture_active);
  // Has to be checked before F11 is bound below: a cancelled capture must not have written the
  // hotkey.
  EXPECT_EQ(config().find("Fullscreen = "), std::string::npos);
  launcher_model_begin_hk_capture(m(), 0);
  key(SDLK_F11, SDL_SCANCODE_F11);
  EXPECT_FALSE(m()->hk_capture_active);
  EXPECT_NE(config().find("Fullscreen = F11"), std::string::npos) << config();
}

TEST_F(CaptureRouting, KeyboardCaptureBindsAndBackspaceUnbinds) {
  launcher_model_begin_capture(m(), 4);  // A
  key(SDLK_q, SDL_SCANCODE_Q);
  EXPECT_FALSE(m()->capture_active);
  // The searched text includes the padding after the name, so the column layout of keybinds.ini is
  // part of what is checked.
  EXPECT_NE(keybinds().find("a       = Q"), std::string::npos) << keybinds();
  launcher_model_begin_capture(m(), 4);
  key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
  EXPECT_FALSE(m()->capture_active);
  EXPECT_NE(keybinds().find("a       = None"), std::string::npos) << keybinds();
  // A held Backspace repeating is a key like any other.
  launcher_model_begin_capture(m(), 4);
  key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 1);
  EXPECT_NE(keybinds().find("a       = Backspace"), std::string::npos) << keybinds();
}

TEST_F(CaptureRouting, AssistControllerCaptureDeadBandAndSelectAlone) {
  m()->binding_mode = true;
  m()->assist_count = 2;
  launcher_model_begin_assist_capture(m(), 1, 1);
  ASSERT_TRUE(m()->capture_active);
  pad_button(SDL_CONTROLLER_BUTTON_BACK);  // select alone waits for a chord
  // An axis counts from 20000 in either direction; 19999 on both sides is still inside the dead
  // band and leaves the capture waiting.
  pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 19999);
  pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -19999);
  EXPECT_TRUE(m()->capture_active);
  EXPECT_EQ(m()->settings.assist_pads[1], 0);
  pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -20000);
  EXPECT_FALSE(m()->capture_active);
  // Axes are stored as 100 plus twice the axis number, plus 1 for the positive direction: left Y
  // (1) pushed negative gives 102, right X (2) pushed positive gives 105. Buttons are stored plus
  // 1, so A, which is 0 in SDL, becomes 1 and 0 is left to mean unbound.
  EXPECT_EQ(m()->settings.assist_pads[1], 100 + 2 * SDL_CONTROLLER_AXIS_LEFTY);
  launcher_model_begin_assist_capture(m(), 1, 1);
  pad_axis(SDL_CONTROLLER_AXIS_RIGHTX, 20000);
  EXPECT_EQ(m()->settings.assist_pads[1], 100 + 2 * SDL_CONTROLLER_AXIS_RIGHTX + 1);
  launcher_model_begin_assist_capture(m(), 1, 1);
  pad_button(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(m()->settings.assist_pads[1], SDL_CONTROLLER_BUTTON_A + 1);
}

TEST_F(CaptureRouting, CloseRequestsAndScaledMouseDuringCaptures) {
  launcher_model_begin_hk_capture(m(), 0);
  platform_.pixel_ratio = 2.0f;
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 101;
  e.motion.y = 60;
  e.motion.xrel = -7;
  vui_backend::route_event(e, &platform_, m());  // dropped by the hotkey capture, after scaling
  // The event is changed in place, halved by the pixel ratio and truncated toward zero: 101 gives
  // 50, and -7 gives -3, not -4.
  EXPECT_EQ(e.motion.x, 50);
  EXPECT_EQ(e.motion.y, 30);
  EXPECT_EQ(e.motion.xrel, -3);
  EXPECT_TRUE(m()->hk_capture_active);
  e = SDL_Event{};
  e.type = 0x7FFFFFF0;  // accepted as a close request
  vui_backend::route_event(e, &platform_, m());
  // A close request gets through while a capture is waiting, and does not cancel it.
  EXPECT_EQ(platform_.quit_requested, 1);
  EXPECT_TRUE(m()->hk_capture_active);
}

}  // namespace
