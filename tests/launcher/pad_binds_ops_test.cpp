// The gamepad store's operations: controller maps, names, labels, limits of the fixed tables,
// and the sibling path of input.ini.
#include <string>

#include <gtest/gtest.h>

#include "launcher/stores/n64_pad_binds.h"
#include "launcher/stores/psx_pad_binds.h"
#include "stores_fixture.h"

namespace {

using stores_test::read_text;
using stores_test::WorkFolder;

// The kind says how the next number is read: as an SDL button or as an SDL axis. Kind 0 means no
// source.
constexpr int kKindButton = 1, kKindAxis = 2;
// SDL's own numbering for gamepad buttons and axes, not the store's button order.
constexpr int kButtonDpadUp = 11, kAxisLeftY = 1;
// Position in the PS1 button table, where up is 0 and cross is 6. SetWritesSdlSourceNames treats
// 24 as the first number out of range.
constexpr int kCross = 6;

// The label goes into a local buffer, and the return type copies it into a string before that
// buffer is gone.
std::string psx_label(const std::string& path, const char* guid, int button) {
  char text[64];
  vui_psx_pad_binds_label(path.c_str(), guid, button, text, sizeof text);
  return text;
}

class PadBindsOps : public stores_test::StoresCase {};

TEST_F(PadBindsOps, SetWritesSdlSourceNames) {
  WorkFolder work;
  const std::string path = work.file("input.ini");
  // The last argument is the direction of the axis. Axis 1 with -1 becomes "lefty-", and a button
  // passes 0 there.
  vui_psx_pad_binds_set(path.c_str(), "0300abcd", kCross, kKindAxis, kAxisLeftY, -1);
  EXPECT_EQ(psx_label(path, "0300abcd", kCross), "lefty-");
  vui_psx_pad_binds_set(path.c_str(), "0300abcd", 0, kKindButton, kButtonDpadUp, 0);
  // Axis 99 has no SDL name, so the text falls back to "axis" and the sign. The number is lost:
  // the file holds just "axis+".
  vui_psx_pad_binds_set(path.c_str(), "0300abcd", 1, kKindAxis, 99, 1);
  // Kind 0 unbinds the button. The file says none, while the label still shows the default source,
  // so a label alone doesn't tell whether a button is bound.
  vui_psx_pad_binds_set(path.c_str(), "0300abcd", 2, 0, 0, 0);
  vui_pad_binds_init(&kPsxPadSpec, path.c_str());  // what was written reads back
  EXPECT_EQ(psx_label(path, "0300abcd", kCross), "lefty-");
  EXPECT_EQ(psx_label(path, "0300abcd", 0), "dpup");
  EXPECT_EQ(psx_label(path, "0300abcd", 1), "axis+");
  EXPECT_EQ(psx_label(path, "0300abcd", 2), "dpleft");  // unbound: the default map's source
  const std::string text = read_text(path);
  EXPECT_NE(text.find("[mapping.0300abcd]\ndeadzone  = 10\nname_custom = 0\nup        = dpup\n"
                      "down      = axis+\nleft      = none\n"),
            std::string::npos);
  // Out-of-range buttons and an empty GUID change nothing.
  vui_psx_pad_binds_set(path.c_str(), "0300abcd", 24, kKindButton, 0, 0);
  vui_psx_pad_binds_set(path.c_str(), "", 0, kKindButton, 0, 0);
  vui_psx_pad_binds_set(path.c_str(), nullptr, 0, kKindButton, 0, 0);
  EXPECT_EQ(read_text(path), text);
  // An out-of-range button gets this fixed text, unlike button 2 above, which is in range but
  // unbound.
  EXPECT_EQ(psx_label(path, "0300abcd", 24), "(unbound)");
}

TEST_F(PadBindsOps, RememberKeepsCustomAndGenericNames) {
  WorkFolder work;
  const std::string path = work.file("input.ini");
  char name[64];
  // "Gamepad" is a generic name that says nothing about the controller, so it is not stored. A
  // deadzone of -1 means that none is given.
  vui_psx_pad_binds_remember(path.c_str(), "g1", "Gamepad", -1);
  vui_psx_pad_binds_name(path.c_str(), "g1", name, sizeof name);
  EXPECT_STREQ(name, "");
  vui_psx_pad_binds_remember(path.c_str(), "g1", "Pro Pad", 150);
  vui_psx_pad_binds_name(path.c_str(), "g1", name, sizeof name);
  EXPECT_STREQ(name, "Pro Pad");
  // The deadzone is held to at most 100, so 150 is cut.
  EXPECT_EQ(vui_psx_pad_binds_deadzone(path.c_str(), "g1"), 100);
  vui_psx_pad_binds_rename(path.c_str(), "g1", "Mine");
  // The rename marked the name as custom, so a detected name no longer replaces it, but the
  // deadzone of 30 is still taken. The next call has a generic name and -1, and changes neither.
  vui_psx_pad_binds_remember(path.c_str(), "g1", "Pro Pad", 30);
  vui_psx_pad_binds_remember(path.c_str(), "g1", "Gamepad", -1);
  vui_psx_pad_binds_name(path.c_str(), "g1", name, sizeof name);
  EXPECT_STREQ(name, "Mine");
  EXPECT_EQ(vui_psx_pad_binds_deadzone(path.c_str(), "g1"), 30);
  EXPECT_EQ(vui_psx_pad_binds_name_is_custom(path.c_str(), "g1"), 1);
  // save_profile: a negative deadzone takes the pad spec's default; the flag follows the argument.
  vui_psx_pad_binds_save_profile(path.c_str(), "g1", "", 0, -1);
  vui_pad_binds_init(&kPsxPadSpec, path.c_str());
  EXPECT_EQ(vui_psx_pad_binds_deadzone(path.c_str(), "g1"), 10);
  EXPECT_EQ(vui_psx_pad_binds_name_is_custom(path.c_str(), "g1"), 0);
  vui_psx_pad_binds_name(path.c_str(), "g1", name, sizeof name);
  // The empty name passed to save_profile cleared the custom flag but did not erase the stored
  // name.
  EXPECT_STREQ(name, "Mine");
  // Queries for a controller without a map.
  EXPECT_EQ(vui_psx_pad_binds_deadzone(path.c_str(), "nope"), 10);
  // The default deadzone comes from the pad spec: 15 for the N64, 10 for the PS1.
  EXPECT_EQ(vui_n64_pad_binds_deadzone(work.file("n64.ini").c_str(), ""), 15);
  EXPECT_EQ(vui_psx_pad_binds_name_is_custom(path.c_str(), ""), 0);
}

TEST_F(PadBindsOps, ResetAndDelete) {
  WorkFolder work;
  // The ls_up line marks the file as having stick buttons, so loading it does not trigger the
  // upgrade of legacy files.
  const std::string path = work.write("input.ini", "[mapping]\ncross = b\nls_up = lefty-\n");
  // Binding up creates the map for g1. Cross was not touched, so its label shows where the rest of
  // a new map comes from.
  vui_psx_pad_binds_set(path.c_str(), "g1", 0, kKindButton, 0, 0);
  EXPECT_EQ(psx_label(path, "g1", kCross), "b");  // a new map starts from [mapping]
  vui_psx_pad_binds_reset(path.c_str(), "g1");
  EXPECT_EQ(psx_label(path, "g1", kCross), "a");  // reset takes the pad spec's defaults
  EXPECT_EQ(psx_label(path, "g1", 0), "dpup");
  // Deleting drops the controller from the list in memory and its section from the file.
  vui_psx_pad_binds_delete(path.c_str(), "g1");
  EXPECT_EQ(vui_psx_pad_binds_known_count(path.c_str()), 0);
  EXPECT_EQ(read_text(path).find("[mapping.g1]"), std::string::npos);
}

TEST_F(PadBindsOps, KnownAtDisplayText) {
  WorkFolder work;
  const std::string path = work.file("input.ini");
  vui_psx_pad_binds_remember(path.c_str(), "0123456789abcdef", "", -1);
  vui_psx_pad_binds_remember(path.c_str(), "short", "", -1);
  vui_psx_pad_binds_remember(path.c_str(), "named", "Arcade Stick", -1);
  char guid[64];
  char name[64];
  ASSERT_EQ(vui_psx_pad_binds_known_at(path.c_str(), 0, guid, sizeof guid, name, sizeof name), 1);
  EXPECT_STREQ(guid, "0123456789abcdef");
  // The name is made from an ellipsis and the last eight characters of the GUID. The literal is
  // split because the 8 would otherwise be read as part of the hex escape.
  EXPECT_STREQ(name, "Controller \xe2\x80\xa6" "89abcdef");
  ASSERT_EQ(vui_psx_pad_binds_known_at(path.c_str(), 1, guid, sizeof guid, name, sizeof name), 1);
  // Five characters are too few for that ending, so the bare word is used.
  EXPECT_STREQ(name, "Controller");
  // Size 5 leaves room for four characters and the terminating NUL.
  ASSERT_EQ(vui_psx_pad_binds_known_at(path.c_str(), 2, guid, sizeof guid, name, 5), 1);
  EXPECT_STREQ(name, "Arca");
  // A caller that wants only the name may pass a null GUID buffer with size 0.
  ASSERT_EQ(vui_psx_pad_binds_known_at(path.c_str(), 0, nullptr, 0, name, 5), 1);
  EXPECT_STREQ(name, "Cont");
  // Three controllers are known, so 3 is the first index past the end. It returns 0, as a negative
  // index does.
  EXPECT_EQ(vui_psx_pad_binds_known_at(path.c_str(), 3, guid, sizeof guid, name, sizeof name), 0);
  EXPECT_EQ(vui_psx_pad_binds_known_at(path.c_str(), -1, guid, sizeof guid, name, sizeof name), 0);
}

TEST_F(PadBindsOps, SeventeenthControllerChangesNothing) {
  WorkFolder work;
  std::string text = "[mapping]\nls_up = lefty-\n";
  // These sections fill the table exactly. The one added after the loop finds no slot, which is
  // why the count below stops at the limit.
  for (int i = 0; i < VUI_PAD_MAX_MAPS; ++i) text += "[mapping.pad" + std::to_string(i) + "]\n";
  text += "[mapping.pad16]\n";
  const std::string path = work.write("input.ini", text);
  EXPECT_EQ(vui_psx_pad_binds_known_count(path.c_str()), VUI_PAD_MAX_MAPS);
  // Taken after the count has loaded the file, so a difference later can only come from the two
  // refused calls.
  const std::string before = read_text(path);
  vui_psx_pad_binds_set(path.c_str(), "pad17", kCross, kKindButton, 0, 0);
  vui_psx_pad_binds_remember(path.c_str(), "pad17", "Seventeen", 5);
  EXPECT_EQ(read_text(path), before);
  // A controller that got no slot is answered like an unknown one, with the default deadzone.
  EXPECT_EQ(vui_psx_pad_binds_deadzone(path.c_str(), "pad17"), 10);
}

TEST_F(PadBindsOps, FifthSpecPrintsTheMessageAndWritesNothing) {
  WorkFolder work;
  // Four further pad specs take the remaining slots, the fifth finds none.
  static const VuiPadSpec kOthers[4] = {kN64PadSpec, kN64PadSpec, kN64PadSpec, kN64PadSpec};
  // The PS1 spec takes one slot and the loop below three more, so kOthers[3] is the fifth. The
  // copies have equal contents yet need a slot each: a store belongs to the spec object, not to
  // its values.
  vui_psx_pad_binds_init(work.file("psx.ini").c_str());
  for (int i = 0; i < 3; ++i) vui_pad_binds_init(&kOthers[i], work.file("other.ini").c_str());
  const std::string path = work.write("fifth.ini", "[mapping]\n");
  ::testing::internal::CaptureStderr();
  vui_pad_binds_set(&kOthers[3], path.c_str(), "g1", 0, kKindButton, 0, 0);
  char text[16] = "x";
  vui_pad_binds_label(&kOthers[3], path.c_str(), "g1", 0, text, sizeof text);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The message goes on with the address of the spec, which differs between runs, so only its "0x"
  // is compared.
  const std::string message = "[pad_binds] no free store for spec " + std::string("0x");
  EXPECT_EQ(err.find(message), 0u);
  EXPECT_NE(err.find(" \xe2\x80\x94 raise VUI_PAD_MAX_STORES\n"), std::string::npos);
  // Searching from 1 skips the first message. The second must start right after the first newline,
  // so the set and the label print one line each.
  EXPECT_EQ(err.find(message, 1), err.find('\n') + 1);  // once per operation: two lines
  // The label call clears the buffer even without a store, so the caller never shows the old "x".
  EXPECT_STREQ(text, "");
  EXPECT_EQ(read_text(path), "[mapping]\n");
  // The default is read from the spec itself, so this answer needs no free slot.
  EXPECT_EQ(vui_pad_binds_deadzone(&kOthers[3], path.c_str(), "g1"), 15);
}

// The size is the one reported to the call. It may be smaller than the real buffer, which lets one
// array serve all the cases.
struct SiblingCase {
  const char* reference;
  int size;
  const char* expected;
};

TEST_F(PadBindsOps, SiblingPath) {
  const SiblingCase cases[] = {
      {"games/n64/input.cfg", 64, "games/n64/input.ini"},
      {"a\\b/input.cfg", 64, "a\\b/input.ini"},
      {"a/b\\input.cfg", 64, "a/b\\input.ini"},
      {"input.cfg", 64, "input.ini"},
      {nullptr, 64, "input.ini"},
      {"games/n64/input.cfg", 20, "games/n64/input.ini"},  // exactly fits
      {"games/n64/input.cfg", 19, ""},                     // a cut path would name another file
      {"games/n64/input.cfg", 6, ""},                      // not even the folder fits
      {"input.cfg", 9, ""},
  };
  // "games/n64/input.ini" has 19 characters and needs 20 with its NUL, so 20 works and 19 gives an
  // empty result. "input.ini" needs 10, so 9 is too small.
  for (const SiblingCase& c : cases) {
    // Old text in the buffer shows that a failed call empties it and does not just leave it alone.
    char out[64] = "stale";
    vui_n64_pad_binds_path(c.reference, out, c.size);
    EXPECT_STREQ(out, c.expected) << (c.reference ? c.reference : "(null)") << " size " << c.size;
  }
  char out[8] = "stale";
  // Without a file name there is no sibling to name, so the result is empty and not just the
  // folder.
  vui_pad_binds_sibling_path("a/b", nullptr, out, sizeof out);
  EXPECT_STREQ(out, "");
  vui_pad_binds_sibling_path("a/b", "x", out, 0);  // size 0: left alone
  EXPECT_STREQ(out, "");
}

TEST_F(PadBindsOps, EmptyPathWritesNothing) {
  WorkFolder work;
  char path[8];
  // The full path does not fit in 8 bytes, so path becomes empty and is passed on like that, as a
  // launcher with a long folder name would do.
  vui_n64_pad_binds_path("far/away/input.cfg", path, sizeof path);
  vui_n64_pad_binds_remember(path, "g1", "Pad", 20);
  // An empty path must not be taken as the default input.ini in the current folder, which is what
  // a null path means to init.
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

}  // namespace
