// The Genesis store: one player's section rewritten in place, everything else in settings.ini
// kept byte for byte (carriage returns aside), long lines included.
#include <string>

#include <gtest/gtest.h>

#include "launcher/stores/genesis_binds.h"
#include "stores_fixture.h"

namespace {

using stores_test::read_text;
using stores_test::WorkFolder;

// The actions are numbered Up, Down, Left, Right, A, B, C, Start, X, Y, Z, Mode from 0 to 11. The
// bare numbers in the pad test follow this: 5 is B, 6 is C, 8 is X and 11 is Mode.
constexpr int kUp = 0, kA = 4, kStart = 7;

// The store writes plain line feeds, so expected text built with carriage returns has to lose them
// before it is compared.
std::string without_cr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The player number is the one in the header, counted from 1, while the store's functions count
// from 0. The keys array must end with a null pointer, which is what stops the loop.
std::string section_lines(int player, const char* const* keys) {
  std::string out = "[input.p" + std::to_string(player) + "]\n";
  for (const char* const* k = keys; *k != nullptr; ++k) out += std::string(*k) + "\n";
  return out;
}

class GenesisBinds : public stores_test::StoresCase {};

TEST_F(GenesisBinds, OtherLinesStayByteForByte) {
  WorkFolder work;
  // 16 characters and 684 letters make a line of 700, so a reader with a smaller fixed line buffer
  // would split or cut it.
  const std::string long_line = "shader_params = " + std::string(684, 'p');
  const std::string before_section = "; runner settings\r\n[video]\r\nscale = 3\r\n" + long_line + "\r\n\r\n";
  const std::string after_section = "[audio]\r\nvolume = 80\r\n  [input.p2]\r\nkey.Up = 12\r\n";
  const std::string path = work.write("settings.ini", before_section + "[input.p1]\r\nkey.Start = 40\r\n\r\n" + after_section);
  vui_genesis_binds_set_key(path.c_str(), 0, kStart, 44);
  const std::string text = read_text(path);
  // before_section has five line ends, so taking 5 from its size gives its length without carriage
  // returns.
  EXPECT_EQ(text.substr(0, before_section.size() - 5), without_cr(before_section));
  EXPECT_NE(text.find("\n" + long_line + "\n"), std::string::npos);  // kept whole
  EXPECT_EQ(text.substr(text.size() - without_cr(after_section).size()), without_cr(after_section));
  // The existing Start line is changed where it stands, and the missing lines are added after it,
  // beginning with Up at its default.
  EXPECT_NE(text.find("[input.p1]\nkey.Start = 44\nkey.Up = 82\n"), std::string::npos);
  // Loads the file again, so the values below come from what was written and not from memory.
  vui_genesis_binds_init(path.c_str());
  EXPECT_EQ(vui_genesis_binds_get_key(path.c_str(), 0, kStart), 44);
  EXPECT_EQ(vui_genesis_binds_get_key(path.c_str(), 1, kUp), 12);
}

TEST_F(GenesisBinds, MissingLinesGoAfterTheSectionsLastLine) {
  WorkFolder work;
  const std::string path = work.write("settings.ini", "[input.p2]\npad.Start = button:6\n\n[audio]\nvolume = 80\n");
  vui_genesis_binds_set_key(path.c_str(), 1, kStart, 40);
  // Twelve actions with a key and a pad line each make 24 lines. The line already present stays
  // first, and the other 23 follow with the keys before the pads. They go in before the blank
  // line, which still separates the section from [audio].
  const char* const expected[] = {
      "pad.Start = button:6", "key.Up = 12",        "key.Down = 14",      "key.Left = 13",       "key.Right = 15",
      "key.A = 17",           "key.B = 16",         "key.C = 54",         "key.Start = 40",      "key.X = 24",
      "key.Y = 18",           "key.Z = 19",         "key.Mode = 56",      "pad.Up = button:11",  "pad.Down = button:12",
      "pad.Left = button:13", "pad.Right = button:14", "pad.A = button:1", "pad.B = button:0",    "pad.C = button:2",
      "pad.X = button:3",     "pad.Y = button:9",   "pad.Z = button:10",  "pad.Mode = button:4", nullptr};
  EXPECT_EQ(read_text(path), section_lines(2, expected) + "\n[audio]\nvolume = 80\n");
}

TEST_F(GenesisBinds, NamesAreCaseSensitive) {
  WorkFolder work;
  const std::string path = work.write("settings.ini", "[input.p1]\nkey.up = 5\n[INPUT.P1]\nkey.Up = 6\n");
  // Neither "key.up" nor the section in capitals counts as player 1's Up, so the default 82
  // remains. The write below has to keep both as lines it doesn't know and add its own key.Up.
  EXPECT_EQ(vui_genesis_binds_get_key(path.c_str(), 0, kUp), 82);
  vui_genesis_binds_set_key(path.c_str(), 0, kA, 4);
  const std::string text = read_text(path);
  EXPECT_EQ(text.find("[input.p1]\nkey.up = 5\nkey.Up = 82\n"), 0u);
  EXPECT_NE(text.find("\n[INPUT.P1]\nkey.Up = 6\n"), std::string::npos);
}

TEST_F(GenesisBinds, PadFields) {
  WorkFolder work;
  const std::string path = work.write("settings.ini",
                                      "[input.p1]\n  pad.A\t=\taxis:5  \npad.B = axis:2:-\npad.C = none\n"
                                      "pad.X = garbage\nkey.Y = abc\nkey.Z = 42x\n[input.p1\npad.Mode = axis:1:-\n");
  vui_genesis_binds_init(path.c_str());
  // Starting from -1 shows that the call really fills the variables in.
  int32_t kind = -1, index = -1, sign = -1;
  // The function returns the direction, and an axis without a sign counts as positive, hence 1. In
  // kind, 2 stands for an axis, 1 for a button and 0 for nothing bound.
  EXPECT_EQ(vui_genesis_binds_get_pad(path.c_str(), 0, kA, &kind, &index, &sign), 1);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(index, 5);
  // Each of the three outputs may be null when the caller wants just the direction.
  EXPECT_EQ(vui_genesis_binds_get_pad(path.c_str(), 0, 5, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(vui_genesis_binds_get_pad(path.c_str(), 0, 6, &kind, nullptr, nullptr), 0);
  EXPECT_EQ(kind, 0);
  // A value that can't be read as a binding ends up unbound, the same as "none".
  EXPECT_EQ(vui_genesis_binds_get_pad(path.c_str(), 0, 8, &kind, nullptr, nullptr), 0);
  EXPECT_EQ(kind, 0);
  // A key value is read up to its first character that isn't a digit: "abc" gives 0 and "42x"
  // gives 42.
  EXPECT_EQ(vui_genesis_binds_get_key(path.c_str(), 0, 9), 0);
  EXPECT_EQ(vui_genesis_binds_get_key(path.c_str(), 0, 10), 42);
  // "[input.p1" without its bracket is no header: player 1's lines go on.
  EXPECT_EQ(vui_genesis_binds_get_pad(path.c_str(), 0, 11, nullptr, nullptr, nullptr), -1);
  vui_genesis_binds_set_pad(path.c_str(), 0, 11, 1, 4, -1);  // a button keeps no sign
  EXPECT_EQ(vui_genesis_binds_get_pad(path.c_str(), 0, 11, nullptr, nullptr, nullptr), 0);
  // The rewrite of the section replaces each line in place; axis:5 comes back with its "+".
  EXPECT_NE(read_text(path).find("[input.p1]\npad.A = axis:5:+\npad.B = axis:2:-\n"), std::string::npos);
  // A fifth player is out of range everywhere.
  kind = index = sign = 9;
  // The variables were set to 9 beforehand, so the zero sum shows that a refused call clears them
  // and doesn't leave old values behind.
  EXPECT_EQ(vui_genesis_binds_get_pad(path.c_str(), 4, 0, &kind, &index, &sign), 0);
  EXPECT_EQ(kind + index + sign, 0);
  vui_genesis_binds_set_key(path.c_str(), 4, 0, 1);
  vui_genesis_binds_reset(path.c_str(), 4);
}

TEST_F(GenesisBinds, FirstChangeWithoutAFileWritesOnlyThatPlayer) {
  WorkFolder work;
  const std::string path = work.file("settings.ini");
  vui_genesis_binds_init(path.c_str());
  EXPECT_FALSE(stores_test::exists(path));
  // Player index 2 is written as [input.p3]. Its default keys are all 0, while its pad buttons are
  // the same as the second player's above.
  vui_genesis_binds_reset(path.c_str(), 2);
  const char* const expected[] = {
      "key.Up = 0", "key.Down = 0", "key.Left = 0", "key.Right = 0", "key.A = 0", "key.B = 0",
      "key.C = 0",  "key.Start = 0", "key.X = 0",   "key.Y = 0",     "key.Z = 0", "key.Mode = 0",
      "pad.Up = button:11", "pad.Down = button:12", "pad.Left = button:13", "pad.Right = button:14",
      "pad.A = button:1",   "pad.B = button:0",     "pad.C = button:2",     "pad.Start = button:6",
      "pad.X = button:3",   "pad.Y = button:9",     "pad.Z = button:10",    "pad.Mode = button:4", nullptr};
  EXPECT_EQ(read_text(path), section_lines(3, expected));
  // Player 1 has no section yet, so one is added at the end of the file after a blank line.
  vui_genesis_binds_set_pad(path.c_str(), 0, kUp, 0, 0, 0);
  EXPECT_NE(read_text(path).find("pad.Mode = button:4\n\n[input.p1]\n"), std::string::npos);
}

TEST_F(GenesisBinds, FileThatCannotBeReadIsLeftAlone) {
  WorkFolder work;
  // One MiB of semicolons and a line end, 1,048,577 bytes, is more than the store will read.
  // Writing anyway would replace the user's file with the little the store knows, so the change is
  // kept in memory only.
  const std::string big = std::string(1u << 20, ';') + "\n";
  const std::string path = work.write("settings.ini", big);
  vui_genesis_binds_set_key(path.c_str(), 0, kUp, 5);
  EXPECT_EQ(read_text(path), big);
  EXPECT_EQ(vui_genesis_binds_get_key(path.c_str(), 0, kUp), 5);
}

}  // namespace
