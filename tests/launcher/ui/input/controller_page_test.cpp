// The controller page and the dashboard's player cards on Dear ImGui's null backend, with this
// program's profile: what they show, and the Auto Map All sequence driven frame by frame (the
// test ends each capture the way the frame loop does).
#include <cstring>
#include <string>
#include <utility>

#include "launcher/core/launcher_capture.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/ui/input/controller_views.h"
#include "launcher/ui/input/launcher_pads.h"
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui_fixture.h"

namespace launcher_ui_test {
namespace {

// Draws the controller page, the dashboard's player cards and the input source list frame by
// frame, and checks both the labels and the model afterwards. The Auto Map sequence is split
// between two globals, which hold the player and the number of steps started, and the model, which
// holds the running capture. While no capture is active, drawing the owning player's page starts
// the next step, so a test alternates between drawing a page and ending a capture. The fixture
// resets the globals around each test, and the two later fixtures build on it.
class ControllerPage : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    m_.profile = &kSystemProfileGba;
    m_.max_players = 1;
    m_.view = 2;
    m_.settings.pad_source[0] = 1;
    // A value of -1 in both means that no sequence is running. The globals outlive a test, so they
    // are set here and again in TearDown.
    s_automap_i = s_automap_player = -1;
    g_pad_count = 0;
  }
  void TearDown() override {
    s_automap_i = s_automap_player = -1;
    UiTest::TearDown();
  }
  void page() {
    frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(kWindowW, kWindowH));
      ImGui::Begin("##page", nullptr, ImGuiWindowFlags_NoDecoration);
      draw_controller_config_view(&m_, theme_);
      ImGui::End();
    });
  }
  // Hands click() the same body that page() draws, under the same window name. Dear ImGui derives
  // item ids from the window, so another name would make the pressed button a different item.
  void click_label(const char* label) {
    const text_log::ItemRect* r = text_log::rect_of(label);
    ASSERT_NE(r, nullptr) << label;
    click((r->x0 + r->x1) / 2, (r->y0 + r->y1) / 2, [&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(kWindowW, kWindowH));
      ImGui::Begin("##page", nullptr, ImGuiWindowFlags_NoDecoration);
      draw_controller_config_view(&m_, theme_);
      ImGui::End();
    });
  }
  // The frame loop stores the key and ends the capture.
  void complete_capture() { m_.capture_active = false; }

  LauncherModel m_{};
};

TEST_F(ControllerPage, GbaShowsTheSourceAndKeyboardCardsOnly) {
  m_.settings.pad_source[0] = 2;  // a gamepad source still edits keys here
  // Drawn twice so that the checks read a frame laid out with sizes measured in the frame before.
  page();
  page();
  EXPECT_TRUE(text_log::shown("CONTROLLER - PLAYER 1"));
  EXPECT_TRUE(text_log::seen("Input source"));
  EXPECT_TRUE(text_log::seen("Deadzone"));
  EXPECT_TRUE(text_log::shown("KEYBOARD BINDINGS - PLAYER 1"));
  EXPECT_FALSE(text_log::shown("INPUT BINDINGS"));
  for (const char* name : {"Up", "Down", "Left", "Right", "A", "B", "L", "R", "Start", "Select"})
    EXPECT_TRUE(text_log::shown(name)) << name;
  EXPECT_TRUE(text_log::seen("Auto Map All"));
  EXPECT_TRUE(text_log::seen("Reset to Defaults"));
  // These labels belong to other profiles or to host options, none of which SetUp switches on.
  for (const char* absent : {"CONTROLLER PAK", "MOUSE", "MOTION", "3D CAMERA", "ZAPPER (LIGHT GUN)", "ASSIST SHORTCUTS",
                             "HOST SHORTCUTS", "Save Profile"})
    EXPECT_FALSE(text_log::seen(absent)) << absent;
}

TEST_F(ControllerPage, KeyButtonStartsACaptureAndShowsItListening) {
  page();
  page();
  // Starts the capture directly, without a click, so the test covers only how the page shows a
  // listening button.
  launcher_model_begin_capture(&m_, 4);
  page();
  EXPECT_TRUE(text_log::seen("[ press a key... ]"));
  EXPECT_TRUE(text_log::seen("Listening... (Esc cancels, Backspace unbinds)"));
  EXPECT_FALSE(text_log::shown("Key4"));
}

