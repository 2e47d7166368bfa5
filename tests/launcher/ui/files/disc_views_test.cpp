// Views a disc profile switches on (off in this program's profile): the verdict block with its
// checklist, and the memory-card slots of the "save" panel, on Dear ImGui's null backend.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "launcher/core/launcher_profiles.h"
#include "launcher/ui/files/launcher_files_views.h"
#include "launcher/ui/launcher_panels.h"
#include "picker_slate.h"
#include "runner/support/stand_in_zenity.h"
#include "support/temp_dir.h"
#include "ui_fixture.h"

namespace launcher_ui_test {
namespace {

namespace fs = std::filesystem;
using gbavantro::testing::StandInZenity;
using gbavantro::testing::TempDir;

// 131072 bytes, the size of a PlayStation memory card image: 16 blocks of 8 KiB, one of them for
// the directory, which leaves the 15 that the panel counts.
constexpr std::uintmax_t kCardBytes = 128 * 1024;

// Each test edits m_, draws it inside frame(), and then reads the text log or the window's
// vertices. Both describe the latest frame, so a changed model shows only after another frame()
// call.
class DiscViewsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    m_.profile = &kSystemProfilePsx;
    m_.media_noun = "Disc";
    m_.disc_selected = -1;
  }
  // A fixed place and size make the layout depend on the model and the width alone. The name is
  // also the key by which painted() finds the window, so the two must agree.
  void draw_in(const char* name, float width, const std::function<void()>& body) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, 700));
    ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoDecoration);
    body();
    ImGui::End();
  }
  void draw_verdict() {
    draw_in("verdict", 420, [&] { draw_verdict_block(&m_, theme_, ImGui::GetContentRegionAvail().x); });
  }
  // Whether any vertex of the window's draw list has this colour.
  static bool painted(const char* window, const ImVec4& colour) {
    // The window must have been drawn before, since the lookup gives null for an unknown name. Its
    // draw list keeps the last frame's vertices until the window begins again.
    ImGuiWindow* w = ImGui::FindWindowByName(window);
    // Packed 32-bit values are compared exactly, so a colour drawn with another alpha does not
    // count as a match.
    const ImU32 c = ImGui::ColorConvertFloat4ToU32(colour);
    for (const ImDrawVert& v : w->DrawList->VtxBuffer)
      if (v.col == c) return true;
    return false;
  }
  // Makes the model look like a chosen and identified disc with the given verdict. The track
  // counts, the message and online play are left as they are, so a test sets those itself.
  void disc(int verdict) {
    m_.rom_chosen = true;
    m_.disc_status = verdict;
    m_.disc_identified = true;
    std::snprintf(m_.disc_serial, sizeof m_.disc_serial, "SCUS-00001");
    std::snprintf(m_.disc_region, sizeof m_.disc_region, "NTSC-U");
    m_.disc_info_c = 2;  // .sbi present
  }

  PickerSlate pickers_;
  LauncherModel m_{};
};

TEST_F(DiscViewsTest, VerdictTextsAndColours) {
  const ImVec4 red(0.945f, 0.322f, 0.322f, 1.0f);
  struct Case {
    int verdict;
    const char* text;
    ImVec4 colour;
  };
  // Verdicts 0 and 2 share the warning colour, so only the text tells them apart.
  const Case cases[] = {{0, "Disc not recognized", theme_.warn},
                        {1, "Disc verified", theme_.good},
                        {2, "Disc verified (warnings)", theme_.warn},
                        {3, "Disc verification failed", red}};
  for (const Case& c : cases) {
    disc(c.verdict);
    frame([&] { draw_verdict(); });
    EXPECT_TRUE(text_log::seen(c.text)) << c.verdict;
    EXPECT_TRUE(painted("verdict", c.colour)) << c.verdict;
    EXPECT_TRUE(text_log::shown("Serial | SCUS-00001")) << c.verdict;
    EXPECT_TRUE(text_log::shown("ISO header | OK")) << c.verdict;
    EXPECT_TRUE(text_log::shown("SBI File | OK")) << c.verdict;
  }
}

TEST_F(DiscViewsTest, NoDiscShowsDashesWithoutMarks) {
  // disc() is not called here, so the model still has no chosen disc and no serial or region.
  frame([&] { draw_verdict(); });
  EXPECT_TRUE(text_log::seen("No disc selected"));
  for (const char* row : {"Serial | \xE2\x80\x94 |", "Region | \xE2\x80\x94 |", "ISO header | \xE2\x80\x94 |",
                          "SBI File | \xE2\x80\x94 |"})
    EXPECT_TRUE(text_log::shown(row)) << row;
  // With both colours absent, neither the headline nor a row can have drawn a tick or a cross in
  // them.
  EXPECT_FALSE(painted("verdict", theme_.good));
  EXPECT_FALSE(painted("verdict", theme_.warn));
  EXPECT_FALSE(text_log::seen("Tracks"));
  EXPECT_FALSE(text_log::seen("Disc Selection"));
}

