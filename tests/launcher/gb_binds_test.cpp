// The GB and GBC store: sixteen lines inside the runner's preferences, one slot per key, and the
// duplicate resolution of a load.
#include <string>

#include <gtest/gtest.h>

#include "launcher/stores/gb_binds.h"
#include "stores_fixture.h"

namespace {

using stores_test::read_text;
using stores_test::WorkFolder;

// Action indexes follow the order of the default lines below, which makes left 2 and right 3.
constexpr int kUp = 0, kDown = 1, kA = 4, kB = 5, kStart = 6, kSelect = 7;
// Key codes as they stand in the file. 82 and 29 are the defaults of up and a in slot 0; 20 is no
// action's default, so binding it takes the key from nobody.
constexpr int32_t kArrowUp = 82, kKeyZ = 29, kKeyQ = 20;

// Eight actions with two slots each, in the order in which a reset writes them.
const char* const kDefaultLines =
    "keyboard.up.0=key:82\nkeyboard.up.1=key:26\nkeyboard.down.0=key:81\nkeyboard.down.1=key:22\n"
    "keyboard.left.0=key:80\nkeyboard.left.1=key:4\nkeyboard.right.0=key:79\nkeyboard.right.1=key:7\n"
    "keyboard.a.0=key:29\nkeyboard.a.1=key:13\nkeyboard.b.0=key:27\nkeyboard.b.1=key:14\n"
    "keyboard.start.0=key:40\nkeyboard.start.1=none\nkeyboard.select.0=key:42\nkeyboard.select.1=key:229\n";

// Changes the first occurrence only. The text sought must be present: otherwise find returns npos
// and replace throws std::out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

class GbBinds : public stores_test::StoresCase {};

TEST_F(GbBinds, FirstChangeWritesExactlySixteenLines) {
  WorkFolder work;
  const std::string path = work.file("runtime_prefs.ini");
  // Without a file the read answers with the default, and it must not create the file.
  EXPECT_EQ(vui_gb_binds_get(path.c_str(), kA), kKeyZ);
  EXPECT_FALSE(stores_test::exists(path));
  vui_gb_binds_set_slot(path.c_str(), kB, 1, kKeyZ);  // Z leaves a's slot 0
  EXPECT_EQ(read_text(path), replaced(replaced(kDefaultLines, "a.0=key:29", "a.0=none"), "b.1=key:14", "b.1=key:29"));
  // Code 0 means unbound, and the file shows it as "none".
  vui_gb_binds_set_slot(path.c_str(), kB, 0, 0);  // unbinding clears the chosen slot only
  EXPECT_EQ(vui_gb_binds_get_slot(path.c_str(), kB, 1), kKeyZ);
  vui_gb_binds_reset(path.c_str());
  EXPECT_EQ(read_text(path), kDefaultLines);
}

TEST_F(GbBinds, SpacedLinesAreReadAndReplacedInPlace) {
  WorkFolder work;
  // Mixes leading blanks, tabs around the equals sign, carriage returns and a last line without a
  // line end. The lines of other settings have to survive the rewrite in their places.
  const std::string path = work.write("runtime_prefs.ini",
                                      "volume=80\r\n  keyboard.up.0 = key:20  \r\n\tkeyboard.a.1\t=\tnone\r\n"
                                      "keyboard.b.0=bogus\r\n# keyboard.b.1=key:9\r\nfullscreen = 1");
  vui_gb_binds_init(path.c_str());
  EXPECT_EQ(vui_gb_binds_get(path.c_str(), kUp), kKeyQ);
  EXPECT_EQ(vui_gb_binds_get_slot(path.c_str(), kA, 1), 0);
  EXPECT_EQ(vui_gb_binds_get(path.c_str(), kB), 27);  // an unknown value leaves the slot
  // Sets slot 0 of start and so triggers the rewrite. The three binding lines found are replaced
  // where they stand, while the commented one doesn't count. The other 16 - 3 = 13 lines follow at
  // the end, ordered by action and then by slot.
  vui_gb_binds_set(path.c_str(), kStart, 44);
  std::string expected = "volume=80\nkeyboard.up.0=key:20\nkeyboard.a.1=none\nkeyboard.b.0=key:27\n"
                         "# keyboard.b.1=key:9\nfullscreen = 1\n";
  for (const char* line : {"keyboard.up.1=key:26", "keyboard.down.0=key:81", "keyboard.down.1=key:22",
                           "keyboard.left.0=key:80", "keyboard.left.1=key:4", "keyboard.right.0=key:79",
                           "keyboard.right.1=key:7", "keyboard.a.0=key:29", "keyboard.b.1=key:14",
                           "keyboard.start.0=key:44", "keyboard.start.1=none", "keyboard.select.0=key:42",
                           "keyboard.select.1=key:229"}) {
    expected += std::string(line) + "\n";
  }
  EXPECT_EQ(read_text(path), expected);
}

// One preferences file in which several slots claim the same code, with the action and slot that
// must still hold it after the load.
struct DuplicateCase {
  const char* file;
  int keeper_action;
  int keeper_slot;
  int32_t code;
};

TEST_F(GbBinds, DuplicatesKeepOneHolder) {
  WorkFolder work;
  const DuplicateCase cases[] = {
      // up slot 0 holds its default: the moved key on select slot 1 wins.
      {"keyboard.select.1=key:82\n", kSelect, 1, kArrowUp},
      {"keyboard.down.1=key:82\n", kDown, 1, kArrowUp},
      // Neither at its default: slot 0 beats slot 1.
      {"keyboard.up.1=key:9\nkeyboard.b.0=key:9\n", kB, 0, 9},
      // Three holders off their defaults in slots 0: the lowest action.
      {"keyboard.b.0=key:9\nkeyboard.select.0=key:9\nkeyboard.up.0=key:9\n", kUp, 0, 9},
  };
  for (const DuplicateCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = work.write("runtime_prefs.ini", c.file);
    // The cases share one path, so init has to read the file again and not keep the bindings of
    // the case before.
    vui_gb_binds_init(path.c_str());
    // Counts over all sixteen slots: the losing slots must really be cleared, which a look at the
    // keeper alone wouldn't show.
    int holders = 0;
    for (int a = 0; a < VUI_GB_ACTIONS; ++a) {
      for (int s = 0; s < VUI_GB_SLOTS; ++s) holders += vui_gb_binds_get_slot(path.c_str(), a, s) == c.code ? 1 : 0;
    }
    EXPECT_EQ(holders, 1);
    EXPECT_EQ(vui_gb_binds_get_slot(path.c_str(), c.keeper_action, c.keeper_slot), c.code);
  }
}

TEST_F(GbBinds, RefusedCodesAndSlotsLoadNothing) {
  WorkFolder work;
  const std::string path = work.file("runtime_prefs.ini");
  // A code of 512 or -1, slot 2 and action 8 are all refused before the store loads or writes
  // anything. Had one of these calls loaded the defaults, the read of up below would give 82 and
  // not the file's 600.
  vui_gb_binds_set_slot(path.c_str(), kUp, 0, 512);
  vui_gb_binds_set_slot(path.c_str(), kUp, 2, 5);
  vui_gb_binds_set_slot(path.c_str(), kUp, 0, -1);
  vui_gb_binds_set(path.c_str(), 8, 5);
  EXPECT_FALSE(stores_test::exists(path));
  work.write("runtime_prefs.ini", "keyboard.up.0=key:600\n");  // the first load is only now
  EXPECT_EQ(vui_gb_binds_get(path.c_str(), kUp), 600);     // taken as the file says
  // A slot or action out of range reads as 0, the same value as an unbound slot.
  EXPECT_EQ(vui_gb_binds_get_slot(path.c_str(), kUp, 2), 0);
  EXPECT_EQ(vui_gb_binds_get(path.c_str(), -1), 0);
}

TEST_F(GbBinds, NullPathWorksInMemory) {
  WorkFolder work;
  // Without a path the change lives in memory alone, and the reset restores the default there. The
  // folder is checked at the end to show that no file appeared in it.
  vui_gb_binds_set(nullptr, kUp, kKeyQ);
  EXPECT_EQ(vui_gb_binds_get(nullptr, kUp), kKeyQ);
  vui_gb_binds_reset(nullptr);
  EXPECT_EQ(vui_gb_binds_get(nullptr, kUp), kArrowUp);
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

}  // namespace
