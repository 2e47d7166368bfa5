// The gamepad store's file: the seeds, what a load repairs or upgrades, the mapping-line rule,
// and which lines survive a rewrite.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "launcher/stores/n64_pad_binds.h"
#include "launcher/stores/psx_pad_binds.h"
#include "stores_fixture.h"

namespace {

using stores_test::read_text;
using stores_test::WorkFolder;

// An empty GUID asks for the shared [mapping] section, any other for the map of that controller.
std::string label(const char* path, const char* guid, int button) {
  char text[64];
  vui_psx_pad_binds_label(path, guid, button, text, sizeof text);
  return text;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr int kUp = 0, kDown = 1, kCross = 6;

class PadBindsFile : public stores_test::StoresCase {};

TEST_F(PadBindsFile, FreshFilesEqualGolden) {
  WorkFolder work;
  // A null path stands for input.ini in the current folder, which is the work folder while the
  // test runs.
  vui_psx_pad_binds_init(nullptr);
  stores_test::expect_golden("pad_binds/psx_fresh.ini", read_text(work.file("input.ini")));
  const std::string n64 = work.file("n64/input.ini");
  // The folder is made first, so the test does not depend on the store creating folders.
  std::filesystem::create_directory(work.file("n64"));
  vui_n64_pad_binds_init(n64.c_str());
  stores_test::expect_golden("pad_binds/n64_fresh.ini", read_text(n64));
}

TEST_F(PadBindsFile, LegacyFileGainsStickButtonsAndKeepsForeignLines) {
  WorkFolder work;
  // No stick line such as ls_up is present, and this is what makes the load treat the file as
  // legacy and rewrite it.
  const std::string path = work.write("input.ini",
                                      "; my notes\r\n\r\n[controller]\r\nenabled = false\r\n"
                                      "[mapping]\r\ncross = b\r\nbogus = x\r\n[runner]\r\nspeed = 2\r\n");
  vui_psx_pad_binds_init(path.c_str());
  const std::string text = read_text(path);
    // Lines of the old file outside the managed sections, in order, without their CR ("\r\n" is
  // a line of its own; only truly empty lines vanish).
  EXPECT_EQ(text.substr(0, text.find("[mapping]")), "; my notes\n\n[controller]\nenabled = false\n[runner]\nspeed = 2\n");
  // The user's own choice for cross survives the upgrade. Only bindings the old file lacked are
  // filled in from the defaults.
  EXPECT_TRUE(contains(text, "\ncross     = b\n"));
  EXPECT_TRUE(contains(text, "\nls_right  = leftx+\n"));
  EXPECT_TRUE(contains(text, "\nrs_up     = righty-\n"));
  EXPECT_FALSE(contains(text, "bogus"));  // unknown keys of a managed section go
  EXPECT_FALSE(contains(text, "PSXVantro"));  // a file with foreign lines never gets the seed
  // With the stick buttons present, opening again rewrites nothing.
  stores_test::WorkFolder other;
  // A rewrite drops empty lines, so the two at the end would be gone if this load had written
  // anything.
  const std::string current = other.write("input.ini", text + "; added later\n\n\n");
  vui_psx_pad_binds_init(current.c_str());
  EXPECT_EQ(read_text(current), text + "; added later\n\n\n");
}

TEST_F(PadBindsFile, DpadRepairFixesALeftoverAndKeepsASwap) {
  WorkFolder work;
  // Up and down share one source, so up could not be used on the pad; the repair gives it dpup
  // again. The ls_up line rules out the legacy upgrade as the reason for the rewrite.
  const std::string leftover = work.write("leftover.ini", "[mapping]\nup = dpdown\ndown = dpdown\nls_up = lefty-\n");
  vui_psx_pad_binds_init(leftover.c_str());
  EXPECT_EQ(label(leftover.c_str(), "", kUp), "dpup");
  EXPECT_TRUE(contains(read_text(leftover), "\nup        = dpup\n"));
  // Here each direction still has a source of its own, so the swap counts as the player's choice.
  const std::string swap_text = "[mapping]\nup = dpdown\ndown = dpup\nls_up = lefty-\n";
  const std::string swap = work.write("swap.ini", swap_text);
  vui_psx_pad_binds_init(swap.c_str());
  EXPECT_EQ(label(swap.c_str(), "", kUp), "dpdown");
  EXPECT_EQ(label(swap.c_str(), "", kDown), "dpup");
  EXPECT_EQ(read_text(swap), swap_text);  // nothing repaired: not rewritten
}

TEST_F(PadBindsFile, MappingLineRule) {
  WorkFolder work;
  // Keys and values are read without regard to case, the first name before a comma counts, and
  // both None and DISABLED unbind.
  const std::string path = work.write("input.ini",
                                      "[mapping]\nUP = DPUP, dpdown\ndown = None\nleft = DISABLED\nls_up = lefty-\n"
                                      "[mapping.abc]\nright = X , y\n");
  vui_psx_pad_binds_init(path.c_str());
  EXPECT_EQ(label(path.c_str(), "", kUp), "dpup");
  // Button 3 is right. "X , y" is cut at the comma, trimmed and lowered to "x".
  EXPECT_EQ(label(path.c_str(), "abc", 3), "x");
  // The rename forces a rewrite, which shows the loaded bindings in the store's own spelling.
  vui_psx_pad_binds_rename(path.c_str(), "abc", "Pad");
  const std::string text = read_text(path);
  EXPECT_TRUE(contains(text, "[mapping]\nup        = dpup\ndown      = none\nleft      = none\n"));
  // Down is dpdown here although [mapping] has none: a section read from the file fills its gaps
  // from the spec's defaults. A map made by a first set copies [mapping] instead.
  EXPECT_TRUE(contains(text, "[mapping.abc]\ndeadzone  = 10\nname_custom = 1\nup        = dpup\ndown      = dpdown\n"));
}

TEST_F(PadBindsFile, GamepadsNameWinsOverTheSectionsName) {
  WorkFolder work;
  // GUIDs are compared without regard to case, so ABCDEF and abcdef are one controller. That is
  // why the count at the end is 2 and not 3.
  const std::string path = work.write("input.ini",
                                      "[gamepads]\nABCDEF = Named Pad\n[mapping.abcdef]\nname = Other\n"
                                      "deadzone = 250\nname_custom = 7\nls_up = lefty-\n[mapping.solo]\nname = Solo\n");
  char name[64];
  vui_psx_pad_binds_name(path.c_str(), "abcdef", name, sizeof name);
  EXPECT_STREQ(name, "Named Pad");
  // Values typed into the file are limited like those from a call: 250 becomes 100, and a
  // name_custom of 7 counts as 1.
  EXPECT_EQ(vui_psx_pad_binds_deadzone(path.c_str(), "abcdef"), 100);
  EXPECT_EQ(vui_psx_pad_binds_name_is_custom(path.c_str(), "abcdef"), 1);
  vui_psx_pad_binds_name(path.c_str(), "solo", name, sizeof name);
  EXPECT_STREQ(name, "Solo");  // no [gamepads] line: the section's own name fills the gap
  EXPECT_EQ(vui_psx_pad_binds_known_count(path.c_str()), 2);
}

TEST_F(PadBindsFile, ManagedOnlyFileGetsTheSeedBack) {
  WorkFolder work;
  // Both sections are managed, so no foreign line holds back the seed text with its opening notes.
  const std::string path = work.write("input.ini", "[mapping]\nup = dpup\n[gamepads]\nx = y\n");
  vui_psx_pad_binds_init(path.c_str());  // legacy: no stick lines, so rewritten
  // An rfind that may only match at position 0 tests that the file starts with this text.
  EXPECT_EQ(read_text(path).rfind("; PSXVantro input mapping.", 0), 0u);
}

TEST_F(PadBindsFile, TextThatWouldAddLinesIsFlattened) {
  WorkFolder work;
  const std::string path = work.file("input.ini");
  // Each control character becomes one space, so "\r\n" leaves two. Written as it is, the name
  // would open a second [mapping] section and bind up to a.
  vui_psx_pad_binds_remember(path.c_str(), "abc", "Pad\n[mapping]\r\nup = a\x01", 20);
  const std::string text = read_text(path);
  EXPECT_TRUE(contains(text, "[gamepads]\nabc = Pad [mapping]  up = a \n\n"));
  vui_psx_pad_binds_init(path.c_str());
  EXPECT_EQ(label(path.c_str(), "", kUp), "dpup");
  // The reload finds one controller and the default for up, so nothing in the name was read as a
  // section or a binding.
  EXPECT_EQ(vui_psx_pad_binds_known_count(path.c_str()), 1);
}

TEST_F(PadBindsFile, FileThatCannotBeReadIsNeverReplaced) {
  WorkFolder work;
  // A folder in the file's place makes reading fail in a way that differs from a missing file,
  // which would be seeded.
  std::filesystem::create_directory(work.file("input.ini"));
  vui_psx_pad_binds_set(work.file("input.ini").c_str(), "abc", kCross, 1, 0, 1);
  EXPECT_TRUE(std::filesystem::is_directory(work.file("input.ini")));
  // 1,048,576 semicolons and a newline make one byte more than 1 MiB, which the store refuses to
  // read. Saving over it would destroy text that was never loaded.
  const std::string big = std::string(1u << 20, ';') + "\n";
  const std::string path = work.write("big.ini", big);
  vui_psx_pad_binds_set(path.c_str(), "abc", kCross, 1, 0, 1);
  EXPECT_EQ(read_text(path), big);
  EXPECT_EQ(label(path.c_str(), "abc", kCross), "a");  // memory keeps the change
}

}  // namespace