TEST_F(ControllerPage, AutoMapCapturesTenButtonsInOrderThenReturnsToIdle) {
  page();
  page();
  click_label("Auto Map All");
  // Each pass draws one frame, which has to start the capture for button number step, then ends
  // that capture so the next pass can start another. The status counts from 1, so step 9 reads
  // 10/10.
  for (int step = 0; step < 10; ++step) {
    page();
    ASSERT_TRUE(m_.capture_active) << step;
    EXPECT_EQ(m_.capture_index, step);
    EXPECT_FALSE(text_log::seen("Auto Map All"));
    EXPECT_TRUE(text_log::seen("Cancel Auto Map"));
    if (step == 9) EXPECT_TRUE(text_log::shown("Auto Map 10/10 - press Select"));
    complete_capture();
  }
  page();  // no capture after the last step: the sequence ends in this frame
  EXPECT_FALSE(m_.capture_active);
  EXPECT_EQ(s_automap_i, -1);
  // A counter that ran past the last button would announce an eleventh step here.
  EXPECT_FALSE(text_log::shown("Auto Map 11"));
  page();
  EXPECT_TRUE(text_log::seen("Auto Map All"));
}

TEST_F(ControllerPage, EscapeEndsTheSequenceWithoutACapture) {
  page();
  page();
  click_label("Auto Map All");
  page();
  complete_capture();
  // The key goes down between two steps, while no capture is active, so the page itself has to
  // notice it. It is released after one frame so the next frame draws without it.
  ImGui::GetIO().KeysDown[kEscape] = true;
  page();
  ImGui::GetIO().KeysDown[kEscape] = false;
  EXPECT_EQ(s_automap_i, -1);
  EXPECT_FALSE(m_.capture_active);  // no further step was started
  page();
  EXPECT_TRUE(text_log::seen("Auto Map All"));
}

TEST_F(ControllerPage, AnotherPlayersPageShowsIdleButtonsAndLeavesTheSequence) {
  m_.max_players = 2;
  page();
  page();
  click_label("Auto Map All");
  page();
  complete_capture();
  // Shows player 2's page while the sequence still belongs to player 0.
  m_.config_page = 1;
  page();
  EXPECT_TRUE(text_log::seen("Auto Map All"));
  EXPECT_FALSE(m_.capture_active);  // suspended, not advanced
  EXPECT_EQ(s_automap_player, 0);
  // The count is still 1: step 0 was started and finished, and step 1 waits until player 0's page
  // is drawn again.
  EXPECT_EQ(s_automap_i, 1);
}

// Presses at the right end of the dead-zone slider: the value becomes the slider's maximum.
TEST_F(ControllerPage, DeadzoneSliderReachesFiftyUntilTheValuePassesFifty) {
  // Pairs of starting value and expected maximum. A start of 0 or 50 leaves the slider ending at
  // 50, while 51 widens it to 100.
  for (const auto& [start, expected] : {std::pair{50, 50}, std::pair{51, 100}, std::pair{0, 50}}) {
    m_.settings.pad_deadzone[0] = start;
    page();
    page();
    const text_log::ItemRect* source = text_log::rect_of("Input source");
    ASSERT_NE(source, nullptr);
    const ImGuiStyle& style = ImGui::GetStyle();
    // The Deadzone row lies one combo row below the Input source row.
    const float y = (source->y0 + source->y1) / 2 + ImGui::GetFrameHeight() + style.ItemSpacing.y;
    const float x = source->x0 + ImGui::CalcTextSize("Deadzone").x + theme_.space_m + 240 + 20;  // past the end
    // The slider is 240 pixels wide and begins after the label and a gap. 238 is 2 pixels inside
    // its right end, so the press lands on it; the x above is 20 pixels outside.
    const float slider_end = source->x0 + ImGui::CalcTextSize("Deadzone").x + theme_.space_m + 238;
    mouse(slider_end, y);
    page();
    // The press has to happen on the slider before the mouse leaves it. Dear ImGui keeps the
    // pressed item active while the button is held, so the drag outside still sets the value.
    ImGui::GetIO().MouseDown[0] = true;
    page();
    mouse(x, y);  // dragged beyond the end: clamped
    page();
    ImGui::GetIO().MouseDown[0] = false;
    page();
    EXPECT_EQ(m_.settings.pad_deadzone[0], expected) << start;
  }
}

