// The NES store: the seed of a new file, camera lines added to older files, the Zapper flags,
// and single keys changed in place with the runner's gamepad sections left alone.
#include <string>

#include <gtest/gtest.h>

#include "launcher/stores/nes_binds.h"
#include "stores_fixture.h"

namespace {

using stores_test::read_text;
using stores_test::WorkFolder;

// Button and camera numbers as the store's calls take them. ChangesGoInPlace marks the ends of
// both ranges: buttons run from 0 to 7 and camera actions from 0 to 11, so 8 and 12 are refused.
constexpr int kSelect = 7, kStart = 6, kUp = 0;
constexpr int kCameraReset = 10, kCameraToggle = 11;
// SDL scancodes. 0 stands for no key, and the plain numbers used below are 26 for W and 44 for
// Space.
constexpr int32_t kBackslash = 49, kTab = 43, kLeftShift = 225;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class NesBinds : public stores_test::StoresCase {};

TEST_F(NesBinds, SeedEqualsGolden) {
  WorkFolder work;
  vui_nes_binds_init("keybinds.ini");
  stores_test::expect_golden("nes_binds/seed.ini", read_text(work.file("keybinds.ini")));
  EXPECT_EQ(vui_nes_binds_get("keybinds.ini", 2, kUp), 0);  // players 3 and 4 start unbound
  // The same key is player 1's select and player 2's start.
  EXPECT_EQ(vui_nes_binds_get("keybinds.ini", 0, kSelect), kBackslash);
  EXPECT_EQ(vui_nes_binds_get("keybinds.ini", 1, kStart), kBackslash);
  // Read back, the seed gives the same bindings.
  vui_nes_binds_init("keybinds.ini");
  EXPECT_EQ(vui_nes_binds_get("keybinds.ini", 0, kSelect), kBackslash);
  // The second init found a complete file, so it must leave the bytes as they were.
  EXPECT_EQ(read_text(work.file("keybinds.ini")), stores_test::golden_text("nes_binds/seed.ini"));
}

TEST_F(NesBinds, MissingCameraLinesAreAddedOnLoad) {
  WorkFolder work;
  const std::string none = work.write("none.ini", "[player1]\nselect = Tab\nstart = lshift\nup = None\n");
  vui_nes_binds_init(none.c_str());
  EXPECT_EQ(vui_nes_binds_get(none.c_str(), 0, kSelect), kTab);
  EXPECT_EQ(vui_nes_binds_get(none.c_str(), 0, kStart), kLeftShift);
  EXPECT_EQ(vui_nes_binds_get(none.c_str(), 0, kUp), 0);
  const std::string text = read_text(none);
  // A find result of 0 means the file starts with this text: the old lines stay as typed,
  // including the spelling "lshift", and the new section follows after one empty line.
  EXPECT_EQ(text.find("[player1]\nselect = Tab\nstart = lshift\nup = None\n\n[camera]\nlook_up = Keypad 8\n"), 0u);
  EXPECT_TRUE(contains(text, "\ntoggle = Keypad 0\n"));
  std::string only_toggle = "[camera]\n";
  const char* const actions[] = {"look_up", "look_down", "look_left", "look_right", "roll_left", "roll_right",
                                 "zoom_in", "zoom_out", "sprite_smaller", "sprite_larger", "reset"};
  // Eleven of the twelve actions are present and only toggle is absent, so exactly one line should
  // be added.
  for (const char* action : actions) only_toggle += std::string(action) + " = Space\n";
  const std::string partial = work.write("partial.ini", only_toggle + "[gamepad1]\na = a\n");
  vui_nes_binds_init(partial.c_str());
  // The added line belongs at the end of [camera], before the [gamepad1] header. Appended at the
  // end of the file it would fall into the gamepad section.
  EXPECT_EQ(read_text(partial), only_toggle + "toggle = Keypad 0\n[gamepad1]\na = a\n");
  EXPECT_EQ(vui_nes_camera_bind_get(partial.c_str(), kCameraReset), 44);
}

TEST_F(NesBinds, ZapperFlags) {
  WorkFolder work;
  const std::string path = work.write("keybinds.ini", "[zapper]\nmouse = Yes\ncrosshair = on\n[camera]\n");
  // Starting from -1 shows that the call wrote both results, because neither 0 nor 1 can be left
  // over.
  int mouse = -1;
  int crosshair = -1;
  vui_nes_zapper_get(path.c_str(), &mouse, &crosshair);
  EXPECT_EQ(mouse, 1);
  // "Yes" reads as true whatever its case, but "on" is not an accepted word and reads as 0.
  EXPECT_EQ(crosshair, 0);
  // Both results are optional, so a caller may pass null for either.
  vui_nes_zapper_get(path.c_str(), nullptr, nullptr);
}

TEST_F(NesBinds, ZapperSetBeforeAnyLoadSurvivesTheLazyLoad) {
  WorkFolder work;
  const std::string path = work.write("keybinds.ini", "[gamepad1]\na = a,b\n");
  // Nothing has loaded this file yet. The set must still append to what is on disk, and the load
  // that follows must not put default flags over the new ones.
  vui_nes_zapper_set(path.c_str(), 0, 1);
  EXPECT_EQ(read_text(path), "[gamepad1]\na = a,b\n\n[zapper]\nmouse = false\ncrosshair = true\n");
  int mouse = -1;
  int crosshair = -1;
  vui_nes_zapper_get(path.c_str(), &mouse, &crosshair);  // the lazy load reads the lines back
  EXPECT_EQ(mouse, 0);
  EXPECT_EQ(crosshair, 1);
}

TEST_F(NesBinds, ChangesGoInPlace) {
  WorkFolder work;
  vui_nes_binds_init("keybinds.ini");
  const std::string seed = read_text(work.file("keybinds.ini"));
  // Key 0 clears the binding and is written as None; the line itself stays.
  vui_nes_binds_set("keybinds.ini", 0, kSelect, 0);
  // The seed has no [player4] section, so this set has to create one at the end of the file.
  vui_nes_binds_set("keybinds.ini", 3, kUp, 26);
  vui_nes_binds_set("keybinds.ini", 4, kUp, 26);   // out of range
  vui_nes_binds_set("keybinds.ini", 0, 8, 26);     // out of range
  vui_nes_camera_bind_set("keybinds.ini", kCameraToggle, kTab);
  vui_nes_camera_bind_set("keybinds.ini", 12, kTab);  // out of range
  std::string expected = seed;
  // The lengths cover the whole old line with its newline: "select = " is 9 characters, the
  // backslash makes 10 and the newline 11. The toggle line is counted the same way and gives 18.
  expected.replace(expected.find("select = \\\n"), 11, "select = None\n");
  expected.replace(expected.find("toggle = Keypad 0\n"), 18, "toggle = Tab\n");
  expected += "[player4]\nup = W\n";  // the seed already ends with an empty line
  EXPECT_EQ(read_text(work.file("keybinds.ini")), expected);
  vui_nes_binds_init("keybinds.ini");
  EXPECT_EQ(vui_nes_binds_get("keybinds.ini", 0, kSelect), 0);
  EXPECT_EQ(vui_nes_binds_get("keybinds.ini", 3, kUp), 26);
  EXPECT_EQ(vui_nes_camera_bind_get("keybinds.ini", kCameraToggle), kTab);
  vui_nes_binds_reset("keybinds.ini", 0);
  vui_nes_binds_reset("keybinds.ini", 3);
  vui_nes_camera_bind_reset("keybinds.ini");
  const std::string after = read_text(work.file("keybinds.ini"));
  // The reset fills the section that held only the up line with a None line for the other buttons
  // too.
  EXPECT_TRUE(contains(after, "[player4]\nup = None\ndown = None\nleft = None\nright = None\na = None\n"));
  // The comparison leaves out the seed's last byte, its closing newline. It shows that select and
  // toggle are back at their seeded keys in their old places.
  EXPECT_EQ(after.substr(0, seed.size() - 1), seed.substr(0, seed.size() - 1));  // the rest as seeded
}

}  // namespace
