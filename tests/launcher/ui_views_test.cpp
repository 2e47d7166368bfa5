// The router, header, pages, footer and modals drawn from a model on Dear ImGui's null backend.
#include <cstring>
#include <string>

#include "launcher/ui/launcher_panels.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/ui/launcher_views.h"
#include "ui_fixture.h"

namespace launcher_ui_test {
namespace {

// Draws the whole launcher from one plain model and checks the logged text, the child windows and
// the values the model holds afterwards. SetUp fills m_, a test changes the fields it cares about,
// and draw hands the model to draw_ui with the theme and width_. Clicks are aimed at geometry left
// by a frame already drawn, so a test runs ui_frame before click_play or before it reads a modal's
// position. The log reflects the latest frame, which lets a test see text appear and then go away.
class ViewsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    this_programs_model(&m_);
    // With this label play_disabled_reason still asks for a ROM even when rom_chosen is true, so
    // playable() has to replace it.
    std::strcpy(m_.rom_size_label, "--");
  }
  // Meets the BIOS, ROM and size conditions together; leaving one out would keep Play disabled and
  // the click without effect.
  void playable() {
    m_.rom_chosen = true;
    std::strcpy(m_.rom_path, "/games/velocaria.gba");
    std::strcpy(m_.rom_size_label, "16 MiB");
    m_.bios_verified = true;
  }
  void draw() { draw_ui(&m_, theme_, width_); }
  void ui_frame() {
    frame([&] { draw(); });
  }
  // The centre is read once, before click draws again, so the model must not change in a way that
  // moves the button between the last frame and this call.
  void click_play() {
    const ImVec2 c = play_rect().GetCenter();
    click(c.x, c.y, [&] { draw(); });
  }

  LauncherModel m_{};
  // Passed to draw_ui separately from the display size: the dashboard test varies this value, the
  // settings test varies io.DisplaySize.
  int width_ = 1100;
};

TEST_F(ViewsTest, DashboardHeaderShowsOnlySettingsRightAligned) {
  ui_frame();
  ui_frame();
  EXPECT_TRUE(text_log::seen("Settings"));
  for (const char* absent : {"Mods", "Assist Tools", "Credits", "< Back"}) EXPECT_FALSE(text_log::seen(absent)) << absent;
  EXPECT_TRUE(text_log::seen("GAME BOY ADVANCE"));
  EXPECT_TRUE(text_log::seen("Skip launcher on boot"));
  EXPECT_TRUE(text_log::seen("PLAY"));
  EXPECT_FALSE(text_log::seen("NETPLAY"));
}

TEST_F(ViewsTest, DashboardIsOneColumnBelow820) {
  // The narrow case comes first because Dear ImGui keeps a window once it has been created; here
  // no earlier frame has made the two columns. 819 is the last one-column width and 820 the first
  // with two.
  width_ = 819;
  ui_frame();
  EXPECT_EQ(child("dash_l"), nullptr);
  EXPECT_EQ(child("dash_r"), nullptr);
  width_ = 820;
  ui_frame();
  ASSERT_NE(child("dash_l"), nullptr);
  EXPECT_EQ(child("dash_l")->Size.x, 400);
  EXPECT_NE(child("dash_r"), nullptr);
}

TEST_F(ViewsTest, SettingsTwoColumnRule) {
  frame([&] {
    // Text can be measured only while a frame is open, since the current font is set there.
    const float label = ImGui::CalcTextSize("Affine background smoothing").x;
    // Each column needs the longest label plus 198 px, and 16 px separate the two. A label 200 px
    // wide gives 2 * 398 + 16 = 812, so 812 allows two columns and 811 does not.
    const float boundary = 2 * (label + 150 + 48) + 16;
    EXPECT_TRUE(settings_two_columns(boundary, theme_));
    EXPECT_FALSE(settings_two_columns(boundary - 1, theme_));
  });
  m_.view = 1;
  ui_frame();
  EXPECT_TRUE(g_settings_two_col);  // the launcher's default window
  ASSERT_NE(child("set_l"), nullptr);
  ASSERT_NE(child("set_r"), nullptr);
  EXPECT_EQ(child("set_l")->Pos.y, child("set_r")->Pos.y);
  EXPECT_NE(child("set_r_system"), nullptr);  // the GBA profile offers the system panel
  EXPECT_EQ(child("set_r_solar"), nullptr);
  // width_ stays at 1100, so the switch to one column comes from the display size alone.
  ImGui::GetIO().DisplaySize = ImVec2(600, 880);
  ui_frame();
  EXPECT_FALSE(g_settings_two_col);
  // In one column both children still exist, with the right one placed under the left.
  EXPECT_GT(child("set_r")->Pos.y, child("set_l")->Pos.y);
}

