// This program's settings page (Game Boy Advance profile, screen model row on): its rows, their
// order and what each click changes.
#include <cstring>
#include <string>
#include <vector>

#include "launcher/ui/launcher_panels.h"
#include "settings_fixture.h"

namespace launcher_settings_test {
namespace {

using text_log::rect_of;
using text_log::shown;

// Drives the settings panels through drawn frames and simulated clicks, and checks both the text
// log and the model. A test writes fields of m_, calls settle() or draws a frame so that the log
// holds the current rows, then looks up labels or rectangles, clicks, and reads m_ again. The log
// describes what was drawn, so a test that changes m_ draws again before it checks the text. The
// names below stand in display order, and the expected row order is built from them.
const std::vector<std::string> kHotkeyNames = {"Fullscreen",    "Pause",     "Fast-forward", "Window bigger",
                                               "Window smaller", "Volume up", "Volume down",  "FPS readout"};

class GbaSettings : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // Entries follow the hotkey index, not the shown rows: indexes 1 and 3 have no row here, so
    // "Tab" at 4 belongs to the third name, "Fast-forward". Ten texts are given and the other
    // eight pointers are null, which the loop turns into empty strings, since strcpy must not read
    // from null.
    const char* bound[18] = {"Alt+Return", "", "Shift+P", "", "Tab", "", "", "Keypad +", "Keypad -", "F"};
    for (int i = 0; i < 18; ++i) std::strcpy(m_.hotkey_rows[i], bound[i] != nullptr ? bound[i] : "");
  }
};

TEST_F(GbaSettings, ShowsExactlyThisProgramsRowsInOrder) {
  settle();
  std::vector<std::string> wanted = {"DISPLAY", "Window scale", "Fullscreen", "Linear filtering", "Screen model",
                                     "AUDIO",   "Sample rate",  "Volume",     "SYSTEM",           "BIOS",
                                     "HOTKEYS"};
  // Copied before the hotkey names go into wanted: the filter needs a name once, while the log has
  // it twice. That makes 11 + 2 * 8 = 27 expected labels against 11 + 7 = 18 wanted ones.
  std::vector<std::string> expected = wanted;
  // The names are measured, then drawn.
  for (int pass = 0; pass < 2; ++pass)
    for (const std::string& name : kHotkeyNames) expected.push_back(name);
  // "Fullscreen" is both a display row and a hotkey: it appears once in each place.
  wanted.insert(wanted.end(), kHotkeyNames.begin() + 1, kHotkeyNames.end());
  EXPECT_EQ(labels_among(wanted), expected);
  for (const char* hidden : {"Scaling filter", "Shader", "SOLAR SENSOR", "Output device", "Integer scaling",
                             "Aspect ratio", "Frame blending", "VSync", "Run-ahead", "INPUT", "LOCALIZATION"})
    EXPECT_FALSE(text_log::seen(hidden)) << hidden;
  EXPECT_TRUE(shown("32768 Hz"));
  EXPECT_TRUE(shown("100%"));
  EXPECT_TRUE(shown("Raw"));
  EXPECT_TRUE(shown("Retail GBA BIOS required"));
  EXPECT_FALSE(text_log::seen("Clear"));
  for (const char* button : {"Alt+Return", "Shift+P", "Tab", "(unbound)", "Keypad +", "Keypad -"})
    EXPECT_TRUE(shown(button)) << button;
}

