// The wizard's toolchain page, disc set and rebuild case, and its popups' lifetimes.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <imgui_internal.h>

#include "setup_fixture.h"

namespace launcher_ui_test {
namespace {

// Drives the setup wizard through the model and the mouse: a case sets fields of m_, draws frames,
// and then reads the text log, the popup windows or the model fields the views changed. Clicks and
// hovers find their target by label, from the rectangle logged while drawing, so frames have to be
// drawn before a label can be used, and again after a model change before its effect can be
// checked. A click itself draws three frames, for the move, the press and the release.
class SetupPagesTest : public SetupViewsTest {
 protected:
  void click_label(const char* label, float dx = 0) {
    const text_log::ItemRect* r = text_log::rect_of(label);
    ASSERT_NE(r, nullptr) << label;
    // Aims 6 pixels inside the left edge, at mid height; dx moves the point further right along
    // the same item.
    click(r->x0 + 6 + dx, (r->y0 + r->y1) / 2, [&] { draw(); });
  }
  void hover_label(const char* label) {
    const text_log::ItemRect* r = text_log::rect_of(label);
    ASSERT_NE(r, nullptr) << label;
    mouse((r->x0 + r->x1) / 2, (r->y0 + r->y1) / 2);
    frames(3);
  }
};

TEST_F(SetupPagesTest, ToolchainPageAsksForDownloadOrZip) {
  m_.toolchain_step = true;
  m_.setup_step = 0;
  std::strcpy(m_.job_error, "Toolchain install failed.");
  frames();
  for (const char* text : {"Build tools", "1. Portable toolchain", "Toolchain zip", "Open sorvik-toolchains releases",
                           "Browse zip\xE2\x80\xA6##tc", "Next##tc_next", "Quit"})
    EXPECT_TRUE(text_log::seen(text)) << text;
  EXPECT_TRUE(text_log::shown(launcher_setup::kToolchainRepoName));
  EXPECT_FALSE(text_log::seen("Skip for now##tc_skip"));
  click_label("Next##tc_next");
  EXPECT_FALSE(m_.job_running) << "neither a download nor a zip";
  // The error was there before the click, so finding it unchanged shows that a refused Next leaves
  // the line alone, unlike the download switch below.
  EXPECT_STREQ(m_.job_error, "Toolchain install failed.");

  click_label("Download latest portable toolchain##tc");
  EXPECT_TRUE(m_.toolchain_auto_download);
  EXPECT_STREQ(m_.job_error, "") << "switching the download on clears the error line";
  // Draws again so that the log comes from frames that began with the download already on.
  frames();
  EXPECT_FALSE(text_log::seen("Toolchain zip"));
}

TEST_F(SetupPagesTest, UpdateCanBeSkippedAndBackReturns) {
  m_.toolchain_step = true;
  m_.setup_step = 0;
  m_.toolchain_installed = m_.toolchain_update_available = true;
  std::strcpy(m_.toolchain_version, "18.1");
  frames();
  EXPECT_TRUE(text_log::seen("Toolchain update"));
  // The model holds no latest version here, so a dash stands in its place. shown() takes the text
  // after formatting, while seen() takes the label or format string itself, as in "Confirm %s"
  // below.
  EXPECT_TRUE(text_log::shown("Installed: 18.1   Latest: \xE2\x80\x94"));
  EXPECT_TRUE(text_log::seen("Download toolchain update##tc"));
  EXPECT_TRUE(text_log::seen("Update##tc_next"));
  click_label("Skip for now##tc_skip");
  EXPECT_TRUE(m_.toolchain_keep_current);
  EXPECT_EQ(m_.setup_step, 1);
  frames();
  EXPECT_TRUE(text_log::seen("Confirm %s") || text_log::seen("Setup required"));
  click_label("Back");
  // Back undoes both effects of the skip: the step returns from 1 to 0 and the choice to keep the
  // installed toolchain is dropped.
  EXPECT_EQ(m_.setup_step, 0);
  EXPECT_FALSE(m_.toolchain_keep_current);
  EXPECT_STREQ(m_.job_status, "") << "Back clears the information line";
}

TEST_F(SetupPagesTest, DiscSetLocatesAndLooksForSiblings) {
  const std::string folder = ::testing::TempDir() + "setup_discs_" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  // Of the three files the slots name, this is the one that gets created, so the later search for
  // siblings has to come back with nothing.
  const std::string disc1 = folder + "/Game (Disc 1).cue";
  std::ofstream(disc1) << "FILE \"Game (Disc 1).bin\" BINARY\n";
  static const LauncherDiscSlot kSlots[3] = {
      {1, "Disc 1", "Game (Disc 1).cue"}, {2, "Disc 2", "Game (Disc 2).cue"}, {3, "Disc 3", "Game (Disc 3).cue"}};
  m_.discs = kSlots;
  m_.disc_count = 3;
  m_.system_name = "PlayStation";
  frames();
  EXPECT_TRUE(text_log::shown("0 of 3 located"));
  EXPECT_TRUE(text_log::shown("3. Disc images (3)") || text_log::shown("1. Disc images (3)"));
  click_label("Find other discs");
  EXPECT_STREQ(m_.job_status, "") << "disabled while nothing is located";
  hover_label("Find other discs");
  EXPECT_TRUE(text_log::seen("Pick one disc first, then this looks for the rest."));

  std::snprintf(m_.disc_paths[0], sizeof m_.disc_paths[0], "%s", disc1.c_str());
  frames();
  EXPECT_TRUE(text_log::shown("1 of 3 located"));
  EXPECT_TRUE(draws_colour(popup(launcher_setup::kWizardPopup), theme_.warn));
  click_label("Find other discs");
  EXPECT_STREQ(m_.job_status, "No sibling disc images found next to the one you picked -- browse for them.");
  std::filesystem::remove_all(folder);
}

TEST_F(SetupPagesTest, RebuildCaseOffersOpenBiosWhileGenerateIsBlocked) {
  m_.bios_used = true;
  m_.bios_needs_regen = true;
  m_.system_name = "PlayStation";
  std::strcpy(m_.settings.bios_path, "/bios/SCPH1001.BIN");
  frames();
  EXPECT_TRUE(text_log::seen("Rebuild required for this BIOS"));
  EXPECT_TRUE(text_log::seen("Use OpenBIOS"));
  EXPECT_FALSE(text_log::seen("Continue to launcher"));
  hover_label("Generate & rebuild");
  EXPECT_TRUE(text_log::shown("Generate is unavailable (project/SDK not found)"));
}

TEST_F(SetupPagesTest, PopupsCloseWhenTheirFlagsClear) {
  m_.job_running = true;
  frames();
  ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
  // Both flags are cleared before the next frame: with setup_open still set, the wizard would take
  // the progress modal's place and the stack would stay at 1.
  m_.job_running = false;
  m_.setup_open = false;
  frames();
  EXPECT_EQ(GImGui->OpenPopupStack.Size, 0) << "a modal no longer drawn would block the launcher";
  m_.setup_open = true;
  frames();
  ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
  m_.setup_open = false;
  frames();
  EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
}

}  // namespace
}  // namespace launcher_ui_test