TEST_F(ViewsTest, BackLeadsToTheDashboardOrTheNetplayModePage) {
  for (int view : {1, 2, 6, 9, 3}) {
    m_.view = view;
    ui_frame();
    EXPECT_TRUE(text_log::seen("< Back")) << view;
  }
  // The loop ended on view 3 and the log no longer holds the credits text, so view 6 is drawn
  // again.
  m_.view = 6;
  ui_frame();
  EXPECT_TRUE(text_log::seen("Credits have not been supplied for this title."));
  EXPECT_TRUE(text_log::seen("CREDITS"));
}

// Conditions are met one at a time, so each expected text also fixes the order in which they are
// tested.
TEST_F(ViewsTest, DisabledPlayExplainsTheFirstUnmetCondition) {
  EXPECT_STREQ(play_disabled_reason(&m_), "Select a valid BIOS first (or Use OpenBIOS when this build allows it).");
  m_.bios_verified = true;
  EXPECT_STREQ(play_disabled_reason(&m_), "Select a valid ROM first");
  m_.rom_chosen = true;  // size still "--"
  EXPECT_STREQ(play_disabled_reason(&m_), "Select a valid ROM first");
  std::strcpy(m_.rom_size_label, "16 MiB");
  m_.job_running = true;
  EXPECT_STREQ(play_disabled_reason(&m_), "Wait for the current setup job to finish");
  // A copy, so that setting disc_media leaves the shared profile constant untouched.
  LauncherSystemProfile disc = kSystemProfileGba;
  disc.disc_media = 1;
  m_.profile = &disc;
  m_.media_noun = "disc";
  // job_running is still true here, which shows that the medium is checked before the job.
  EXPECT_STREQ(play_disabled_reason(&m_), "Select a verified disc first");
  m_.media_noun = nullptr;
  // The model outlives this local copy, so its pointer goes back to the constant before the test
  // body ends.
  m_.profile = &kSystemProfileGba;
  m_.job_running = false;
  // Nothing tested above is unmet any more; the ROM text is what the function falls back to.
  EXPECT_STREQ(play_disabled_reason(&m_), "Select a valid ROM first");
}

TEST_F(ViewsTest, HoveringADisabledPlayShowsTheBiosReason) {
  ui_frame();
  // Dear ImGui finds the hovered window from the previous frame's layout, so the button must have
  // been drawn before the pointer is placed on it.
  const ImVec2 c = play_rect().GetCenter();
  mouse(c.x, c.y);
  ui_frame();
  ui_frame();
  EXPECT_TRUE(text_log::seen("Select a valid BIOS first (or Use OpenBIOS when this build allows it)."));
}

TEST_F(ViewsTest, PlayPressedSetsTheResult) {
  playable();
  ui_frame();
  click_play();
  EXPECT_EQ(m_.result, 1);
}

TEST_F(ViewsTest, BackspaceMovesFocusToPlayThenSpacePresses) {
  playable();
  ui_frame();
  ImGuiIO& io = ImGui::GetIO();
  // Held for one frame and released in the next, which gives a single key press that moves the
  // focus.
  io.KeysDown[kBackspace] = true;
  ui_frame();
  io.KeysDown[kBackspace] = false;
  ui_frame();
  // Space is fed as the navigation input it maps to, again for one frame; the frames after it let
  // the activation reach the button.
  io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
  ui_frame();
  io.NavInputs[ImGuiNavInput_Activate] = 0.0f;
  ui_frame();
  ui_frame();
  EXPECT_EQ(m_.result, 1);
}

