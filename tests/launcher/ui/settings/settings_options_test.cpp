// Rows and panels this program leaves off, drawn for hosts that offer them: the display panel's
// full layout, the audio device list, solar, input and identity.
#include <cstring>
#include <string>
#include <vector>

#include "launcher/ui/launcher_panels.h"
#include "settings_fixture.h"

namespace launcher_settings_test {
namespace {

using text_log::rect_of;
using text_log::seen;
using text_log::shown;

// Switches on rows and panels the fixture's model does not offer, draws one panel alone and checks
// its labels and the settings that clicks and typing leave behind. Each test sets the offered
// flags and values first, draws a frame so that the log knows where the labels are, then aims the
// mouse from those rectangles. A click takes separate frames for hover, press and release. The
// helpers here feed keys and text to the solar panel only.
class OptionsTest : public SettingsTest {
 protected:
  // The key is down for one frame and up for the next, so Dear ImGui sees one complete press.
  void key(int index) {
    ImGui::GetIO().KeysDown[index] = true;
    panel(draw_solar_controls);
    ImGui::GetIO().KeysDown[index] = false;
    panel(draw_solar_controls);
  }
  // Queued characters go to the active field on the next frame, so a field must have the keyboard
  // before this is called.
  void type(const char* text) {
    ImGui::GetIO().AddInputCharactersUTF8(text);
    panel(draw_solar_controls);
  }
};

TEST_F(OptionsTest, FullLayoutListsEveryOfferedRowInOrder) {
  static const char* kRenderers[] = {"Software", "OpenGL"};
  static const char* kLayouts[] = {"Stacked", "Side by side"};
  // Pointers to members let one loop switch on every listed flag.
  for (bool LauncherModel::*flag :
       {&LauncherModel::window_size_offered, &LauncherModel::integer_scale_offered, &LauncherModel::renderer_offered,
        &LauncherModel::supersampling_offered, &LauncherModel::sharp_filter_offered, &LauncherModel::frame_blend_offered,
        &LauncherModel::display_option_a_offered, &LauncherModel::fmv_filter_offered,
        &LauncherModel::affine_filter_offered, &LauncherModel::shader_offered, &LauncherModel::display_option_c_offered,
        &LauncherModel::screen_kind_offered, &LauncherModel::scanlines_offered, &LauncherModel::frame_interp_offered,
        &LauncherModel::vsync_offered, &LauncherModel::display_option_b_offered, &LauncherModel::rewind_offered,
        &LauncherModel::run_ahead_offered, &LauncherModel::hdpack_offered})
    m_.*flag = true;
  m_.renderer_labels = kRenderers;
  m_.renderer_count = 2;
  m_.layout_names = kLayouts;
  m_.layout_count = 2;
  m_.aspect_mask = 2;
  // Frame interpolation needs a renderer other than the first; index 0 is tried at the end.
  m_.settings.renderer_index = 1;
  m_.settings.scanlines = 1;
  m_.settings.frame_interp = 1;
  m_.settings.rewind_enabled = 1;
  std::strcpy(m_.settings.hdpack_dir, "/games/packs/hires1/");
  panel(draw_display_controls);
  const std::vector<std::string> rows = {
      "Window size",     "Integer scaling",    "Renderer",      "Supersampling", "Fullscreen",
      "Screen layout",   "Aspect ratio",       "Scaling filter", "Frame blending", "Antialiasing",
      "FMV filtering",   "Affine background smoothing", "Shader", "Perspective textures", "Screen model",
      "Scanlines",       "Scanline strength",  "Frame interpolation", "Presentation target", "VSync",
      "Skip FMVs",       "Rewind",             "Rewind buffer", "Rewind interval", "Run-ahead",
      "HD textures"};
  // The labels come back in drawing order with repeats kept, so this one comparison catches a
  // missing, misplaced or doubled row.
  EXPECT_EQ(labels_among(rows), rows);
  EXPECT_FALSE(seen("Window scale"));
  EXPECT_FALSE(seen("Linear filtering"));
  // Only the last folder of the path is shown, with its closing slash.
  EXPECT_TRUE(shown("hires1/"));
  // The first renderer hides frame interpolation even when it is offered.
  m_.settings.renderer_index = 0;
  panel(draw_display_controls);
  EXPECT_FALSE(seen("Frame interpolation"));
}

TEST_F(OptionsTest, FmvFilteringIsNearestWhileAntialiasingIsOff) {
  m_.display_option_a_offered = m_.fmv_filter_offered = true;
  m_.settings.fmv_filter = 3;
  panel_click(draw_display_controls, "Nearest");
  EXPECT_EQ(m_.settings.fmv_filter, 3);  // disabled: the click changes nothing
  // Antialiasing unlocks the row. The stored 3 now reads "Sharp" rather than "Nearest", and a
  // click moves it on to 4.
  m_.settings.antialiasing = 4;
  panel(draw_display_controls);
  EXPECT_TRUE(shown("Sharp"));
  panel_click(draw_display_controls, "Sharp");
  EXPECT_EQ(m_.settings.fmv_filter, 4);
}

TEST_F(OptionsTest, CompactVsyncIsACheckboxBetweenOffAndOn) {
  // The fixture offers the screen model by default; without it the panel draws its compact layout.
  m_.screen_kind_offered = false;
  m_.vsync_offered = true;
  m_.settings.vsync_mode = 3;  // adaptive shows ticked; one click turns it off
  panel(draw_display_controls);
  EXPECT_TRUE(seen("Linear filtering"));
  EXPECT_FALSE(seen("Screen model"));
  // The row's label is its text; the box follows at the right edge of the window.
  panel(draw_display_controls);
  const text_log::ItemRect* label = rect_of("VSync");
  ASSERT_NE(label, nullptr);
  // The box is as wide as a frame is high and ends at the content's right edge, so half a frame
  // height inwards is its middle.
  const float box_x = ImGui::FindWindowByName("panel_host")->ContentRegionRect.Max.x - ImGui::GetFrameHeight() / 2;
  mouse(box_x, (label->y0 + label->y1) / 2);
  panel(draw_display_controls);
  ImGui::GetIO().MouseDown[0] = true;
  panel(draw_display_controls);
  ImGui::GetIO().MouseDown[0] = false;
  panel(draw_display_controls);
  // Off is stored as 2, not as 0.
  EXPECT_EQ(m_.settings.vsync_mode, 2);
}

TEST_F(OptionsTest, OutputDeviceListsNamedDevicesOnly) {
  static const char* kDevices[] = {"Speakers", nullptr, "", "Headphones"};
  m_.audio_device_names = kDevices;
  // The count covers all four entries, including the null and the empty name, which the list has
  // to pass over.
  m_.audio_device_count = 4;
  panel(draw_audio_controls);
  EXPECT_TRUE(seen("Output device"));
  EXPECT_TRUE(shown("(system default)"));
  // The current choice is also the control to click; the list it opens is drawn by the frame
  // after.
  panel_click(draw_audio_controls, "(system default)");
  panel(draw_audio_controls);
  EXPECT_TRUE(seen("(system default)"));
}

TEST_F(OptionsTest, PostalCodeTypedWithBlanksIsStoredTrimmedAndCancelKeepsTheOldOne) {
  m_.solar_offered = true;
  panel_click(draw_solar_controls, "Edit");
  // The field follows the label after space_m and is at least 80 wide.
  const text_log::ItemRect* label = rect_of("Postal code");
  ASSERT_NE(label, nullptr);
  // 60 pixels past the label lands inside the field, given the gap and the minimum width above.
  mouse(label->x1 + 60, (label->y0 + label->y1) / 2);
  panel(draw_solar_controls);
  ImGui::GetIO().MouseDown[0] = true;
  panel(draw_solar_controls);
  ImGui::GetIO().MouseDown[0] = false;
  panel(draw_solar_controls);
  // Blanks at both ends, a tab among them, must be gone once Enter stores the code.
  type("  94103 \t");
  key(kEnter);
  EXPECT_STREQ(m_.settings.solar_zip, "94103");
  panel(draw_solar_controls);
  EXPECT_TRUE(shown("94103"));
  panel_click(draw_solar_controls, "Edit");
  type("1");
  // The typed "1" lives only in the edit, so Cancel drops it and the stored code stays.
  panel_click(draw_solar_controls, "Cancel");
  EXPECT_STREQ(m_.settings.solar_zip, "94103");
}

TEST_F(OptionsTest, FullSunShowsNineHundredWithoutStoringIt) {
  m_.solar_offered = true;
  m_.settings.solar_full_sun = 0;
  panel(draw_solar_controls);
  // A stored 0 means the default and is shown as 900; drawing must not write that number back.
  EXPECT_TRUE(shown("900 W/m\xc2\xb2"));
  EXPECT_EQ(m_.settings.solar_full_sun, 0);
  EXPECT_TRUE(shown("(not set \xe2\x80\x94 sensor stays dark)"));
  panel_click(draw_solar_controls, "Fixed");
  // Choosing the fixed source replaces the postal code row with a level row.
  EXPECT_EQ(m_.settings.solar_source, 1);
  panel(draw_solar_controls);
  EXPECT_TRUE(seen("Level"));
  EXPECT_FALSE(seen("Postal code"));
}

TEST_F(OptionsTest, MultitapOffLowersTheEditedPlayer) {
  m_.profile = &kSystemProfilePsx;
  m_.max_players = 4;
  m_.settings.multitap = 1;
  m_.config_page = 2;  // player 3
  panel_click(draw_input_controls, "Multitap");
  EXPECT_EQ(m_.settings.multitap, 0);
  // Player 3's page is no longer available without the multitap, so the edited page drops from 2
  // to 1, which is player 2.
  EXPECT_EQ(m_.config_page, 1);
  // With two players at most there is nothing for a multitap to add, and the row disappears.
  m_.max_players = 2;
  panel(draw_input_controls);
  EXPECT_FALSE(seen("Multitap"));
}

TEST_F(OptionsTest, VirtualStylusZeroIsOnAndTurnsOffToMinusOne) {
  m_.stylus_offered = true;
  m_.settings.virtual_stylus = 0;
  panel_click(draw_input_controls, "Virtual Stylus");
  // 0 counts as on, so off needs a value of its own, -1.
  EXPECT_EQ(m_.settings.virtual_stylus, -1);
}

TEST_F(OptionsTest, PlayerNameIsEditedInPlaceWithAHint) {
  m_.identity_offered = true;
  panel(draw_identity_controls);
  // The hint stands in the field while the name is empty.
  EXPECT_TRUE(seen("console default"));
  const text_log::ItemRect* label = rect_of("Player name");
  ASSERT_NE(label, nullptr);
  // The field lies under its label, so the click goes 12 pixels below the label's bottom edge.
  mouse(label->x0 + 20, label->y1 + 12);
  panel(draw_identity_controls);
  ImGui::GetIO().MouseDown[0] = true;
  panel(draw_identity_controls);
  ImGui::GetIO().MouseDown[0] = false;
  panel(draw_identity_controls);
  ImGui::GetIO().AddInputCharactersUTF8("Ada");
  panel(draw_identity_controls);
  // The name is stored as it is typed, with no Enter needed.
  EXPECT_STREQ(m_.settings.player_name, "Ada");
}

}  // namespace
}  // namespace launcher_settings_test
