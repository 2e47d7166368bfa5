// Shared widgets and the compatibility layer on Dear ImGui's null backend.
#include <string>

#include "launcher/core/launcher_i18n.h"
#include "launcher/ui/launcher_widgets.h"
#include "ui_fixture.h"

namespace launcher_ui_test {
namespace {

using ElideLeft = UiTest;

// Tries the shared widgets in small throwaway windows and reads back strings, item rectangles and
// key states. The eliding tests go through elide, which turns a function writing to a C buffer
// into one returning a string, and valid_utf8 then judges where the text was cut. Measuring and
// drawing happen inside frame callbacks, where Dear ImGui has a current font and window. Card
// heights, clicks and held-back key releases carry over from one frame to the next, so those tests
// depend on the number and order of their frames.
bool valid_utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xC3 means 2 and 0xE2 means 3. A continuation byte such as
    // 0xA9 matches no pattern and gives 0, so text that begins in the middle of a character is
    // rejected.
    const size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // Checking the length against the end first keeps the loop below from reading past the string.
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

std::string elide(const std::string& text, float width, size_t out_size = 512) {
  std::string out(out_size, '\0');
  elide_left(text.c_str(), width, out.data(), out_size);
  // Going through c_str() ends the result at the first NUL. Returning out itself would keep all
  // out_size bytes and spoil every size comparison.
  return out.c_str();
}

TEST_F(ElideLeft, FitsEllipsisAloneAndTails) {
  frame([&] {
    const std::string path = "/home/player/games/velocaria/rom.gba";
    const float full = ImGui::CalcTextSize(path.c_str()).x;
    // A width exactly equal to the text's still counts as fitting, so no ellipsis appears.
    EXPECT_EQ(elide(path, full), path);
    EXPECT_EQ(elide("", 0.0f), "");
    // Not even "…" plus the last character fits.
    EXPECT_EQ(elide(path, 1.0f), "\xE2\x80\xA6");
    // A narrower box keeps the longest tail that fits.
    const std::string tail = elide(path, full * 0.5f);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    ASSERT_EQ(tail.rfind("\xE2\x80\xA6", 0), 0u);
    // The ellipsis takes 3 bytes, so a result of 20 bytes must match the last 17 bytes of the
    // path.
    EXPECT_EQ(path.substr(path.size() - (tail.size() - 3)), tail.substr(3));
    EXPECT_LE(ImGui::CalcTextSize(tail.c_str()).x, full * 0.5f);
    // The path is ASCII, so one more byte is one more character; if that is too wide, the tail was
    // the longest possible.
    const std::string one_more = "\xE2\x80\xA6" + path.substr(path.size() - (tail.size() - 3) - 1);
    EXPECT_GT(ImGui::CalcTextSize(one_more.c_str()).x, full * 0.5f);
  });
}

TEST_F(ElideLeft, StartsAndEndsOnCharacterBoundaries) {
  frame([&] {
    std::string text;
    // Every character takes two bytes, 160 bytes in all, so a cut at an arbitrary byte could split
    // one.
    for (int i = 0; i < 40; ++i) text += "\xC3\xA9\xC3\xBC";  // éü
    const float full = ImGui::CalcTextSize(text.c_str()).x;
    for (float f : {0.2f, 0.33f, 0.5f, 0.77f}) {
      const std::string out = elide(text, full * f);
      EXPECT_TRUE(valid_utf8(out)) << f;
    }
    // A small output buffer truncates on a boundary: "…" is 3 bytes, then one 2-byte character.
    const std::string small = elide(text, full * 0.5f, 7);
    EXPECT_TRUE(valid_utf8(small));
    // One of the 7 bytes is the terminating NUL. Of the other 6 the ellipsis uses 3, and a second
    // 2-byte character no longer fits: 3 + 2 = 5.
    EXPECT_EQ(small.size(), 5u);
    // Here the text fits the width and gets no ellipsis; 5 usable bytes hold two whole characters,
    // 4 bytes.
    EXPECT_EQ(elide(text, full, 6).size(), 4u);
  });
}

TEST_F(ElideLeft, WideBoxShowsTheEndOfALongText) {
  frame([&] {
    // Longer than any fixed scratch buffer: the shown tail must still be the text's end.
    std::string text = "/start";
    // Numbers 0 to 9 add 8 bytes each and 10 to 59 add 9, so with both ends the text is 6 + 530 +
    // 12 = 548 bytes.
    for (int i = 0; i < 60; ++i) text += "/folder" + std::to_string(i);
    text += "/THE_END.gba";
    const float full = ImGui::CalcTextSize(text.c_str()).x;
    // One pixel short of the full width forces eliding while nearly everything stays. The default
    // 512-byte buffer would be too small for this result.
    const std::string out = elide(text, full - 1.0f, 1024);
    ASSERT_GT(out.size(), 320u);
    EXPECT_EQ(out.substr(out.size() - 12), "/THE_END.gba");
    EXPECT_EQ(text.substr(text.size() - (out.size() - 3)), out.substr(3));
  });
}

using NeonCta = UiTest;

TEST_F(NeonCta, PressedWhenEnabledNeverWhenDisabledTooltipStillShows) {
  ImVec2 pos;
  int presses = 0;
  bool enabled = true;
  const auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 200));
    ImGui::Begin("cta");
    // Stored while drawing, so a frame has to run before the first click can use it.
    pos = ImGui::GetCursorScreenPos();
    if (neon_cta("##play", "PLAY", ImVec2(210, 46), enabled, true)) ++presses;
    // Must directly follow the button, as it refers to the last item submitted.
    if (!enabled) vui::tooltip_for_last_item("why not");
    ImGui::End();
  };
  frame(draw);
  click(pos.x + 100, pos.y + 20, draw);
  EXPECT_EQ(presses, 1);
  enabled = false;
  // Same spot as before; the count staying at 1 shows that the disabled button ignored the click.
  click(pos.x + 100, pos.y + 20, draw);
  EXPECT_EQ(presses, 1);
  frame(draw);
  // The name Dear ImGui itself gives to its first tooltip window.
  ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
  ASSERT_NE(tooltip, nullptr);
  EXPECT_TRUE(tooltip->Active || tooltip->WasActive);
}

