// The frame loop's part in Auto Map All: Esc, which a running capture takes before Dear ImGui
// sees it, ends the sequence as well as the capture.
#include "launcher/core/launcher_capture.h"
#include "launcher/key_routing_fixture.h"
#include "launcher/ui/input/controller_views.h"

namespace {

using AutoMapEscape = launcher_test::KeyRoutingTest;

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
