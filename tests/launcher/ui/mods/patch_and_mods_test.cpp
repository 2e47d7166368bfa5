// View 4 on Dear ImGui's null backend: the ROM patch box and the mods page frame (failed
// packages, the features / installed-packages switch).
#include <string>

#include "launcher/ui/launcher_views.h"
#include "mods_fixture.h"

namespace launcher_mods_test {
namespace {

using fake_mods::put;

// Both helpers draw the same body, so a rectangle taken from the last view4() frame still fits
// when the click is played.
class PatchAndModsTest : public ModsTest {
 protected:
  void view4() {
    frame([&] { draw_in_window([&] { draw_patch_and_mods(&m_, theme_); }); });
  }
  void click_in_view4(const char* label) {
    click_label(label, [&] { draw_in_window([&] { draw_patch_and_mods(&m_, theme_); }); });
  }
};

// The fixture leaves the model without a mods table or a patch offer, so neither section may draw
// so much as a heading.
TEST_F(PatchAndModsTest, NothingOfferedDrawsAnEmptyBody) {
  view4();
  view4();
  EXPECT_TRUE(text_log::frame_texts().empty());
  EXPECT_TRUE(text_log::rendered_rows().empty());
}

// Without a path the toggle must not stick: it sets a message and leaves rom_patch_enabled at 0.
TEST_F(PatchAndModsTest, EmptyPatchBoxDisablesClearAndTheToggleAsksForAFile) {
  m_.rom_patch_offered = true;
  view4();
  view4();
  EXPECT_TRUE(text_log::seen("ROM PATCH"));
  EXPECT_TRUE(text_log::shown("No patch selected"));
  EXPECT_FALSE(text_log::seen("Mods"));
  click_in_view4("Enable ROM patch");
  EXPECT_STREQ(m_.patch_status, "Select a patch file first.");
  EXPECT_EQ(m_.settings.rom_patch_enabled, 0);
  view4();
  EXPECT_TRUE(text_log::shown("Select a patch file first."));
  click_in_view4("Clear");  // disabled: clearing would also have emptied the message
  EXPECT_STREQ(m_.patch_status, "Select a patch file first.");
}

TEST_F(PatchAndModsTest, LongPatchPathShowsItsEndAndTheWholePathOnHover) {
  m_.rom_patch_offered = true;
  // The path has 13 + 300 + 19 = 332 characters, too long for its line. The last 19 are the file
  // name with its slash, which must survive the shortening.
  const std::string path = "/home/player/" + std::string(300, 'd') + "/translation-v2.bps";
  put(m_.settings.rom_patch_path, path);
  m_.settings.rom_patch_enabled = 1;
  view4();
  view4();
  bool elided = false;
  // A shortened row starts with the ellipsis and ends with the file name. The size test comes
  // before substr, so size() - 19 can't wrap around on a short row.
  for (const std::string& row : text_log::rendered_rows())
    if (row.rfind("\u2026", 0) == 0 && row.size() > 20 && row.substr(row.size() - 19) == "/translation-v2.bps") elided = true;
  EXPECT_TRUE(elided);
  EXPECT_FALSE(text_log::shown(path));
  // The path line stands under the Clear button's row.
  const text_log::ItemRect* browse = text_log::rect_of("Browse...");
  ASSERT_NE(browse, nullptr);
  // Points a few pixels into the line below the buttons, where the path is drawn; hovering there
  // brings up the full text.
  mouse(60, browse->y1 + ImGui::GetStyle().ItemSpacing.y + 4);
  view4();
  view4();
  EXPECT_TRUE(text_log::shown(path));
}

TEST_F(PatchAndModsTest, FailedPackagesHeaderCountsInSingularOrPlural) {
  use(fake_mods::kAll);
  VantroLauncherCModIssue issue{};
  put(issue.message, "manifest.toml: missing version"), put(issue.resource, "/mods/broken.vmod");
  host_.failed.push_back(issue);
  view4();
  view4();
  EXPECT_TRUE(text_log::seen("1 mod package could not be loaded"));
  EXPECT_TRUE(text_log::shown("manifest.toml: missing version"));
  EXPECT_TRUE(text_log::shown("/mods/broken.vmod"));
  // The same issue is added again: the header counts entries, not distinct messages.
  host_.failed.push_back(issue);
  view4();
  EXPECT_TRUE(text_log::seen("2 mod packages could not be loaded"));
}

// Without the feature entries there is nothing to switch to, so drawing the view sets
// mod_show_packages to true even though it was cleared.
TEST_F(PatchAndModsTest, SwitchNeedsTheFeatureEntries) {
  host_.add_package("speedo", "Speedometer", "1.0");
  host_.add_feature("speedo", "kmh", "Kilometres");
  use(fake_mods::kPackages | fake_mods::kFailed);
  m_.mod_show_packages = false;
  view4();
  view4();
  EXPECT_FALSE(text_log::seen("Features"));
  EXPECT_FALSE(text_log::seen("Installed packages"));
  EXPECT_TRUE(m_.mod_show_packages);
  EXPECT_TRUE(text_log::shown("[disabled]"));  // the packages view, with its own Enabled box

  use(fake_mods::kAll);
  // The first half left this flag true, so it is cleared again to start the full table on the
  // features view.
  m_.mod_show_packages = false;
  view4();
  view4();
  EXPECT_TRUE(text_log::seen("Features"));
  EXPECT_TRUE(text_log::seen("Installed packages"));
  EXPECT_TRUE(text_log::seen("Enable all"));
  click_in_view4("Features");  // "Installed packages" follows on the same line
  EXPECT_FALSE(m_.mod_show_packages);
}

}  // namespace
}  // namespace launcher_mods_test