TEST_F(UiTest, ImageFitReservesTheBoxForAnAbsentTexture) {
  frame([&] {
    ImGui::Begin("img");
    // Texture 0 counts as absent: nothing can be scaled, and the whole 120 by 40 box is kept so
    // the layout does not shift.
    image_fit(LauncherTexture{0, 64, 64}, 120, 40);
    EXPECT_EQ(ImGui::GetItemRectSize().x, 120);
    EXPECT_EQ(ImGui::GetItemRectSize().y, 40);
    image_fit(LauncherTexture{7, 200, 100}, 100, 100);  // scale 0.5 by width
    // The smaller of 100/200 and 100/100 wins, and the item takes the scaled size, not the full
    // box.
    EXPECT_EQ(ImGui::GetItemRectSize().x, 100);
    EXPECT_EQ(ImGui::GetItemRectSize().y, 50);
    ImGui::End();
  });
}

TEST_F(UiTest, ContextReadsAndWritesNoSettingsFile) {
  // With a null name Dear ImGui neither loads nor saves window state, so no run affects the next.
  EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
  EXPECT_TRUE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard);
}

TEST_F(UiTest, KeyPressedAndReleasedWithinOneFrameIsStillSeen) {
  ImGuiIO& io = ImGui::GetIO();
  // Both events arrive before the frame: the release is held back.
  EXPECT_FALSE(vui::defer_key_release(kBackspace, true));
  io.KeysDown[kBackspace] = true;
  // True tells the caller to leave KeysDown set for now; clearing it here would hide the press
  // from the coming frame.
  EXPECT_TRUE(vui::defer_key_release(kBackspace, false));
  bool pressed = false;
  frame([&] { pressed = ImGui::IsKeyPressed(kBackspace, false); });
  EXPECT_TRUE(pressed);
  // Nothing in this test clears the key, so finding it up shows that the held-back release was
  // applied by this frame.
  frame([&] { pressed = ImGui::IsKeyDown(kBackspace); });
  EXPECT_FALSE(pressed);
  // A release in a later frame than the press passes straight through.
  EXPECT_FALSE(vui::defer_key_release(kBackspace, true));
  // This empty frame separates press from release, and the same call now returns false.
  frame([] {});
  EXPECT_FALSE(vui::defer_key_release(kBackspace, false));
}

TEST_F(UiTest, CardTakesThePreviousFramesContentHeight) {
  float height = 0;
  int rows = 3;
  const auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(600, 800));
    ImGui::Begin("cards");
    vui::begin_card("card", 300);
    for (int i = 0; i < rows; ++i) ImGui::Text("row %d", i);
    vui::end_card();
    height = ImGui::GetItemRectSize().y;
    ImGui::End();
  };
  frame(draw);
  // The first frame measures the content and the second draws the card at that height; a change of
  // rows needs the same two frames.
  frame(draw);
  const float three = height;
  rows = 6;
  frame(draw);
  frame(draw);
  // Subtracting the two heights cancels the card's padding and leaves three text lines, within
  // half a pixel for rounding.
  EXPECT_NEAR(height - three, 3 * ImGui::GetTextLineHeightWithSpacing(), 0.5f);
}

TEST_F(UiTest, NavCursorAlwaysVisibleAfterEveryNewFrame) {
  vui::set_nav_cursor_always_visible(true);
  // Set before the frame starts, so the callback can see that starting a frame clears it again.
  GImGui->NavDisableHighlight = true;
  frame([] { EXPECT_FALSE(GImGui->NavDisableHighlight); });
}

// The test log keeps what a frame showed: labels, the values drawn beside them, and where the
// item of each label lies, so screen tests can read and click without knowing the layout.
TEST_F(UiTest, TextLogRecordsValuesAndTheRectangleOfEachLabelledItem) {
  const auto draw = [] {
    ImGui::SetNextWindowPos(ImVec2(10, 20));
    ImGui::Begin("log_probe", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::TextUnformatted(launcher_i18n_text("File"));
    ImGui::SameLine();
    ImGui::TextUnformatted("demo.gba");
    ImGui::Button(launcher_i18n_text("Browse For ROM"), ImVec2(200, 30));
    ImGui::Button(launcher_i18n_text("Clear"));
    ImGui::End();
  };
  frame(draw);
  frame(draw);
  EXPECT_TRUE(text_log::seen("File"));
  // seen knows only labels that went through launcher_i18n_text; shown also finds plain values
  // such as this one.
  EXPECT_FALSE(text_log::seen("demo.gba"));
  EXPECT_TRUE(text_log::shown("demo.gba"));
  EXPECT_TRUE(text_log::shown("Browse For ROM"));
  const text_log::ItemRect* button = text_log::rect_of("Browse For ROM");
  ASSERT_NE(button, nullptr);
  EXPECT_FLOAT_EQ(button->x1 - button->x0, 200.0f);
  EXPECT_FLOAT_EQ(button->y1 - button->y0, 30.0f);
  EXPECT_GE(button->x0, 10.0f);
  const text_log::ItemRect* file = text_log::rect_of("File");
  ASSERT_NE(file, nullptr);
  EXPECT_LT(file->y0, button->y0);
}

}  // namespace
}  // namespace launcher_ui_test