TEST_F(DiscViewsTest, UnknownSbiStateIsNotApplicableWithACross) {
  // Verdict 1 paints its headline in the good colour, which leaves a row's cross as the one source
  // of the warning colour. States 5 and 0 both read "N/A", so the cross is what separates them.
  disc(1);
  m_.disc_info_c = 5;
  frame([&] { draw_verdict(); });
  EXPECT_TRUE(text_log::shown("SBI File | N/A"));
  EXPECT_TRUE(painted("verdict", theme_.warn)) << "the only cross";
  m_.disc_info_c = 0;
  frame([&] { draw_verdict(); });
  EXPECT_TRUE(text_log::shown("SBI File | N/A"));
  EXPECT_FALSE(painted("verdict", theme_.warn)) << "not applicable: no mark";
}

TEST_F(DiscViewsTest, TracksRowOnlyWithOnlinePlay) {
  disc(1);
  m_.netplay_enabled = true;
  frame([&] { draw_verdict(); });
  EXPECT_FALSE(text_log::seen("Tracks")) << "no count and no note";
  std::snprintf(m_.disc_message, sizeof m_.disc_message, "Data track 2 is missing.");
  frame([&] { draw_verdict(); });
  EXPECT_TRUE(text_log::shown("Tracks | \xE2\x80\x94"));
  EXPECT_TRUE(text_log::shown("Data track 2 is missing."));
  // The message from the step before is still in the model: once there is a count, the count takes
  // the place of the dash and the note is no longer drawn.
  m_.disc_info_a = 3;
  m_.disc_info_b = 1;
  frame([&] { draw_verdict(); });
  EXPECT_TRUE(text_log::shown("Tracks | 3"));
  EXPECT_FALSE(text_log::shown("Data track 2 is missing."));
}

TEST_F(DiscViewsTest, MemoryCardCountsBlocksAndNamesTheCard) {
  m_.memcard_inspected[0] = true;
  // Each set bit is one used block. Bits 0, 1 and 14 give "3 / 15", and bit 14 is the last of the
  // fifteen, so a count that stopped early would show 2.
  m_.memcard_block_mask[0] = (1u << 0) | (1u << 1) | (1u << 14);
  m_.settings.memcard_enabled[0] = 1;
  std::snprintf(m_.settings.memcard_path[0], sizeof m_.settings.memcard_path[0], "/cards/slot one.mcd");
  frame([&] { draw_in("cards", 700, [&] { panel_save_draw(&m_, &theme_); }); });
  EXPECT_TRUE(text_log::shown("slot one.mcd"));
  EXPECT_TRUE(text_log::shown("3 / 15"));
  EXPECT_TRUE(text_log::shown("Memory Card 2")) << "an empty path names the slot";
}

TEST_F(DiscViewsTest, NarrowZoneStacksTheCardsWideZoneSetsThemSideBySide) {
  // Two cards of 300 and the gap need 600 + space_s: a zone of 500 cannot hold them side by side,
  // one of 700 can.
  for (const float zone : {500.0f, 700.0f}) {
    // A card takes its content's height from the frame before: three frames for two levels.
    for (int i = 0; i < 3; ++i) frame([&] {
      draw_in("cards", 700, [&] {
        // The outer window stays 700 wide in both rounds and only this child changes, so the
        // arrangement must follow the width available to the panel, not the window's.
        ImGui::BeginChild("zone", ImVec2(zone, 600), false);
        panel_save_draw(&m_, &theme_);
        ImGui::EndChild();
      });
    });
    const ImGuiWindow* a = child("mcc0");
    const ImGuiWindow* b = child("mcc1");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->Size.x, 300) << zone;
    EXPECT_EQ(b->Size.x, 300) << zone;
    // The exact comparison works because zone is a copy of the same literal.
    if (zone == 500.0f) {
      EXPECT_EQ(a->Pos.x, b->Pos.x);
      EXPECT_GT(b->Pos.y, a->Pos.y + 100);
    } else {
      EXPECT_EQ(a->Pos.y, b->Pos.y);
      EXPECT_EQ(b->Pos.x, a->Pos.x + 300 + theme_.space_s);
    }
  }
}

TEST_F(DiscViewsTest, NewWritesABlankCardAndSelectsIt) {
  TempDir dir;
  StandInZenity zenity(dir.path());
  const std::string card = (dir.path() / "new card.mcd").string();
  // The answer has to be queued before the click, because the dialog runs and returns during it.
  zenity.answer({card});
  const auto draw = [&] { draw_in("cards", 700, [&] { panel_save_draw(&m_, &theme_); }); };
  frame(draw);
  // The second frame lets the cards take their content's height before the button's place is read.
  frame(draw);
  const text_log::ItemRect* fresh = text_log::rect_of("New");
  ASSERT_NE(fresh, nullptr);
  // The coordinates are computed before click() draws its frames, so the rectangle is read while
  // its frame's record still stands.
  click((fresh->x0 + fresh->x1) / 2, (fresh->y0 + fresh->y1) / 2, draw);
  EXPECT_NE(zenity.arguments_log().find("--save\n"), std::string::npos) << zenity.arguments_log();
  EXPECT_NE(zenity.arguments_log().find("--title=Create new memory card\n"), std::string::npos);
  // The first slot changes, so the "New" that was found and clicked is that slot's button.
  EXPECT_EQ(std::string(m_.settings.memcard_path[0]), card);
  ASSERT_TRUE(fs::exists(card));
  EXPECT_EQ(fs::file_size(card), kCardBytes);
  frame(draw);
  EXPECT_TRUE(text_log::shown("new card.mcd"));
}

}  // namespace
}  // namespace launcher_ui_test
