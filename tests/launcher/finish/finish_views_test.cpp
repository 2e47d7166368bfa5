// Whole launcher frames on Dear ImGui's null backend: the divider under the header, the order of
// the modals, this program's BIOS gate on the dashboard and the system panel's BIOS messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui/picks/launcher_builtin_picker.h"
#include "finish_fixture.h"

namespace launcher_ui_test {
namespace {

class FinishViewsTest : public LauncherStyleTest {
 protected:
  void SetUp() override {
    LauncherStyleTest::SetUp();
    with_game_chosen(&m_);
  }
  void TearDown() override {
    if (g_picker.open) builtin_picker_finish(nullptr);
    UiTest::TearDown();
  }
  void ui_frame() {
    frame([&] { draw_ui(&m_, theme_, 1100); });
  }
  // A chosen BIOS that the verifier refused to confirm.
  void bad_bios() {
    std::strcpy(m_.settings.bios_path, "/bios/zeros.bin");
    std::strcpy(m_.bios_message, "BIOS SHA-1 mismatch: got 8972 expected 695b");
    m_.bios_verified = false;
  }
  // Position of the first frame text equal to `text`, or -1.
  static long text_index(const char* text) {
    const std::vector<std::string>& texts = text_log::frame_texts();
    const auto at = std::find(texts.begin(), texts.end(), text);
    return at == texts.end() ? -1 : at - texts.begin();
  }
  // The box around every vertex of `window`'s draw list in colour `col` above `below_y`; empty
  // when none.
  static ImRect box_of_colour(const ImGuiWindow* window, ImU32 col, float below_y = FLT_MAX) {
    ImRect box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const ImDrawVert& v : window->DrawList->VtxBuffer)
      if (v.col == col && v.pos.y < below_y) box.Add(v.pos);
    return box;
  }
  ImU32 accent_text(float alpha) const {
    ImVec4 c = theme_.accent_text;
    c.w *= alpha;
    return ImGui::ColorConvertFloat4ToU32(c);
  }

