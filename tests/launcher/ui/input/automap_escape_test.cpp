// The frame loop's part in Auto Map All: Esc, which a running capture takes before Dear ImGui
// sees it, ends the sequence as well as the capture.
#include <SDL.h>

#include "launcher/core/launcher_capture.h"
#include "launcher/stores/launcher_binds.h"
#include "launcher/ui/input/controller_views.h"
#include "launcher/window/launcher_backend_internal.h"
#include "launcher/model_fixture.h"

namespace {

class AutoMapEscape : public launcher_test::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    launcher_binds_load(m(), "config.ini", "keybinds.ini");
    platform_.pixel_ratio = 1.0f;
  }
  void key(SDL_Keycode sym, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    vui_backend::route_event(e, &platform_, m());
  }
  LauncherPlatform platform_{};
};

TEST_F(AutoMapEscape, EscapeDuringAStepEndsTheSequence) {
  s_automap_player = 0;
  s_automap_i = 3;
  launcher_model_begin_capture(m(), 2);
  key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(m()->capture_active);
  EXPECT_EQ(s_automap_i, -1);
  EXPECT_EQ(s_automap_player, -1);
}

TEST_F(AutoMapEscape, AKeyEndsOnlyTheStep) {
  s_automap_player = 0;
  s_automap_i = 3;
  launcher_model_begin_capture(m(), 2);
  key(SDLK_k, SDL_SCANCODE_K);
  EXPECT_FALSE(m()->capture_active);
  EXPECT_EQ(s_automap_i, 3);  // the page starts the next step
}

}  // namespace
