// A launcher model with its key stores loaded, fed synthetic SDL events through the frame loop's
// event routing (no window).
#pragma once

#include <SDL.h>

#include "launcher/stores/launcher_binds.h"
#include "launcher/window/launcher_backend_internal.h"
#include "model_fixture.h"

namespace launcher_test {

class KeyRoutingTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    launcher_binds_load(m(), "config.ini", "keybinds.ini");
    platform_.pixel_ratio = 1.0f;
  }
  // Without SDL's video subsystem there is no key map: events carry both codes, as SDL's do.
  void key(SDL_Keycode sym, SDL_Scancode scancode, int repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.repeat = static_cast<Uint8>(repeat);
    vui_backend::route_event(e, &platform_, m());
  }
  void key_up(SDL_Keycode sym, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    vui_backend::route_event(e, &platform_, m());
  }

  LauncherPlatform platform_{};
};

}  // namespace launcher_test
