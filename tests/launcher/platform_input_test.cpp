// Game controllers without a display: SDL's virtual game controllers attached, moved and
// detached between polls.
#include <SDL.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/platform/launcher_platform.h"

namespace {

// With SDL's own counts, the raw axis and button numbers of the virtual joystick can be given as
// SDL_CONTROLLER constants.
constexpr int kAxes = SDL_CONTROLLER_AXIS_MAX;
constexpr int kButtons = SDL_CONTROLLER_BUTTON_MAX;

// Holds the test's own joystick handles, separate from the controllers that the launcher opens
// while polling. The handles are the means to press buttons and move axes.
class Pads : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR), 0) << SDL_GetError(); }
  void TearDown() override {
    // The launcher lets go of its controllers first, then the test closes its handles; both need
    // SDL still running, so SDL_Quit comes last.
    launcher_input_shutdown();
    for (SDL_Joystick* j : handles_) SDL_JoystickClose(j);
    SDL_Quit();
  }
  // Attaches a virtual controller and keeps a joystick handle to move its inputs.
  SDL_Joystick* attach() {
    // The result is a device index, which is what SDL_JoystickOpen takes; the launcher's button
    // and rest queries take the instance id instead.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, kAxes, kButtons, 0);
    EXPECT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* j = SDL_JoystickOpen(device);
    handles_.push_back(j);
    return j;
  }
  int poll(LauncherPadInfo (&pads)[8]) {
    // Values set on a virtual joystick reach the controller state only with an update, so it runs
    // before the launcher looks.
    SDL_GameControllerUpdate();
    return launcher_input_poll(pads, 8, 0);
  }
  std::vector<SDL_Joystick*> handles_;
};

TEST_F(Pads, TenAttachedEightListedAndOpenedOnce) {
  for (int i = 0; i < 10; ++i) attach();
  LauncherPadInfo pads[8];
  testing::internal::CaptureStderr();
  EXPECT_EQ(poll(pads), 8);
  // The second poll finds the same controllers and must not open them again: the log is to hold 8
  // lines, not 16.
  EXPECT_EQ(poll(pads), 8);
  const std::string err = testing::internal::GetCapturedStderr();
  std::size_t lines = 0;
  for (std::size_t at = err.find("[launcher] gamepad opened: id="); at != std::string::npos;
       at = err.find("[launcher] gamepad opened: id=", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 8u) << err;
  // An SDL GUID is 16 bytes, written as 32 hexadecimal digits.
  EXPECT_EQ(std::string(pads[0].guid).size(), 32u);
  EXPECT_NE(pads[0].name[0], '\0');
  EXPECT_EQ(launcher_input_poll(nullptr, 8, 0), 0);
  EXPECT_EQ(launcher_input_poll(pads, 0, 0), 0);
}

TEST_F(Pads, DetachedControllerIsClosedAndAtRest) {
  SDL_Joystick* j = attach();
  LauncherPadInfo pads[8];
  ASSERT_EQ(poll(pads), 1);
  const int id = pads[0].instance_id;
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_START, 1);
  SDL_GameControllerUpdate();
  // Bit n stands for SDL button n, so A (0) and START (6) together give 1 + 64 = 65.
  EXPECT_EQ(launcher_input_gamepad_button_mask(id), (1 << SDL_CONTROLLER_BUTTON_A) | (1 << SDL_CONTROLLER_BUTTON_START));
  EXPECT_EQ(launcher_input_gamepad_at_rest(id), 0);
  SDL_JoystickDetachVirtual(0);
  EXPECT_EQ(poll(pads), 0);
  // The buttons were never released, yet the id of a detached controller reads as at rest with no
  // button down.
  EXPECT_EQ(launcher_input_gamepad_at_rest(id), 1);
  EXPECT_EQ(launcher_input_gamepad_button_mask(id), 0);
}

TEST_F(Pads, AxisRestLimit) {
  SDL_Joystick* j = attach();
  LauncherPadInfo pads[8];
  ASSERT_EQ(poll(pads), 1);
  const int id = pads[0].instance_id;
  // The limit is on the distance from the centre and is the same on both sides: 7999 still rests,
  // 8000 does not.
  const std::pair<Sint16, int> cases[] = {{8000, 0}, {-8000, 0}, {7999, 1}, {-7999, 1}, {0, 1}, {32767, 0}};
  for (const auto& [value, at_rest] : cases) {
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, value);
    SDL_GameControllerUpdate();
    EXPECT_EQ(launcher_input_gamepad_at_rest(id), at_rest) << value;
  }
}

}  // namespace
