// The SDL name interface answers from SDL's constant tables without SDL_Init, and keeps codes
// outside those tables (the launcher's mouse codes 513-517 among them) away from SDL.
#include <gtest/gtest.h>

#include "launcher/platform/launcher_sdl_names.h"

namespace {

TEST(SdlNames, ScancodesBothWays) {
  EXPECT_STREQ(vantro_sdl_scancode_name(40), "Return");
  EXPECT_STREQ(vantro_sdl_scancode_name(229), "Right Shift");
  EXPECT_STREQ(vantro_sdl_scancode_name(27), "X");
  EXPECT_EQ(vantro_sdl_scancode_from_name("Right Shift"), 229);
  EXPECT_EQ(vantro_sdl_scancode_from_name("return"), 40);  // SDL ignores case
  EXPECT_EQ(vantro_sdl_scancode_from_name("enter"), 0);    // an alias, not SDL's name
  EXPECT_EQ(vantro_sdl_scancode_from_name(""), 0);
  EXPECT_EQ(vantro_sdl_scancode_from_name(nullptr), 0);
  EXPECT_EQ(vantro_sdl_scancode_from_name("None"), 0);
}

TEST(SdlNames, CodesOutsideTheTablesAnswerEmpty) {
  for (int32_t code : {0, -1, 512, 513, 517, 1 << 20, INT32_MIN}) {
    EXPECT_STREQ(vantro_sdl_scancode_name(code), "") << code;
  }
  for (int32_t code : {-1, 21, 22, 1000}) EXPECT_STREQ(vantro_sdl_controller_button_name(code), "") << code;
  for (int32_t code : {-1, 6, 1000}) EXPECT_STREQ(vantro_sdl_controller_axis_name(code), "") << code;
  EXPECT_STREQ(vantro_sdl_key_name(-5), "");
  EXPECT_STREQ(vantro_sdl_key_name((1 << 30) | 600), "");
}

TEST(SdlNames, ControllerAndKeyNames) {
  EXPECT_STREQ(vantro_sdl_controller_button_name(0), "a");
  EXPECT_STREQ(vantro_sdl_controller_button_name(11), "dpup");
  EXPECT_STREQ(vantro_sdl_controller_button_name(4), "back");
  EXPECT_STREQ(vantro_sdl_controller_axis_name(1), "lefty");
  EXPECT_STREQ(vantro_sdl_controller_axis_name(5), "righttrigger");
  EXPECT_STREQ(vantro_sdl_key_name('a'), "A");
  EXPECT_STREQ(vantro_sdl_key_name('\r'), "Return");
  EXPECT_STREQ(vantro_sdl_key_name((1 << 30) | 82), "Up");
}

}  // namespace