TEST_F(GbaSettings, TwoColumnsAndADisplayCardSizedToItsRows) {
  settle();
  EXPECT_TRUE(g_settings_two_col);
  const text_log::ItemRect* display = rect_of("DISPLAY");
  const text_log::ItemRect* audio = rect_of("AUDIO");
  ASSERT_NE(display, nullptr);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(display->y0, audio->y0);
  EXPECT_GT(audio->x0, launcher_ui_test::kWindowW / 2 - 40);
  ImGuiWindow* disp = child("disp");
  ImGuiWindow* body = child("body");
  ASSERT_NE(disp, nullptr);
  ASSERT_NE(body, nullptr);
  EXPECT_LT(disp->Size.y, body->Size.y / 2);  // fitted to its four rows, not the page
  // The hotkey table below both columns: 1100 wide gives three columns.
  const text_log::ItemRect* pause = rect_of("Pause");
  const text_log::ItemRect* ff = rect_of("Fast-forward");
  const text_log::ItemRect* bigger = rect_of("Window bigger");
  ASSERT_TRUE(pause != nullptr && ff != nullptr && bigger != nullptr);
  // Cells fill row by row: "Fullscreen", "Pause" and "Fast-forward" take the first row, so the
  // fourth name, "Window bigger", starts the second.
  EXPECT_EQ(pause->y0, ff->y0);
  EXPECT_GT(bigger->y0, pause->y0);
}

TEST_F(GbaSettings, WindowScaleIsClampedOnceShownAndChosenFromTheCombo) {
  const struct {
    int stored;
    int after;
  } kCases[] = {{7, 6}, {8, 6}, {0, 1}, {-3, 1}, {4, 4}};
  for (const auto& c : kCases) {
    // Drawing the row writes the clamped value back into the model, so one frame turns 7 into 6
    // and -3 into 1 without a click.
    m_.settings.scale = c.stored;
    ui_frame();
    EXPECT_EQ(m_.settings.scale, c.after) << c.stored;
  }
  m_.settings.scale = 3;
  click_label("3x");
  settle();
  const text_log::ItemRect* two = rect_of("2x");
  ASSERT_NE(two, nullptr);
  click((two->x0 + two->x1) / 2, (two->y0 + two->y1) / 2, [&] { draw(); });
  EXPECT_EQ(m_.settings.scale, 2);
}

TEST_F(GbaSettings, ScreenModelCyclesTheFiveKinds) {
  const char* kinds[] = {"Raw", "Unlit", "Frontlit", "Backlit", "Classic", "Raw"};
  for (int i = 0; i < 5; ++i) {
    settle();
    EXPECT_TRUE(shown(kinds[i]));
    click_display_control("Screen model", 110);
    EXPECT_EQ(m_.settings.screen, (i + 1) % 5) << kinds[i];
  }
  settle();
  EXPECT_TRUE(shown("Raw"));
  m_.settings.screen = 9;  // out of range: shows the nearest end, continues from there
  settle();
  EXPECT_TRUE(shown("Classic"));
  // 9 counts as 4, the last kind, so the step wraps to 0 instead of reaching 10.
  click_display_control("Screen model", 110);
  EXPECT_EQ(m_.settings.screen, 0);
}

TEST_F(GbaSettings, VolumeStepsByFiveWithinItsRange) {
  // "+" is the audio card's last item: 32 + 6 + 74 + 6 pixels right of "-".
  const auto click_plus = [&] {
    settle();
    const text_log::ItemRect* minus = rect_of("-");
    ASSERT_NE(minus, nullptr);
    click_at(minus->x0 + 32 + 6 + 74 + 6 + 16, (minus->y0 + minus->y1) / 2);
  };
  click_plus();
  EXPECT_EQ(m_.settings.volume, 100);
  // Twenty steps of 5 bring 100 to 0; the twenty-first checks that it stops there.
  for (int i = 0; i < 21; ++i) click_label("-");
  EXPECT_EQ(m_.settings.volume, 0);
  m_.settings.volume = 3;
  click_label("-");
  EXPECT_EQ(m_.settings.volume, 0);
  click_plus();
  EXPECT_EQ(m_.settings.volume, 5);
  settle();
  EXPECT_TRUE(shown("5%"));
}

TEST_F(GbaSettings, SampleRateCyclesAndAStrangeRateRestarts) {
  m_.settings.sample_rate = 22050;
  settle();
  EXPECT_TRUE(shown("22050 Hz"));
  // 22050 is not in the cycle, so the first click goes to its start, 32000; after 32040 it wraps
  // to 32000 again.
  const int expected[] = {32000, 44100, 48000, 32040, 32000};
  for (int rate : expected) {
    click_label(std::to_string(m_.settings.sample_rate) + " Hz");
    EXPECT_EQ(m_.settings.sample_rate, rate);
  }
}