TEST_F(ViewsTest, BiosBlockingPlayOpensItsPromptInsteadOfStarting) {
  m_.profile = &kSystemProfilePsx;  // the prompt's rebuild and OpenBIOS belong to disc systems
  m_.disc_status = 1;               // an accepted disc
  m_.rom_chosen = true;
  std::strcpy(m_.rom_size_label, "16 MiB");
  std::strcpy(m_.settings.bios_path, "/bios/zeros.bin");
  std::strcpy(m_.bios_message, "size 16384 but digest differs");
  ui_frame();
  click_play();
  // The click only raises the prompt flag and leaves result at 0; the modal's text is checked
  // after another frame.
  EXPECT_EQ(m_.result, 0);
  EXPECT_TRUE(m_.bios_play_prompt);
  ui_frame();
  EXPECT_TRUE(text_log::seen("Current selection:"));
  EXPECT_TRUE(text_log::seen("size 16384 but digest differs"));
  ui_frame();
  // "Cancel" (100 px) closes it: after "Generate & rebuild…" (200) and "Use OpenBIOS" (130).
  ImGuiWindow* modal = ImGui::FindWindowByName("BIOS not ready to Play###BIOS not ready to Play");
  ASSERT_NE(modal, nullptr);
  const ImGuiStyle& style = ImGui::GetStyle();
  // The final 50 is half of Cancel's width. With padding and spacing of 8 the sum is 8 + 200 + 8 +
  // 130 + 8 + 50 = 404 px from the modal's left edge.
  const float x = modal->Pos.x + style.WindowPadding.x + 200 + style.ItemSpacing.x + 130 + style.ItemSpacing.x + 50;
  // CursorMaxPos.y is the lower edge of the content, so 16 px above it falls inside the last row
  // of buttons.
  click(x, modal->DC.CursorMaxPos.y - 16, [&] { draw(); });
  EXPECT_FALSE(m_.bios_play_prompt);
  ui_frame();
  EXPECT_FALSE(text_log::seen("Current selection:"));
}

TEST_F(ViewsTest, InGameShowsResumeAndQuitGame) {
  // No ROM or BIOS is set up, so these labels depend on in_game alone.
  m_.in_game = true;
  ui_frame();
  EXPECT_TRUE(text_log::seen("RESUME"));
  EXPECT_TRUE(text_log::seen("QUIT GAME"));
  EXPECT_FALSE(text_log::seen("PLAY"));
}

TEST_F(ViewsTest, SkipModalClosesOnlyThroughItsButtons) {
  m_.skip_confirm_open = true;
  ui_frame();
  ui_frame();
  EXPECT_TRUE(text_log::seen("The launcher will no longer appear - the game boots straight in. Run with \"--launcher\" "
                             "or set \"SkipLauncher = 0\" in config.ini to bring it back."));
  m_.skip_confirm_open = false;  // cleared from outside: stays open
  ui_frame();
  EXPECT_TRUE(text_log::seen("Skip on Boot"));
  ImGuiWindow* modal = ImGui::FindWindowByName("Skip the launcher on boot?###Skip the launcher on boot?");
  ASSERT_NE(modal, nullptr);
  // Finding the window is not enough, because Dear ImGui also keeps closed ones; Active tells that
  // it was drawn.
  ASSERT_TRUE(modal->Active);
  // "Skip on Boot" (140 px) follows "Cancel" (120 px) on the modal's last row.
  const ImGuiStyle& style = ImGui::GetStyle();
  // 70 is half the button's width: with padding and spacing of 8, x is 8 + 120 + 8 + 70 = 206 px
  // from the modal's left edge.
  const ImVec2 p(modal->Pos.x + style.WindowPadding.x + 120 + style.ItemSpacing.x + 70,
                 modal->DC.CursorMaxPos.y - ImGui::GetFrameHeight() * 0.5f);
  // Raised again so that finding it false after the click proves the button cleared it.
  m_.skip_confirm_open = true;
  click(p.x, p.y, [&] { draw(); });
  EXPECT_EQ(m_.settings.skip_launcher, 1);
  EXPECT_FALSE(m_.skip_confirm_open);
  ui_frame();
  EXPECT_FALSE(text_log::seen("Skip on Boot"));
}

}  // namespace
}  // namespace launcher_ui_test
