// The feature detail pane's Files section through a stand-in zenity: which picker each kind asks
// for, the patterns it passes, and what the completion stores.
#include <string>

#include "mods_fixture.h"
#include "runner/support/stand_in_zenity.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace launcher_mods_test {
namespace {

using fake_mods::put;

// Fields not passed in stay zero. An empty path means nothing is selected yet, and empty patterns
// leave the picker unfiltered by this record.
VantroLauncherCModResource resource(const char* id, const char* label, const char* kind, bool required,
                                    const char* path, const char* patterns = "") {
  VantroLauncherCModResource r{};
  put(r.id, id), put(r.label, label), put(r.kind, kind), put(r.path, path), put(r.patterns, patterns);
  r.required = required ? 1 : 0;
  return r;
}

// One feature with three resources: a required one without a path, an optional directory with a
// path, and an optional file without one.
class ModResourcesTest : public ModsTest {
 protected:
  void SetUp() override {
    ModsTest::SetUp();
    host_.add_feature("pack", "rig", "Camera Rig");
    // Resources are keyed by package id, a slash and the feature id, so this must match the
    // add_feature call above.
    auto& list = host_.resources["pack/rig"];
    // "Folder" is not a folder kind: names are exact.
    list.push_back(resource("disc", "Disc image", "Folder", true, "", "*.bin,,*.img, *.iso"));
    list.push_back(resource("dir", "Texture folder", "directory", false, "/data/textures/"));
    list.push_back(resource("extra", "Extra sounds", "file", false, ""));  // its label follows the Clear button
    use(fake_mods::kAll);
    // click_label looks up rectangles from the last frame, so the pane must be drawn before a test
    // clicks in it.
    features();
    features();
  }
  void click_in_pane(const char* label) {
    click_label(label, [&] { draw_in_window([&] { draw_mod_features(&m_, theme_); }); });
  }

  // zenity_ is built from dir_.path(), so dir_ has to be declared before it.
  gbavantro::testing::TempDir dir_;
  gbavantro::testing::ScopedEnv path_{"PATH", std::getenv("PATH")};
  gbavantro::testing::ScopedEnv display_{"DISPLAY", std::getenv("DISPLAY")};
  gbavantro::testing::StandInZenity zenity_{dir_.path()};
};

TEST_F(ModResourcesTest, StatesAndButtonsFollowKindRequiredAndPath) {
  for (const char* text : {"Disc image", "Texture folder (optional)", "Extra sounds (optional)", "Not selected",
                           "Select file", "Change folder", "Clear selection"})
    EXPECT_TRUE(text_log::shown(text)) << text;
  // No row asks for this: the kind "Folder" gets the file button, and the real directory already
  // has a path, so it reads "Change folder".
  EXPECT_FALSE(text_log::shown("Select folder"));
  EXPECT_FALSE(text_log::shown("/data/textures/"));  // the shown name of a path ending in '/' is empty
}

// The patterns "*.bin,,*.img, *.iso" split at commas. The empty second piece is dropped and the
// rest are joined by single spaces, which gives two spaces before "*.iso".
TEST_F(ModResourcesTest, FileKindPassesTheNonEmptyPiecesAndStoresThePick) {
  zenity_.answer({"/media/disc.img"});
  click_in_pane("Select file");
  ASSERT_EQ(zenity_.calls(), 1);
  const std::string args = zenity_.arguments_log();
  EXPECT_NE(args.find("--file-selection"), std::string::npos) << args;
  // Without this check a directory picker would pass too, since it also uses the file selection
  // dialog.
  EXPECT_EQ(args.find("--directory"), std::string::npos) << args;
  EXPECT_NE(args.find("Disc image"), std::string::npos) << args;
  EXPECT_NE(args.find("*.bin *.img  *.iso"), std::string::npos) << args;  // the space stays with " *.iso"
  EXPECT_EQ(host_.calls, std::vector<std::string>{"set_feature_resource pack rig disc [/media/disc.img]"});
  EXPECT_STREQ(m_.mod_error, "Disc image verified. Changes apply on PLAY.");
}

// The logged call names "dir", the one resource that starts with a path.
TEST_F(ModResourcesTest, ClearSelectionStoresAnEmptyPathAndARefusalIsReported) {
  click_in_pane("Clear selection");
  EXPECT_EQ(host_.calls, std::vector<std::string>{"set_feature_resource pack rig dir []"});
  EXPECT_STREQ(m_.mod_error, "Texture folder selection cleared. Changes apply on PLAY.");
  // From here the fake turns requests down, and its error text must reach mod_error unchanged.
  host_.refuse_all = true;
  host_.error = "folder is read-only";
  features();
  click_in_pane("Clear selection");
  EXPECT_STREQ(m_.mod_error, "folder is read-only");
  // Clearing goes straight to the host, so no picker was started in either round.
  EXPECT_EQ(zenity_.calls(), 0);
}

}  // namespace
}  // namespace launcher_mods_test