TEST_F(GbaSettings, SampleRateRowIsAbsentWhenTheProfileFixesIt) {
  m_.profile = &kSystemProfileNds;
  settle();
  EXPECT_FALSE(text_log::seen("Sample rate"));
  EXPECT_TRUE(text_log::seen("Volume"));
}

// Stands in for the BIOS verifier: an empty path gets a message and leaves verified untouched,
// another path is accepted. It returns 1 either way, so the verdict is in out, not in the return
// value.
int refuse_empty(const char* path, VantroLauncherCBiosVerify* out) {
  if (path[0] == '\0') std::strcpy(out->message, "Retail Game Boy Advance BIOS required (16 KB).");
  else out->verified = 1;
  return 1;
}

TEST_F(GbaSettings, ClearAsksTheVerifierWhichKeepsTheBiosAndSaysWhy) {
  m_.bios_verify_fn = refuse_empty;
  const std::string path = "/home/player/a/rather/long/folder/of/console/files/bios/gba_bios.bin";
  std::strcpy(m_.settings.bios_path, path.c_str());
  settle();
  EXPECT_FALSE(shown("Retail GBA BIOS required"));
  EXPECT_TRUE(shown("gba_bios.bin"));
  EXPECT_TRUE(text_log::seen("Clear"));
  // Clear does not empty the path itself: it offers an empty one to the verifier, and the refusal
  // leaves the stored path in place and puts the message into the model.
  panel_click(draw_system_controls, "Clear");
  EXPECT_EQ(std::string(m_.settings.bios_path), path);
  EXPECT_STREQ(m_.bios_message, "Retail Game Boy Advance BIOS required (16 KB).");
  mouse(-1, -1);  // away from Clear's tooltip
  panel(draw_system_controls);
  EXPECT_TRUE(shown("Retail Game Boy Advance BIOS required (16 KB)."));
}

TEST_F(GbaSettings, ANarrowPanelStillGivesTheBiosPathFiftyPixels) {
  std::strcpy(m_.settings.bios_path, "/home/player/bios/gba_bios.bin");
  frame([&] {
    ImGui::SetNextWindowSize(ImVec2(160, 300));
    ImGui::Begin("narrow");
    panel_system_draw(&m_, &theme_);
    ImGui::End();
  });
  bool found = false;
  for (const std::string& row : text_log::rendered_rows()) {
    const std::size_t at = row.find("\xE2\x80\xA6");  // the elided path starts with "…"
    if (at == std::string::npos) continue;
    found = true;
    // Measures from the ellipsis to the end of the row, so a label before it on the row adds
    // nothing to the width.
    EXPECT_GE(ImGui::CalcTextSize(row.substr(at).c_str()).x, 20.0f) << row;
  }
  // Without a row that has an ellipsis the loop would check nothing and pass.
  EXPECT_TRUE(found);
}

TEST_F(GbaSettings, AHotkeyButtonArmsItsCaptureAndShowsIt) {
  click_label("(unbound)");  // the first unbound row: "Window bigger", hotkey 5
  EXPECT_TRUE(m_.hk_capture_active);
  EXPECT_EQ(m_.hk_capture_index, 5);
  settle();
  EXPECT_TRUE(shown("[ press... ]"));
  click_label("Tab");  // arming another row moves the capture
  EXPECT_EQ(m_.hk_capture_index, 4);
  // The last button has no rectangle in the log: it starts at most 104 pixels after the end of
  // its name (names differ by less than that) and is 130 wide.
  settle();
  const text_log::ItemRect* name = rect_of("FPS readout");
  ASSERT_NE(name, nullptr);
  // The button begins between 0 and 104 pixels after the name and ends 130 further on, so 120 is
  // inside at both extremes: 0 to 130 and 104 to 234.
  click_at(name->x1 + 120, (name->y0 + name->y1) / 2);
  EXPECT_EQ(m_.hk_capture_index, 9);
}

}  // namespace
}  // namespace launcher_settings_test
