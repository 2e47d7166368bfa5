// The PS1 keyboard store: its own form of keybinds.ini, the form of other consoles replaced,
// primary and alternate slots, mouse buttons and the player headers.
#include <string>

#include <gtest/gtest.h>

#include "launcher/stores/psx_binds.h"
#include "stores_fixture.h"

namespace {

using stores_test::read_text;
using stores_test::WorkFolder;

// Button numbers follow the order of the names in the file, from up = 0 to rs_right = 23, as
// listed under player3 further down.
constexpr int kUp = 0, kTriangle = 4, kCross = 6, kL2 = 9, kStart = 14, kRsUp = 20;
// Keys are SDL scancodes, not characters, so A is 4 and not 65.
constexpr int32_t kKeyA = 4, kKeyX = 27, kKeyW = 26, kSpace = 44, kArrowUp = 82, kReturn = 40;

// The callers put a newline at each end of the part they look for, so a match covers a whole line
// and its column spacing.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PsxBinds : public stores_test::StoresCase {};

TEST_F(PsxBinds, FreshFileEqualsGolden) {
  WorkFolder work;
  const std::string path = work.file("keybinds.ini");
  // No init is needed first: the getter loads the store itself, and for a missing file that writes
  // the defaults to disk.
  EXPECT_EQ(vui_psx_binds_get(path.c_str(), 0, kUp), kArrowUp);
  stores_test::expect_golden("psx_binds/defaults.ini", read_text(path));
}

// Both stores use the name keybinds.ini, so the file's contents have to show whose it is. One that
// names no PS1-only button is taken as foreign, and the whole file is replaced.
TEST_F(PsxBinds, FileOfAnotherConsoleIsReplaced) {
  WorkFolder work;
  // The keyboard store's own fresh file: same name, same player headers, no PS1-only button.
  const std::string path = work.write("keybinds.ini", stores_test::golden_text("keybinds/fresh.ini"));
  vui_psx_binds_init(path.c_str());
  EXPECT_EQ(read_text(path), stores_test::golden_text("psx_binds/defaults.ini"));
  EXPECT_EQ(vui_psx_binds_get(path.c_str(), 0, kL2), 8);  // the PS1 default, not the file's Q
}

TEST_F(PsxBinds, PS1FileIsReadAndKept) {
  WorkFolder work;
  // Player 1 has only a few lines, player 3 lists every button without a primary, and the others
  // have no section. The last line has nothing before its comma, so it sets an alternate alone.
  const std::string text =
      "[player1]\ntriangle = W\ncross = X, Space\nstart = rmb, MOUSE2\n"
      "[player3]\nup = None\ndown = None\nleft = None\nright = None\ntriangle = None\ncircle = None\n"
      "cross = None\nsquare = None\nl1 = None\nl2 = None\nr1 = None\nr2 = None\nl3 = None\nr3 = None\n"
      "start = None\nselect = None\nls_up = None\nls_down = None\nls_left = None\nls_right = None\n"
      "rs_up = None\nrs_down = None\nrs_left = None\nrs_right = , lalt\n";
  const std::string path = work.write("keybinds.ini", text);
  vui_psx_binds_init(path.c_str());
  EXPECT_EQ(read_text(path), text);  // a PS1 file is not rewritten on load
  EXPECT_EQ(vui_psx_binds_get(path.c_str(), 0, kTriangle), kKeyW);
  EXPECT_EQ(vui_psx_binds_get_slot(path.c_str(), 0, kCross, 0), kKeyX);
  EXPECT_EQ(vui_psx_binds_get_slot(path.c_str(), 0, kCross, 1), kSpace);
  // Mouse buttons are stored as 512 plus the button number: rmb is button 3, so 515, and MOUSE2 is
  // 514.
  EXPECT_EQ(vui_psx_binds_get_slot(path.c_str(), 0, kStart, 0), 515);
  EXPECT_EQ(vui_psx_binds_get_slot(path.c_str(), 0, kStart, 1), 514);
  EXPECT_EQ(vui_psx_binds_get(path.c_str(), 1, kTriangle), kKeyA);  // no section: defaults
  // Every primary of player 3 unbound: the defaults come back, the alternate stays.
  EXPECT_EQ(vui_psx_binds_get(path.c_str(), 2, kUp), kArrowUp);
  // Button 23 is rs_right, and 226 is the scancode of the left Alt key.
  EXPECT_EQ(vui_psx_binds_get_slot(path.c_str(), 2, 23, 1), 226);
  // Saving writes the store's own spelling: names are padded to a column, and rmb and MOUSE2 come
  // out as Mouse3 and Mouse2.
  vui_psx_binds_save(path.c_str());
  const std::string saved = read_text(path);
  EXPECT_TRUE(contains(saved, "\ncross     = X, Space\n"));
  EXPECT_TRUE(contains(saved, "\nstart     = Mouse3, Mouse2\n"));
}

TEST_F(PsxBinds, NameLookup) {
  WorkFolder work;
  struct Case {
    const char* name;
    int32_t code;
  };
  // Names are matched without regard to case, and several may mean one key. Mouse buttons outside
  // the accepted numbers, such as 0, 6 and 33, and unknown words give 0, the same as none.
  const Case cases[] = {
      {"Mouse3", 515}, {"mouse3", 515}, {"rmb", 515}, {"LMB", 513}, {"mouse5", 517}, {"mouse6", 0},
      {"mouse0", 0},   {"mouse33", 0},  {"ralt", 230}, {"Return", kReturn}, {"enter", kReturn},
      {"none", 0},     {"Nonsense", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The triangle line marks the file as a PS1 one, so it is not replaced. It also leaves the
    // player one bound primary; with none, the defaults would return and hide a name that reads as
    // 0.
    const std::string path = work.write("keybinds.ini", std::string("[player1]\ntriangle = A\nup = ") + c.name + "\n");
    vui_psx_binds_init(path.c_str());
    EXPECT_EQ(vui_psx_binds_get(path.c_str(), 0, kUp), c.code);
  }
}

TEST_F(PsxBinds, SlotsMoveAKeyWithinAButton) {
  WorkFolder work;
  const std::string path = work.file("keybinds.ini");
  vui_psx_binds_init(path.c_str());
  // A key can sit in only one slot of a button, so giving X to the alternate empties the primary,
  // and setting the primary later empties the alternate.
  vui_psx_binds_set_slot(path.c_str(), 0, kCross, 1, kKeyX);  // cross's own primary
  EXPECT_EQ(vui_psx_binds_get_slot(path.c_str(), 0, kCross, 0), 0);
  EXPECT_EQ(vui_psx_binds_get_slot(path.c_str(), 0, kCross, 1), kKeyX);
  EXPECT_TRUE(contains(read_text(path), "\ncross     = None, X\n"));
  vui_psx_binds_set(path.c_str(), 0, kCross, kKeyX);  // back to the primary
  EXPECT_EQ(vui_psx_binds_get_slot(path.c_str(), 0, kCross, 1), 0);
  // Another button's key is shared, not taken.
  vui_psx_binds_set(path.c_str(), 0, kTriangle, kKeyX);
  EXPECT_EQ(vui_psx_binds_get(path.c_str(), 0, kCross), kKeyX);
  EXPECT_EQ(vui_psx_binds_get(path.c_str(), 0, kTriangle), kKeyX);
  // The change to player 5 is there to show that resetting player 1 leaves the other players
  // alone.
  vui_psx_binds_set_slot(path.c_str(), 4, kRsUp, 1, 517);
  vui_psx_binds_reset(path.c_str(), 0);
  EXPECT_EQ(vui_psx_binds_get(path.c_str(), 0, kTriangle), kKeyA);
  EXPECT_EQ(vui_psx_binds_get_slot(path.c_str(), 4, kRsUp, 1), 517);
  EXPECT_TRUE(contains(read_text(path), "[player5]\n"));
  EXPECT_TRUE(contains(read_text(path), "\nrs_up     = None, Mouse5\n"));
}

TEST_F(PsxBinds, OutOfRange) {
  WorkFolder work;
  const std::string path = work.file("keybinds.ini");
  // Setters check their range before the lazy load: nothing is read or written.
  vui_psx_binds_set(path.c_str(), 5, 0, kKeyW);
  // Buttons run from 0 to 23, so 24 is the first number outside; players likewise end at 4.
  vui_psx_binds_set_slot(path.c_str(), 0, 24, 1, kKeyW);
  vui_psx_binds_reset(path.c_str(), 5);
  vui_psx_binds_reset(path.c_str(), -1);
  EXPECT_FALSE(stores_test::exists(path));
  vui_psx_binds_init(path.c_str());
  const std::string text = read_text(path);
  // Getters answer 0 outside the range, which is also the value of an unbound slot, and they leave
  // the file as it is.
  EXPECT_EQ(vui_psx_binds_get(path.c_str(), 5, 0), 0);
  EXPECT_EQ(vui_psx_binds_get(path.c_str(), 0, 24), 0);
  EXPECT_EQ(vui_psx_binds_get_slot(path.c_str(), -1, 0, 1), 0);
  EXPECT_EQ(read_text(path), text);
}

TEST_F(PsxBinds, PlayerHeaders) {
  WorkFolder work;
  // The first line stands before any header and belongs to nobody. A leading zero and text after
  // the number are accepted, while a capital P, the numbers 0 and 6, and one too large for an int
  // are not.
  const std::string path = work.write("keybinds.ini",
                                      "triangle = Q\n[player01]\ntriangle = W\n[player2 (pad)]\ntriangle = E\n"
                                      "[Player3]\ntriangle = R\n[player0]\ntriangle = T\n[player6]\ntriangle = Y\n"
                                      "[player99999999999]\ntriangle = U\n");
  vui_psx_binds_init(path.c_str());
  // W and E must survive: lines under a header that is not accepted are dropped and do not go to
  // the player before it.
  EXPECT_EQ(vui_psx_binds_get(path.c_str(), 0, kTriangle), kKeyW);
  EXPECT_EQ(vui_psx_binds_get(path.c_str(), 1, kTriangle), 8);  // E
  // Players 3 to 5 have no accepted section, so they keep the default A.
  for (int p = 2; p < VUI_PSX_PLAYERS; ++p) EXPECT_EQ(vui_psx_binds_get(path.c_str(), p, kTriangle), kKeyA);
}

}  // namespace