  LauncherModel m_{};
};

TEST_F(FinishViewsTest, DividerLiesEightPixelsUnderTheHeaderAndTwelveAboveTheBody) {
  ui_frame();
  ui_frame();
  ImGuiWindow* launcher = ImGui::FindWindowByName("##launcher");
  ASSERT_NE(launcher, nullptr);
  const text_log::ItemRect* subtitle = text_log::rect_of("GAME BOY ADVANCE");
  const text_log::ItemRect* settings = text_log::rect_of("Settings");
  ASSERT_NE(subtitle, nullptr);
  ASSERT_NE(settings, nullptr);
  const float header_bottom = std::max(subtitle->y1, settings->y1);

  // Two pixels across the content width, fading from 0.9 to 0.15 of the accent text's alpha.
  const ImRect left = box_of_colour(launcher, accent_text(0.9f));
  const ImRect right = box_of_colour(launcher, accent_text(0.15f));
  ASSERT_LE(left.Min.x, left.Max.x) << "no divider drawn";
  ASSERT_LE(right.Min.x, right.Max.x);
  EXPECT_FLOAT_EQ(left.Min.y, header_bottom + 8);
  EXPECT_FLOAT_EQ(left.Max.y, header_bottom + 10);
  EXPECT_FLOAT_EQ(left.Min.x, launcher->ContentRegionRect.Min.x);
  EXPECT_FLOAT_EQ(right.Max.x, launcher->ContentRegionRect.Max.x);
  ASSERT_NE(child("body"), nullptr);
  EXPECT_FLOAT_EQ(child("body")->Pos.y, header_bottom + 10 + 12);

  // The glow: three layers over the left half, 2, 4 and 6 pixels larger, the widest the faintest
  // (their anti-aliased edges lie within half a pixel).
  const float middle = (launcher->ContentRegionRect.Min.x + launcher->ContentRegionRect.Max.x) * 0.5f;
  for (int i = 1; i <= 3; ++i) {
    const ImRect glow = box_of_colour(launcher, accent_text((4 - i) * 0.05f / 3), child("body")->Pos.y);
    ASSERT_LE(glow.Min.x, glow.Max.x) << "glow layer " << i;
    EXPECT_NEAR(glow.Min.x, left.Min.x - 2 * i, 0.51f) << i;
    EXPECT_NEAR(glow.Max.x, middle + 2 * i, 0.51f) << i;
    EXPECT_NEAR(glow.Min.y, left.Min.y - 2 * i, 0.51f) << i;
    EXPECT_NEAR(glow.Max.y, left.Max.y + 2 * i, 0.51f) << i;
  }
}

// The built-in browser's modal is the fifth: after the BIOS, PGO and FMV-timing modals, before
// the skip and restore confirmations.
TEST_F(FinishViewsTest, BuiltInBrowserModalIsDrawnFifth) {
  m_.bios_confirm_open = true;
  m_.fmv_confirm_open = true;
  m_.skip_confirm_open = true;
  PickRequest request;
  request.title = "Select ROM";
  request.start_path = "/";
  open_builtin_picker(&m_, std::move(request));
  ui_frame();
  const long bios = text_index("Switch BIOS?");
  const long fmv = text_index("Apply FMV Timing Opt?");
  const long picker = text_index("Built-in browser (no desktop file-picker service required)");
  const long skip = text_index("Skip the launcher on boot?");
  ASSERT_GE(bios, 0);
  ASSERT_GE(picker, 0);
  EXPECT_LT(bios, fmv);
  EXPECT_LT(fmv, picker);
  EXPECT_LT(picker, skip);
}

// A remembered BIOS that does not verify: PLAY is disabled and says why, the dashboard names
// the file, and the disc systems' prompt never opens; the PlayStation profile keeps its prompt.
TEST_F(FinishViewsTest, BadBiosHoldsPlayBackWithItsReasonAndNoPrompt) {
  bad_bios();
  ui_frame();
  EXPECT_EQ(launcher_model_bios_blocks_play(&m_), 0);
  EXPECT_EQ(launcher_model_can_launch(&m_), 0);
  EXPECT_TRUE(text_log::shown("BIOS zeros.bin did not verify: see Settings."));
  const ImVec2 c = play_rect().GetCenter();
  click(c.x, c.y, [&] { draw_ui(&m_, theme_, 1100); });
  ui_frame();
  EXPECT_FALSE(m_.bios_play_prompt);
  EXPECT_EQ(m_.result, 0);
  EXPECT_FALSE(text_log::seen("BIOS not ready to Play"));
  EXPECT_TRUE(text_log::seen("Select a valid BIOS first (or Use OpenBIOS when this build allows it)."));

  m_.settings.bios_path[0] = '\0';
  std::strcpy(m_.bios_message, "Retail Game Boy Advance BIOS required (16 KB).");
  ui_frame();
  EXPECT_TRUE(text_log::shown("No BIOS selected: see Settings."));
  m_.bios_verified = true;
  ui_frame();
  EXPECT_FALSE(text_log::shown("see Settings."));

  m_.profile = &kSystemProfilePsx;
  m_.disc_status = 1;
  bad_bios();
  EXPECT_EQ(launcher_model_bios_blocks_play(&m_), 1);
}

// The system panel's BIOS line in the colour of what it says, naming the refused file.
TEST_F(FinishViewsTest, BiosMessagesTakeTheColourOfWhatTheySay) {
  struct Case {
    bool verified, refused;
    const char* refused_name;
    const char* message;
    const char* shown;
    bool good;
  };
  const Case cases[] = {
      {true, false, "", "Retail Game Boy Advance BIOS verified (16 KB).",
       "Retail Game Boy Advance BIOS verified (16 KB).", true},
      {false, false, "", "BIOS SHA-1 mismatch: got 8972", "BIOS SHA-1 mismatch: got 8972", false},
      {true, true, "zeros.bin", "BIOS SHA-1 mismatch: got 8972", "zeros.bin was not used: BIOS SHA-1 mismatch: got 8972",
       false},
      {true, true, "", "Retail Game Boy Advance BIOS required (16 KB).",
       "Retail Game Boy Advance BIOS required (16 KB).", false},  // Clear refused
  };
  m_.view = 1;
  std::strcpy(m_.settings.bios_path, "/bios/gba_bios.bin");
  const ImU32 good = ImGui::ColorConvertFloat4ToU32(theme_.good);
  const ImU32 warn = ImGui::ColorConvertFloat4ToU32(theme_.warn);
  for (const Case& c : cases) {
    m_.bios_verified = c.verified;
    m_.bios_refused = c.refused;
    std::strcpy(m_.bios_refused_name, c.refused_name);
    std::strcpy(m_.bios_message, c.message);
    for (int i = 0; i < 4; ++i) ui_frame();  // the card takes its height from the frame before
    EXPECT_TRUE(text_log::shown(c.shown)) << c.shown;
    ImGuiWindow* system = child("system");
    ASSERT_NE(system, nullptr);
    const ImRect in_good = box_of_colour(system, good);
    const ImRect in_warn = box_of_colour(system, warn);
    EXPECT_EQ(in_good.Min.x <= in_good.Max.x, c.good) << c.shown;
    EXPECT_EQ(in_warn.Min.x <= in_warn.Max.x, !c.good) << c.shown;
  }
}

}  // namespace
}  // namespace launcher_ui_test
