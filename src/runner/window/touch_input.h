// The VBlank touch hook: with a touch provider in the launch description, the touch hub is
// drained once per guest frame, the provider sees what arrived and its keys reach KEYINPUT.
#pragma once

#include <functional>

#include "runner/startup/game_session.h"

namespace gbavantro {

// Start-up: claims, a stand-in presentation until the window presents, the hook and its
// status line. Nothing without a touch provider.
void install_touch_input(GameSession& session);

// The window's pad visibility for the provider; an empty function (no window) reads as hidden.
void set_touch_pad_visibility_source(std::function<bool()> source);

// One VBlank's hand-over; installed by install_touch_input.
void touch_input_hook(GameSession& session);

}  // namespace gbavantro
