// Hotkey texts, modifier matching and the launcher's files, without a window.
#include "host/input/input_config.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace gbavantro {
namespace {

// An empty Hotkey, with no key and no modifiers, is the result both for an unbound text and for
// one that can't be parsed, so a caller can't tell them apart. Prefixes combine as bits, so order
// and repeats make no difference. In "Keypad +" the plus belongs to the key name, so a text can't
// simply be split at every plus.
TEST(ParseHotkey, Grammar) {
  struct Case {
    const char* text;
    Hotkey want;
  };
  const Case cases[] = {
      {"", {}},
      {"None", {}},
      {"Ctrl+", {}},
      {"NoSuchKey", {}},
      {"Alt+Return", {SDLK_RETURN, kModAlt}},
      {"Shift+P", {SDLK_p, kModShift}},
      {"F", {SDLK_f, 0}},
      {"Tab", {SDLK_TAB, 0}},
      {"Keypad +", {SDLK_KP_PLUS, 0}},
      {"Ctrl+Shift+Return", {SDLK_RETURN, kModCtrl | kModShift}},
      {"Shift+Ctrl+Shift+Return", {SDLK_RETURN, kModCtrl | kModShift}},
      {"ctrl+Return", {}},  // prefixes are case-sensitive; "ctrl+Return" is no key name
  };
  for (const Case& c : cases) EXPECT_EQ(parse_hotkey(c.text), c.want) << c.text;
}

// The wanted set must be held exactly: one missing or extra modifier fails, while Caps Lock, Num
// Lock and the GUI key are ignored.
TEST(ModifiersMatch, EitherKeyOfAPairAndNothingExtra) {
  EXPECT_TRUE(modifiers_match(KMOD_LALT, kModAlt));
  EXPECT_TRUE(modifiers_match(KMOD_RALT, kModAlt));
  EXPECT_FALSE(modifiers_match(KMOD_LSHIFT, 0));  // Shift+F is not F
  EXPECT_TRUE(modifiers_match(KMOD_CAPS | KMOD_NUM | KMOD_LGUI, 0));
  EXPECT_TRUE(modifiers_match(KMOD_LCTRL | KMOD_RSHIFT, kModCtrl | kModShift));
  EXPECT_FALSE(modifiers_match(KMOD_LCTRL | KMOD_RSHIFT | KMOD_LALT, kModCtrl | kModShift));
  EXPECT_FALSE(modifiers_match(KMOD_LCTRL, kModCtrl | kModShift));
}

TEST(LoadInputConfig, DefaultsWithoutFiles) {
  testing::TempDir dir;
  InputBindings b = default_bindings();
  load_input_config(dir.path().c_str(), false, 7, b);
  EXPECT_EQ(b.keys[0], 27);
  EXPECT_EQ(b.keys[3], 40);
  EXPECT_EQ(b.hotkeys[kHotkeyPause], (Hotkey{SDLK_p, kModShift}));
  EXPECT_EQ(b.hotkeys[kHotkeyWindowBigger], Hotkey{});
  EXPECT_FALSE(b.assist_tools_enabled);
  EXPECT_EQ(b.fast_forward_multiplier, 7);
  // The multiplier passed in is held to the lower limit even with no file to read: 1 becomes 2.
  load_input_config(dir.path().c_str(), true, 1, b);
  EXPECT_EQ(b.fast_forward_multiplier, 2);
}

TEST(LoadInputConfig, KeybindsAndKeyMapAndLauncher) {
  testing::TempDir dir;
  // Carriage returns, indentation, a trailing comment and a line with no equals sign must not
  // disturb the bindings around them.
  dir.write("keybinds.ini",
            "# bindings\r\n[other]\r\na = Z\r\n[Player1]\r\n  a = Enter   # alias\r\nB=Left Shift\r\nselect =\r\n"
            "start = None\r\nx = Q\r\nup = NotAKey\r\nnoequals\r\n");
  dir.write("config.ini",
            "[KeyMap]\nFullscreen = Ctrl+Shift+Return\nPause = None\nvolumeup = Keypad +\nWindowBigger=Keypad +\n"
            "Unrelated = Q\n[Launcher]\nassist_tools = 0\nassist_fast_forward_multiplier = 50\n"
            "assist_rewind_key = 21\nassist_fast_pad = abc\n");
  InputBindings b = default_bindings();
  load_input_config(dir.path().c_str(), true, 4, b);
  EXPECT_EQ(b.keys[0], 40);   // Enter: alias of Return
  EXPECT_EQ(b.keys[1], 225);  // SDL's own name
  EXPECT_EQ(b.keys[2], 0);    // empty: unbound
  EXPECT_EQ(b.keys[3], 0);    // None: unbound
  EXPECT_EQ(b.keys[6], 0);    // unknown: unbound
  EXPECT_EQ(b.keys[4], 79);   // untouched
  EXPECT_EQ(b.hotkeys[kHotkeyFullscreen], (Hotkey{SDLK_RETURN, kModCtrl | kModShift}));
  EXPECT_EQ(b.hotkeys[kHotkeyPause], Hotkey{});
  EXPECT_EQ(b.hotkeys[kHotkeyVolumeUp], (Hotkey{SDLK_KP_PLUS, 0}));
  // Two actions may share one key: volume up keeps it as well.
  EXPECT_EQ(b.hotkeys[kHotkeyWindowBigger], (Hotkey{SDLK_KP_PLUS, 0}));
  EXPECT_FALSE(b.assist_tools_enabled);
  // The file's 50 is cut to the upper limit.
  EXPECT_EQ(b.fast_forward_multiplier, 10);
  EXPECT_EQ(b.assist_rewind_key, 21);
  // Text that isn't a number reads as 0.
  EXPECT_EQ(b.assist_fast_pad, 0);
  // The file has no line for this key, so the default stays.
  EXPECT_EQ(b.assist_fast_key, kDefaultAssistFastKey);

  dir.write("config.ini", "[Launcher]\nassist_fast_forward_multiplier = 0\n");
  load_input_config(dir.path().c_str(), true, 4, b);
  // A 0 in the file is raised to 2; it doesn't fall back to the 4 passed in.
  EXPECT_EQ(b.fast_forward_multiplier, 2);
}

}  // namespace
}  // namespace gbavantro