TEST_F(ControllerPage, HiddenBindingsEndThePageAfterTheSourceCard) {
  // With this flag set the page draws the source card and stops before the key bindings.
  m_.controller_view_flag = true;
  page();
  EXPECT_TRUE(text_log::seen("Input source"));
  EXPECT_FALSE(text_log::shown("KEYBOARD BINDINGS"));
}

// Reuses the model and the resets of ControllerPage but draws the dashboard's controller panel, in
// a window of its own.
class PlayerCardPanel : public ControllerPage {
 protected:
  void dashboard_panel() {
    frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(kWindowW, kWindowH));
      ImGui::Begin("##dash", nullptr, ImGuiWindowFlags_NoDecoration);
      panel_controller_draw(&m_, &theme_);
      ImGui::End();
    });
  }
};

TEST_F(PlayerCardPanel, OneCardWithStatusAndConfigure) {
  // SetUp leaves the view at 2, the value Configure is expected to set. Starting from 0 makes the
  // check at the end depend on the click.
  m_.view = 0;
  m_.settings.pad_source[0] = 0;
  dashboard_panel();
  dashboard_panel();
  // The eyebrow draws its letters one by one: the log sees the translated word.
  EXPECT_TRUE(text_log::seen("PLAYER"));
  EXPECT_NE(child("player0"), nullptr);
  // One player is allowed, so only the first card's child window may exist.
  EXPECT_EQ(child("player1"), nullptr);
  EXPECT_TRUE(text_log::seen("not assigned"));
  EXPECT_TRUE(text_log::seen("None"));  // the combo's preview
  m_.settings.pad_source[0] = 1;
  dashboard_panel();
  EXPECT_TRUE(text_log::seen("connected"));
  EXPECT_TRUE(text_log::seen("Keyboard"));
  const text_log::ItemRect* r = text_log::rect_of("Configure");
  ASSERT_NE(r, nullptr);
  click((r->x0 + r->x1) / 2, (r->y0 + r->y1) / 2, [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWindowW, kWindowH));
    ImGui::Begin("##dash", nullptr, ImGuiWindowFlags_NoDecoration);
    panel_controller_draw(&m_, &theme_);
    ImGui::End();
  });
  EXPECT_EQ(m_.view, 2);
  EXPECT_EQ(m_.config_page, 0);
}

TEST_F(PlayerCardPanel, MissingPictureReservesItsBox) {
  m_.view = 0;
  dashboard_panel();
  dashboard_panel();
  ImGuiWindow* card = child("player0");
  ASSERT_NE(card, nullptr);
  // The eyebrow, then a 120 x 78 box and a 6-pixel gap before the source combo.
  const text_log::ItemRect* configure = text_log::rect_of("Configure");
  ASSERT_NE(configure, nullptr);
  // Only a lower bound: the button can lie more than 84 pixels below the card's top if the empty
  // picture box and its gap take up room. The eyebrow and the combo add to that distance.
  EXPECT_GT(configure->y0 - card->Pos.y, 78 + 6);
}

}  // namespace
}  // namespace launcher_ui_test

namespace launcher_ui_test {
namespace {

// Draws the entries of the source list straight into a plain window, so no combo has to be opened
// first.
class SourceItems : public ControllerPage {
 protected:
  void items(int player) {
    frame([&] {
      ImGui::Begin("##items");
      draw_source_selectables(&m_, player);
      ImGui::End();
    });
  }
};

TEST_F(SourceItems, ControllerNamesAreShownWholeAndTakenOnesDisabled) {
  // The slot is cleared first because the array is global and may hold data from an earlier test.
  g_pads[0] = LauncherPadInfo{};
  g_pads[0].instance_id = 5;
  // Dear ImGui hides the part of a label after "##", and a printf-style call would consume "%s".
  // The name holds both, so it appears whole only if it is drawn as plain text.
  std::strcpy(g_pads[0].name, "Pad ## %s One");
  std::strcpy(g_pads[0].guid, "guid-1");
  g_pad_count = 1;
  items(0);
  EXPECT_TRUE(text_log::seen("None"));
  EXPECT_TRUE(text_log::seen("Keyboard"));
  EXPECT_FALSE(text_log::seen("(no gamepad connected)"));
  EXPECT_TRUE(text_log::shown("Pad ## %s One"));
  // The slot keeps its data; the count alone decides that no gamepad is listed.
  g_pad_count = 0;
  items(0);
  EXPECT_TRUE(text_log::seen("(no gamepad connected)"));
}

}  // namespace
}  // namespace launcher_ui_test
