// Mutated files through every binding store and the INI key writer. Under the asan preset they
// must stay clean; in every build the state they load stays within the stores' ranges.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/stores/gb_binds.h"
#include "launcher/stores/genesis_binds.h"
#include "launcher/stores/keybinds.h"
#include "launcher/stores/launcher_ini_write.h"
#include "launcher/stores/n64_binds.h"
#include "launcher/stores/nes_binds.h"
#include "launcher/stores/psx_binds.h"
#include "launcher/stores/psx_pad_binds.h"
#include "stores_fixture.h"
#include "stores_mutator.h"

namespace {

using stores_test::golden_text;
using stores_test::Mutator;
using stores_test::read_text;
using stores_test::WorkFolder;

constexpr int kRounds = 250;

// One list serves all the stores, so each reader also meets section names and prefixes from the
// other formats. The numbers include the lowest 32-bit value and 99999999999, which does not fit
// in 32 bits.
const std::vector<std::string> kTokens = {
    "[", "]", "=", ",", ":", ".", "#", ";", " ", "\t", "\r\n", "\n", "[player1]", "[player2]", "[player01]",
    "[mapping]", "[mapping.", "[gamepads]", "[zapper]", "[camera]", "[input.p1]", "[input.p4]", "[KeyMap]",
    "key.", "pad.", "kb.", "pad.", "keyboard.up.0", "key:", "button:", "axis:", "axis+:", "joyaxis-:", "none",
    "None", "Mouse3", "rmb", "Return", "Right Shift", "Keypad ,", "-2147483648", "99999999999", "0", "1",
    "ls_up", "cross", "deadzone", "name_custom", "name", "true", "Yes", "\xe2\x80\x94",
};

// Accepts 0 to 511. Zero has to pass, since GbStore below treats it as an empty slot.
bool valid_key_code(int32_t code) { return code >= 0 && code < 512; }

// The stores are forgotten before and after each test, not between rounds. Within a test, every
// round therefore calls the store's init again after writing its file.
class StoresFuzz : public stores_test::StoresCase {};

TEST_F(StoresFuzz, IniWriter) {
  WorkFolder work;
  // The fixed number at the end of each Mutator makes a failing round repeatable with the same
  // standard library. Each test has its own number, so changing one test's seeds leaves the
  // others' inputs alone.
  Mutator mutator({"[KeyMap]\nPause = P\n", "[a]\r\nx = 1\r\n\r\n[keymap]\r\n# Pause = O\r\n[b]\n", "  [ KeyMap ]\n",
                   golden_text("ini_write/blank_lines_kept.before"), golden_text("ini_write/crlf.before")},
                  kTokens, 11);
  for (int round = 0; round < kRounds; ++round) {
    const std::string before = mutator.next();
    const std::string path = work.write("config.ini", before);
    launcher_ini_kv_write(path.c_str(), "KeyMap", "Pause", "Space");
    const std::string after = read_text(path);
    // The key line is there, and nothing else was lost: at most the blank, the header and the
    // line itself are new.
    ASSERT_NE(("\n" + after).find("\nPause = Space\n"), std::string::npos) << before;
    // Counts newline characters, so a last line without one is not counted.
    const auto lines = [](const std::string& t) { return std::count(t.begin(), t.end(), '\n'); };
    // Four allows for the blank, the header, the key line and a newline that closes an unfinished
    // last line.
    ASSERT_LE(lines(after), lines(before) + 4) << before;
    ASSERT_GE(lines(after) + 1, lines(before)) << before;
  }
}

TEST_F(StoresFuzz, KeyboardStore) {
  WorkFolder work;
  Mutator mutator({golden_text("keybinds/fresh.ini"), "[player2]\nup = W\n"}, kTokens, 12);
  for (int round = 0; round < kRounds; ++round) {
    work.write("keybinds.ini", mutator.next());
    // The null path makes the store use its default file name in the working folder, which is the
    // file just written. Capturing stdout keeps the loader's messages out of the test log.
    stores_test::printed([] { vantroui_keybinds_init(nullptr); });
    // Players count from 1 in this store, while the other stores' loops below count from 0.
    for (int p = 1; p <= 2; ++p) {
      for (int i = 0; i < VANTROUI_KEYBINDS_BUTTONS; ++i) ASSERT_TRUE(valid_key_code(vantroui_keybinds_get_button(p, i)));
    }
    // What was read is written and read back the same.
    const std::vector<int32_t> loaded(&vantroui_keybinds_get()[0][0], &vantroui_keybinds_get()[0][0] + 32);
    stores_test::printed([] {
      vantroui_keybinds_save();
      vantroui_keybinds_init(nullptr);
    });
    // Both copies take 32 codes in one flat run from the first element, so the table must never
    // hold fewer than that.
    ASSERT_EQ(std::vector<int32_t>(&vantroui_keybinds_get()[0][0], &vantroui_keybinds_get()[0][0] + 32), loaded);
  }
}

TEST_F(StoresFuzz, GamepadStore) {
  WorkFolder work;
  Mutator mutator({golden_text("pad_binds/psx_fresh.ini"),
                   "[gamepads]\nabc = Pad\n[mapping.abc]\ndeadzone = 20\nname_custom = 1\nup = dpdown\nls_up = a\n"},
                  kTokens, 13);
  const std::string path = work.file("input.ini");
  for (int round = 0; round < kRounds; ++round) {
    work.write("input.ini", mutator.next());
    vui_psx_pad_binds_init(path.c_str());
    const int count = vui_psx_pad_binds_known_count(path.c_str());
    ASSERT_GE(count, 0);
    ASSERT_LE(count, VUI_PAD_MAX_MAPS);
    for (int i = 0; i < count; ++i) {
      char guid[48];
      char name[80];
      // Every index below the reported count must give an entry, and the guid it fills in is the
      // key for the deadzone and label lookups.
      ASSERT_EQ(vui_psx_pad_binds_known_at(path.c_str(), i, guid, sizeof guid, name, sizeof name), 1);
      const int deadzone = vui_psx_pad_binds_deadzone(path.c_str(), guid);
      ASSERT_TRUE(deadzone >= 0 && deadzone <= 100);
      for (int b = 0; b < VUI_PAD_MAX_BUTTONS; ++b) {
        char label[64];
        vui_psx_pad_binds_label(path.c_str(), guid, b, label, sizeof label);
        // The label may use at most 47 characters although the buffer has room for 63, so a longer
        // one fails here before the buffer would cut it.
        ASSERT_LE(std::string(label).size(), 47u);
      }
    }
    // Adds a binding under one more id on top of whatever the mutated file loaded. If that file
    // had already filled the table, the count after the reload must still keep to the limit.
    vui_psx_pad_binds_set(path.c_str(), "fuzzpad", 0, 1, 11, 0);
    vui_psx_pad_binds_init(path.c_str());
    ASSERT_LE(vui_psx_pad_binds_known_count(path.c_str()), VUI_PAD_MAX_MAPS);
  }
}

TEST_F(StoresFuzz, Ps1KeyboardStore) {
  WorkFolder work;
  Mutator mutator({golden_text("psx_binds/defaults.ini"), "[player3]\ncross = X, rmb\ntriangle = Mouse5\n"}, kTokens,
                  14);
  const std::string path = work.file("keybinds.ini");
  for (int round = 0; round < kRounds; ++round) {
    work.write("keybinds.ini", mutator.next());
    vui_psx_binds_init(path.c_str());
    std::vector<int32_t> loaded;
    for (int p = 0; p < VUI_PSX_PLAYERS; ++p) {
      for (int b = 0; b < VUI_PSX_BUTTONS; ++b) {
        for (int s = 0; s < 2; ++s) {
          const int32_t code = vui_psx_binds_get_slot(path.c_str(), p, b, s);
          // Besides the key codes, this store may return 513 to 517. The value 512 lies between
          // the two ranges and fails.
          ASSERT_TRUE(valid_key_code(code) || (code >= 513 && code <= 517)) << code;
          loaded.push_back(code);
        }
      }
    }
    // Saving and loading again must give back the same codes, whatever the mutated file held.
    vui_psx_binds_save(path.c_str());
    vui_psx_binds_init(path.c_str());
    // k follows the order in which loaded was filled: player, then button, then slot. Player 0,
    // button 3, slot 1 is entry 3 * 2 + 1 = 7, so both loop nests must keep the same order.
    for (int p = 0, k = 0; p < VUI_PSX_PLAYERS; ++p) {
      for (int b = 0; b < VUI_PSX_BUTTONS; ++b) {
        for (int s = 0; s < 2; ++s) ASSERT_EQ(vui_psx_binds_get_slot(path.c_str(), p, b, s), loaded[k++]);
      }
    }
  }
}

TEST_F(StoresFuzz, N64Store) {
  WorkFolder work;
  Mutator mutator({golden_text("n64_binds/after_one_change.cfg"), "pad.Z.1=joyaxis-:3\nkb.A.0=none\n"}, kTokens, 15);
  const std::string path = work.file("input.cfg");
  for (int round = 0; round < kRounds; ++round) {
    work.write("input.cfg", mutator.next());
    vui_n64_binds_init(path.c_str());
    for (int d = 0; d < VUI_N64_DEVICES; ++d) {
      for (int i = 0; i < VUI_N64_INPUTS; ++i) {
        for (int s = 0; s < VUI_N64_SLOTS; ++s) {
          // Starts outside the accepted range, so a getter that leaves it unset fails the
          // assertion.
          int32_t type = -1;
          int32_t code = 0;
          vui_n64_binds_get(path.c_str(), d, i, s, &type, &code);
          ASSERT_TRUE(type >= 0 && type <= 7) << type;
          char label[32];
          // The text is not checked; the call is here to run the label code on every loaded type
          // and code with a small buffer.
          vui_n64_binds_label(type, code, label, sizeof label);
        }
      }
    }
    // Changes a binding on top of the mutated state, so the setter is exercised too. The next
    // round overwrites the file before loading.
    vui_n64_binds_set(path.c_str(), 0, 0, 1, VUI_N64_KEY, 4);
  }
}

TEST_F(StoresFuzz, NesStore) {
  // Each load of a file that lost camera lines writes them one key at a time: fewer rounds.
  constexpr int kNesRounds = kRounds / 3;
  WorkFolder work;
  Mutator mutator({golden_text("nes_binds/seed.ini"), "[zapper]\nmouse = Yes\n[camera]\ntoggle = Tab\n"}, kTokens, 16);
  const std::string path = work.file("keybinds.ini");
  // 250 / 3 rounds down to 83 rounds.
  for (int round = 0; round < kNesRounds; ++round) {
    work.write("keybinds.ini", mutator.next());
    vui_nes_binds_init(path.c_str());
    for (int p = 0; p < VUI_NES_PLAYERS; ++p) {
      for (int b = 0; b < VUI_NES_BUTTONS; ++b) ASSERT_TRUE(valid_key_code(vui_nes_binds_get(path.c_str(), p, b)));
    }
    for (int a = 0; a < VUI_NES_CAMERA_ACTIONS; ++a) ASSERT_TRUE(valid_key_code(vui_nes_camera_bind_get(path.c_str(), a)));
    // Both setters run on the mutated state before the reload, so the zapper flags read below come
    // from a file that has been through the store's own changes.
    vui_nes_binds_set(path.c_str(), 3, 4, 26);
    vui_nes_zapper_set(path.c_str(), 0, 1);
    vui_nes_binds_init(path.c_str());
    // Neither flag starts at a valid value, so both must really be filled in.
    int mouse = -1;
    int crosshair = -1;
    vui_nes_zapper_get(path.c_str(), &mouse, &crosshair);
    ASSERT_TRUE((mouse == 0 || mouse == 1) && (crosshair == 0 || crosshair == 1));
  }
}

TEST_F(StoresFuzz, GenesisStore) {
  WorkFolder work;
  Mutator mutator({"[video]\nscale = 3\n[input.p1]\nkey.Up = 82\npad.A = axis:5\n\n[input.p2]\npad.Start = button:6\n"},
                  kTokens, 17);
  const std::string path = work.file("settings.ini");
  for (int round = 0; round < kRounds; ++round) {
    work.write("settings.ini", mutator.next());
    vui_genesis_binds_init(path.c_str());
    for (int p = 0; p < VUI_GENESIS_PLAYERS; ++p) {
      for (int b = 0; b < VUI_GENESIS_BUTTONS; ++b) {
        int32_t kind = -1;
        // The sign is the return value and the kind comes back through the pointer. The two null
        // arguments are outputs this test does not ask for.
        const int32_t sign = vui_genesis_binds_get_pad(path.c_str(), p, b, &kind, nullptr, nullptr);
        ASSERT_TRUE(kind >= 0 && kind <= 2 && sign >= -1 && sign <= 1);
      }
    }
    // The remainder moves the change to another player each round, so every player's section gets
    // written over time.
    vui_genesis_binds_set_key(path.c_str(), round % VUI_GENESIS_PLAYERS, 0, 5);
  }
}

TEST_F(StoresFuzz, GbStore) {
  WorkFolder work;
  // The seed gives key 82 to two actions, so even a lightly mutated file tests how the loader
  // settles a shared key.
  Mutator mutator({"volume=80\nkeyboard.up.0=key:82\nkeyboard.select.1 = key:82\nkeyboard.b.0=key:9\n"}, kTokens, 18);
  const std::string path = work.file("runtime_prefs.ini");
  for (int round = 0; round < kRounds; ++round) {
    work.write("runtime_prefs.ini", mutator.next());
    vui_gb_binds_init(path.c_str());
    std::vector<int32_t> held;
    for (int a = 0; a < VUI_GB_ACTIONS; ++a) {
      for (int s = 0; s < VUI_GB_SLOTS; ++s) {
        // Zero means an empty slot and is left out; otherwise two empty slots would count as a
        // duplicate key.
        if (const int32_t code = vui_gb_binds_get_slot(path.c_str(), a, s); code != 0) held.push_back(code);
      }
    }
    // adjacent_find compares neighbours only, so equal codes must be brought together first: 82,
    // 9, 82 becomes 9, 82, 82 and the pair is found.
    std::sort(held.begin(), held.end());
    ASSERT_EQ(std::adjacent_find(held.begin(), held.end()), held.end());  // one slot per key
    // The target action and slot change with the round, so the key is set in different places,
    // over whatever the mutated file bound there.
    vui_gb_binds_set_slot(path.c_str(), round % VUI_GB_ACTIONS, round % VUI_GB_SLOTS, 44);
  }
}

}  // namespace
