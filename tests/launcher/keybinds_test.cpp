// The keyboard store of keybinds.ini: the fresh file, the reading rules, the packed mask the
// launcher reads while a player holds keys.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/stores/keybinds.h"
#include "launcher/platform/launcher_sdl_names.h"
#include "stores_fixture.h"

namespace {

using stores_test::printed;
using stores_test::read_text;
using stores_test::WorkFolder;

// Drives the keyboard store through its C functions: a test prepares a work folder, calls init,
// save or the setters, then checks the bindings, the printed line or the file text. Bindings are
// SDL scancodes kept per player and slot in a table that lives on between calls, with 0 for
// unbound. The relative file names reach the test's own files because the WorkFolder is created
// before the first init or save.
constexpr int kSlotA = 0, kSlotStart = 6, kSlotSelect = 7, kSlotUp = 8;
constexpr int32_t kReturn = 40, kKeyW = 26, kKeyX = 27, kUp = 82;

void reset_both() {
  vantroui_keybinds_reset_player(1);
  vantroui_keybinds_reset_player(2);
}

std::vector<int32_t> row(int player) {
  std::vector<int32_t> out;
  for (int i = 0; i < VANTROUI_KEYBINDS_BUTTONS; ++i) out.push_back(vantroui_keybinds_get_button(player, i));
  return out;
}

class Keybinds : public stores_test::StoresCase {};

TEST_F(Keybinds, FreshFileEqualsGolden) {
  WorkFolder work;
  EXPECT_EQ(printed([] { vantroui_keybinds_init(nullptr); }), "[Keybinds] Wrote keybinds.ini\n");
  const std::string text = read_text(work.file("keybinds.ini"));
  stores_test::expect_golden("keybinds/fresh.ini", text);
  // The key names are padded to a common width, so these searches depend on the spaces as well as
  // on the default bindings.
  EXPECT_NE(text.find("\n[player1]\na       = X\n"), std::string::npos);
  EXPECT_NE(text.find("\nselect  = Right Shift\n"), std::string::npos);
  // Opened again, the file is read, not written.
  EXPECT_EQ(printed([] { vantroui_keybinds_init("keybinds.ini"); }), "[Keybinds] Loaded keybinds.ini\n");
}

struct ParseCase {
  const char* text;
  int player;
  int slot;
  int32_t expected;
};

// Where slot a is expected to hold X (27), the line was ignored and the default stayed; 0 means
// that the line was read but named no known key. The bare numbers are SDL scancodes: 225 is left
// Shift, 88 keypad Enter and 41 Escape.
const ParseCase kParseCases[] = {
    {"[player1]\na = enter\n", 1, kSlotA, kReturn},
    {"[player1]\na = Return\n", 1, kSlotA, kReturn},
    {"[player1]\na = None\n", 1, kSlotA, 0},
    {"[player1]\na =\n", 1, kSlotA, 0},
    {"[player1]\na = NoSuchKey\n", 1, kSlotA, 0},
    {"[player1]\nA = W\n", 1, kSlotA, kKeyW},                  // keys are lower-cased
    {"[Player1]\na = W\n", 1, kSlotA, kKeyX},                  // header names are exact
    {"a = W\n[player1]\n", 1, kSlotA, kKeyX},                  // before any header
    {"[player1]\na = W\n[video]\na = Q\n", 1, kSlotA, kKeyW},  // another header stops reading
    {"[player1]\r\n  start = lshift \r\n", 1, kSlotStart, 225},
    {"[player1]\na = W\na = Up\n", 1, kSlotA, kUp},            // later lines win
    {"[player2]\n; a = W\n# a = W\na = Keypad Enter\n", 2, kSlotA, 88},
    {"[player1]\nselect = rshift\nselect = esc\n", 1, kSlotSelect, 41},
    // A line longer than the 255-character buffer is read in chunks: the second one binds.
    {"[player1]\n#", 1, kSlotA, kKeyW},
};

TEST_F(Keybinds, ParseTable) {
  WorkFolder work;
  for (const ParseCase& c : kParseCases) {
    std::string text = c.text;
    // The comment sign and 254 x fill one 255-character chunk exactly, so the next chunk starts at
    // "a = W" and binds it. One x more or less would move the split into or before the key name,
    // and W would not be bound.
    if (text.back() == '#') text += std::string(254, 'x') + "a = W\n";
    SCOPED_TRACE(text.substr(0, 60));
    // Init leaves keys the file does not set as they were. Without the reset, the W (26) bound by
    // the lower-casing row would remain, and the next row, whose header is not recognised, would
    // not find the default X (27).
    reset_both();
    work.write("keybinds.ini", text);
    printed([] { vantroui_keybinds_init("keybinds.ini"); });
    EXPECT_EQ(vantroui_keybinds_get_button(c.player, c.slot), c.expected);
  }
}

TEST_F(Keybinds, OnlyTheNamedKeyChanges) {
  WorkFolder work;
  const std::vector<int32_t> defaults = row(1);
  work.write("keybinds.ini", "[player2]\nup = W\n");
  EXPECT_EQ(printed([] { vantroui_keybinds_init(nullptr); }), "[Keybinds] Loaded keybinds.ini\n");
  std::vector<int32_t> expected = defaults;
  expected[kSlotUp] = kKeyW;
  EXPECT_EQ(row(2), expected);
  EXPECT_EQ(row(1), defaults);
  EXPECT_EQ(row(3), defaults);  // any player number but 2 is player 1
}

TEST_F(Keybinds, UnnamedScancodeIsWrittenNoneAndReadsUnbound) {
  WorkFolder work;
  printed([] { vantroui_keybinds_init(nullptr); });
  // 300 lies within the 512 scancodes but SDL has no name for it, so the file cannot carry the
  // code: it is saved as None and comes back as 0, not as the default Right Shift.
  constexpr int32_t kUnnamed = 300;
  vantroui_keybinds_set_button(1, kSlotSelect, kUnnamed);
  EXPECT_EQ(printed([] { vantroui_keybinds_save(); }), "[Keybinds] Wrote keybinds.ini\n");
  EXPECT_NE(read_text(work.file("keybinds.ini")).find("[player1]\n"), std::string::npos);
  EXPECT_NE(read_text(work.file("keybinds.ini")).find("select  = None\n"), std::string::npos);
  printed([] { vantroui_keybinds_init(nullptr); });
  EXPECT_EQ(vantroui_keybinds_get_button(1, kSlotSelect), 0);
}

TEST_F(Keybinds, ReadPlayerPacksSnesOrder) {
  std::vector<uint8_t> state(VANTRO_SDL_SCANCODE_COUNT, 0);
  EXPECT_EQ(vantroui_keybinds_read_player(nullptr, 1), 0u);
  state[kReturn] = 1;
  // start is bit 8, so Return alone gives 1 << 8 = 256.
  EXPECT_EQ(vantroui_keybinds_read_player(state.data(), 1), 256u);
  state[kReturn] = 0;
  state[kKeyX] = 1;
  state[kUp] = 1;
  // a on bit 3 and up on bit 7 give 8 + 128 = 136.
  EXPECT_EQ(vantroui_keybinds_read_player(state.data(), 1), 136u);
  // l2, r2, l3, r3 never appear, and every held key gives at most the twelve bits.
  std::fill(state.begin(), state.end(), 1);
  EXPECT_EQ(vantroui_keybinds_read_player(state.data(), 2), 0xfffu);
}

TEST_F(Keybinds, CodesOutsideTheScancodesAreNeverPressed) {
  // Exactly SDL's 512 bytes on the heap, so that a read past them is caught by the sanitizer.
  std::vector<uint8_t> state(VANTRO_SDL_SCANCODE_COUNT, 1);
  // Every state byte is 1, so a code wrapped or clamped into range would read as held; 512 is the
  // first index past the array.
  vantroui_keybinds_set_button(1, kSlotA, 513);
  vantroui_keybinds_set_button(1, kSlotStart, -4);
  vantroui_keybinds_set_button(1, kSlotSelect, 512);
  const uint32_t mask = vantroui_keybinds_read_player(state.data(), 1);
  EXPECT_EQ(mask & (1u << 3), 0u);  // a
  EXPECT_EQ(mask & (1u << 8), 0u);  // start
  EXPECT_EQ(mask & (1u << 9), 0u);  // select
  EXPECT_NE(mask & (1u << 7), 0u);  // up still held
}

TEST_F(Keybinds, IndicesPastTheTable) {
  EXPECT_EQ(vantroui_keybinds_button_count(), 16);
  EXPECT_STREQ(vantroui_keybinds_button_name(16), "?");
  EXPECT_STREQ(vantroui_keybinds_button_name(-1), "?");
  EXPECT_STREQ(vantroui_keybinds_button_name(7), "select");
  EXPECT_EQ(vantroui_keybinds_get_button(1, 16), 0);
  EXPECT_EQ(vantroui_keybinds_get_button(1, -1), 0);
  vantroui_keybinds_set_button(1, 16, 5);
  vantroui_keybinds_set_button(1, -1, 5);
  // With the players' rows back to back, player 1's slot 16 is player 2's slot 0, so a write
  // without a range check would show here as 5.
  EXPECT_EQ(vantroui_keybinds_get()[1][0], kKeyX);
}

TEST_F(Keybinds, PathBesideTheGivenFile) {
  WorkFolder work;
  std::filesystem::create_directory(work.file("games"));
  // The game file is never created: only the folder part of its path decides where keybinds.ini
  // goes.
  EXPECT_EQ(printed([] { vantroui_keybinds_init("games/velocaria.gba"); }),
            "[Keybinds] Wrote games/keybinds.ini\n");
  EXPECT_TRUE(stores_test::exists(work.file("games/keybinds.ini")));
  // A folder too long for the path field falls back to the working folder.
  const std::string long_path = std::string(600, 'd') + "/game.gba";
  EXPECT_EQ(printed([&] { vantroui_keybinds_init(long_path.c_str()); }), "[Keybinds] Wrote keybinds.ini\n");
}

TEST_F(Keybinds, SomethingUnreadableAtThePathIsLeftAlone) {
  WorkFolder work;
  std::filesystem::create_directory(work.file("keybinds.ini"));
  vantroui_keybinds_set_button(1, kSlotA, kKeyW);
  // Neither "Loaded" nor "Wrote" is printed, and the W bound beforehand stays, so a failed read
  // does not restore the defaults.
  EXPECT_EQ(printed([] { vantroui_keybinds_init(nullptr); }), "");
  EXPECT_EQ(vantroui_keybinds_get_button(1, kSlotA), kKeyW);
  EXPECT_EQ(printed([] { vantroui_keybinds_save(); }), "");  // cannot replace a folder
  EXPECT_TRUE(std::filesystem::is_directory(work.file("keybinds.ini")));
}

TEST_F(Keybinds, SaveBeforeInitWritesInTheWorkingFolder) {
  WorkFolder work;
  vantroui_keybinds_set_button(2, kSlotA, kKeyW);
  EXPECT_EQ(printed([] { vantroui_keybinds_save(); }), "[Keybinds] Wrote keybinds.ini\n");
  const std::string text = read_text(work.file("keybinds.ini"));
  EXPECT_NE(text.find("[player2]\na       = W\n"), std::string::npos);
  // A finished save leaves no temporary file beside the result.
  EXPECT_FALSE(stores_test::exists(work.file("keybinds.ini.tmp")));
}

}  // namespace
