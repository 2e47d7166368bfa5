// The bindings dispatcher on this program's "gba" profile in a temporary working folder, its
// hotkey map in config.ini [KeyMap], and each other profile's branch once.
#include <string>

#include "launcher/stores/launcher_binds.h"
#include "model_fixture.h"

namespace {

using launcher_test::ModelTest;
using launcher_test::slurp;

// Checks that the dispatcher writes a changed binding to its file as soon as it is set, and that
// the model's label rows follow. Each test loads first, which fills the rows from the files, then
// makes set or reset calls and compares both the rows and the text on disk. The last test swaps
// the model's profile pointer before loading, so the same calls run through another system's
// store.
constexpr int kKeyW = 26, kKeyX = 27;
// Hotkeys are given as SDL keycodes, buttons as scancodes. The two number spaces differ: Return is
// 13 here but 40 in CodeLabels.
constexpr int kSdlkReturn = 13;
constexpr int kModLeftCtrl = 0x40, kModLeftShift = 0x1;

// The text of one section, header to the next header.
std::string section(const std::string& text, const std::string& header) {
  const std::size_t at = text.find(header);
  if (at == std::string::npos) return {};
  // The search starts one past the header's own bracket and the result stops before the newline
  // that leads into the next header. A section therefore compares equal whether it ends the file
  // or another section follows it.
  const std::size_t next = text.find("\n[", at + 1);
  return text.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

class Dispatch : public ModelTest {
 protected:
  void load() { launcher_binds_load(m(), "config.ini", "keybinds.ini"); }
  // Reads the disk afresh on each call, so a comparison sees what the dispatcher has really
  // written by then.
  std::string file(const char* name) { return slurp(cwd() / name); }
};

TEST_F(Dispatch, GbaButtonsGoToTheKeyboardStoreAtOnce) {
  load();
  // Players count from 1 in the calls and from 0 in the rows; button 4 is the line "a" of
  // [player1].
  EXPECT_STREQ(m()->key_rows[0][4], "X");
  launcher_binds_set_button(m(), 1, 4, kKeyW);
  EXPECT_NE(file("keybinds.ini").find("[player1]\na       = W\n"), std::string::npos);
  EXPECT_STREQ(m()->key_rows[0][4], "W");
  launcher_binds_set_button(m(), 1, 4, kKeyX);
  EXPECT_NE(file("keybinds.ini").find("[player1]\na       = X\n"), std::string::npos);
  EXPECT_STREQ(m()->key_rows[0][4], "X");

  // Mouse buttons are 512 plus their number, so 514 is Mouse2.
  launcher_binds_set_button(m(), 1, 0, 514);
  EXPECT_STREQ(m()->key_rows[0][0], "Mouse2");
  const std::string before = file("keybinds.ini");
  // Player 3, button index 10 and a pad binding must all be refused without touching the file,
  // hence the copy of its text taken just before.
  launcher_binds_set_button(m(), 3, 4, kKeyW);
  launcher_binds_set_button(m(), 1, 10, kKeyW);
  launcher_binds_set_pad_button(m(), 1, 4, 1, 0, 1);
  EXPECT_EQ(file("keybinds.ini"), before);
  EXPECT_STREQ(m()->pad_rows[0][4], "");
  EXPECT_STREQ(m()->key_rows[2][4], "");

  // The "a" row already holds X again, so it is row 0, going from Mouse2 back to Up, that shows
  // the reset at work.
  launcher_binds_reset_player(m(), 1);
  EXPECT_STREQ(m()->key_rows[0][0], "Up");
  EXPECT_NE(file("keybinds.ini").find("[player1]\na       = X\nb       = Z\n"), std::string::npos);
  EXPECT_NE(file("keybinds.ini").find("\nup      = Up\n"), std::string::npos);
}

TEST_F(Dispatch, CodeLabels) {
  const std::pair<int, const char*> cases[] = {{0, "(unbound)"}, {513, "Mouse1"}, {514, "Mouse2"},
                                               {517, "Mouse5"},  {518, "(unbound)"}, {27, "X"}, {40, "Return"}};
  for (const auto& [code, text] : cases) {
    char out[32];
    launcher_binds_code_label(code, out);
    EXPECT_STREQ(out, text) << code;
  }
}

TEST_F(Dispatch, HotkeysWriteOnlyTheirKeyOfConfigIni) {
  const std::string others = "[Launcher]\nskip_launcher = 0\n\n[Touch]\nopacity = 50 # half\n\n[Solar]\nzip = 12345\n";
  // The key names mix case and spacing, and Pause occurs twice, to hold the reader's tolerance and
  // its order of precedence.
  write("config.ini", others + "\n[KeyMap]\nPause = Shift+P # comment\nTurbo = none\nRESET=(UNBOUND)\nPause = F2\nVolumeUp = Keypad #\n");
  load();
  EXPECT_STREQ(m()->hotkey_rows[0], "Alt+Return");  // absent: the shown default
  EXPECT_STREQ(m()->hotkey_rows[2], "F2");          // a later line wins
  EXPECT_STREQ(m()->hotkey_rows[4], "(unbound)");
  EXPECT_STREQ(m()->hotkey_rows[1], "(unbound)");
  EXPECT_STREQ(m()->hotkey_rows[5], "");
  // Cut at '#' as the game window's reader cuts it: a key named "#" cannot be a hotkey.
  EXPECT_STREQ(m()->hotkey_rows[7], "Keypad");

  launcher_binds_set_hotkey(m(), 0, kSdlkReturn, kModLeftCtrl | kModLeftShift);
  EXPECT_STREQ(m()->hotkey_rows[0], "Ctrl+Shift+Return");
  // Code 0 without modifiers clears a hotkey: the row shows "(unbound)" while the file gets the
  // word None.
  launcher_binds_set_hotkey(m(), 9, 0, 0);
  EXPECT_STREQ(m()->hotkey_rows[9], "(unbound)");
  launcher_binds_set_hotkey(m(), 18, kSdlkReturn, 0);
  const std::string text = file("config.ini");
  EXPECT_NE(text.find("\nFullscreen = Ctrl+Shift+Return\n"), std::string::npos);
  EXPECT_NE(text.find("\nDisplayPerf = None\n"), std::string::npos);
  for (const char* header : {"[Launcher]", "[Touch]", "[Solar]"}) {
    EXPECT_EQ(section(text, header), section(others, header)) << header;
  }
  // Loading again proves that the written text reads back to the same labels, None included.
  load();
  EXPECT_STREQ(m()->hotkey_rows[0], "Ctrl+Shift+Return");
  EXPECT_STREQ(m()->hotkey_rows[9], "(unbound)");
}

TEST_F(Dispatch, HotkeyAppendsKeyMapSection) {
  write("config.ini", "[Launcher]\nvolume = 80\n");
  load();
  EXPECT_STREQ(m()->hotkey_rows[7], "Keypad +");
  // The whole file is compared: the old text stays, then come a blank line, the new header and the
  // one key that was set. The keycode of a small p is stored as a capital.
  launcher_binds_set_hotkey(m(), 2, 'p', kModLeftShift);
  EXPECT_EQ(file("config.ini"), "[Launcher]\nvolume = 80\n\n[KeyMap]\nPause = Shift+P\n");
}

struct BranchCase {
  const LauncherSystemProfile* profile;
  const char* bindings;  // the file the branch writes
  int player, button;
};

TEST_F(Dispatch, EveryOtherProfileStoresAndShowsTheKey) {
  const BranchCase cases[] = {
      {&kSystemProfilePsx, "keybinds.ini", 2, 5},  {&kSystemProfileNes, "keybinds.ini", 1, 4},
      {&kSystemProfileGenesis, "settings.ini", 2, 6}, {&kSystemProfileGb, "runtime_prefs.ini", 1, 4},
      {&kSystemProfileN64, "input.cfg", 1, 0},     {&kSystemProfileSnes, "keybinds.ini", 2, 11},
  };
  for (const BranchCase& c : cases) {
    // Several profiles share the name keybinds.ini, so the file of the previous case has to go
    // first.
    std::filesystem::remove(cwd() / c.bindings);
    m()->profile = c.profile;
    launcher_binds_load(m(), "config.ini", c.bindings);
    // Taken after the load, so that whatever loading itself writes is part of the baseline and
    // only the set call can make the difference.
    const std::string before = file(c.bindings);
    launcher_binds_set_button(m(), c.player, c.button, kKeyW);
    // Only the letter is sought, which leaves each profile free in how it words its label.
    EXPECT_NE(std::string(m()->key_rows[c.player - 1][c.button]).find('W'), std::string::npos) << c.profile->id;
    EXPECT_NE(file(c.bindings), before) << c.profile->id;
    launcher_binds_reset_player(m(), c.player);
    EXPECT_EQ(std::string(m()->key_rows[c.player - 1][c.button]).find('W'), std::string::npos) << c.profile->id;
  }
}

}  // namespace
