// The game card and its save row drawn on Dear ImGui's null backend from a model: the
// verification line, region and file, the browse buttons and the note of a failed desktop
// picker, and the save row's Import and Clear through a stand-in zenity.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/ui/files/launcher_files_views.h"
#include "launcher/ui/launcher_textures.h"
#include "launcher/ui/picks/launcher_builtin_picker.h"
#include "picker_slate.h"
#include "runner/support/stand_in_zenity.h"
#include "support/temp_dir.h"
#include "ui_fixture.h"

namespace launcher_ui_test {
namespace {

namespace fs = std::filesystem;
using gbavantro::testing::read_bytes;
using gbavantro::testing::StandInZenity;
using gbavantro::testing::TempDir;

const char* const kExpectedSha1[] = {"0123456789abcdef0123456789abcdef01234567"};

class GamePanelTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    old_cwd_ = fs::current_path();
    fs::current_path(dir_.path());
    fs::create_directories("saves");
    save_ = (dir_.path() / "saves/velocaria_usa.sav").string();
    m_.profile = &kSystemProfileGba;
    m_.media_noun = "ROM";
    m_.region = "USA";
    m_.disc_selected = -1;
    m_.has_save_path = true;
    m_.save_path = save_.c_str();
    m_.sha1_list = kExpectedSha1;
    m_.sha1_count = 1;
    std::snprintf(m_.rom_label, sizeof m_.rom_label, "(none)");
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    UiTest::TearDown();
  }
  // The panel in a window of its own; a labelled dummy after it settles the last button's place.
  void draw_panel(float width = 400, float height = 800) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
    draw_game_panel(&m_, theme_, true);
    ImGui::End();
  }
  void draw_row(float width = 400) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, 200));
    ImGui::Begin("row", nullptr, ImGuiWindowFlags_NoDecoration);
    draw_save_row(&m_, theme_);
    clear_disabled_ = (GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0;
    launcher_i18n_text("end");
    ImGui::Dummy(ImVec2(1, 1));
    ImGui::End();
  }
  void frames(const std::function<void()>& draw, int n = 2) {
    for (int i = 0; i < n; ++i) frame(draw);
  }
  void press(const char* label, const std::function<void()>& draw) {
    frames(draw);
    const text_log::ItemRect* r = text_log::rect_of(label);
    ASSERT_NE(r, nullptr) << label;
    click((r->x0 + r->x1) / 2, (r->y0 + r->y1) / 2, draw);
  }

  PickerSlate pickers_;
  TempDir dir_;
  StandInZenity zenity_{dir_.path()};  // a desktop picker that can run
  fs::path old_cwd_;
  std::string save_;
  LauncherModel m_{};
  bool clear_disabled_ = false;
};

TEST_F(GamePanelTest, VerificationLineRegionAndFile) {
  const auto draw = [&] { draw_panel(); };
  frames(draw);
  EXPECT_TRUE(text_log::shown("No ROM loaded"));
  EXPECT_TRUE(text_log::shown("Region | USA"));
  EXPECT_TRUE(text_log::shown("File | (none)"));
  EXPECT_TRUE(text_log::shown("Browse For ROM"));
  EXPECT_FALSE(text_log::shown("(built-in)")) << "the desktop picker can run";

  m_.rom_chosen = true;
  std::snprintf(m_.rom_label, sizeof m_.rom_label, "demo.gba");
  frames(draw);
  EXPECT_TRUE(text_log::shown("ROM not recognized"));
  m_.rom_checking = true;  // a picked file still being hashed: no verdict yet
  frames(draw);
  EXPECT_TRUE(text_log::shown("Checking ROM\u2026"));
  EXPECT_FALSE(text_log::shown("not recognized"));
  m_.rom_checking = false;
  m_.sha1_ok = true;
  frames(draw);
  EXPECT_TRUE(text_log::shown("ROM verified"));
  EXPECT_TRUE(text_log::shown("File | demo.gba"));
  m_.region = "";
  frames(draw);
  EXPECT_FALSE(text_log::seen("Region"));
}

// Another noun and a profile without patterns: the texts follow the noun, the picker opens
// without a filter.
TEST_F(GamePanelTest, NounAndPatternsComeFromTheProfile) {
  LauncherSystemProfile plain = kSystemProfileGba;
  plain.file_patterns = nullptr;
  plain.file_pattern_count = 0;
  m_.profile = &plain;
  m_.media_noun = "Disc";
  zenity_.answer({""});
  const auto draw = [&] { draw_panel(); };
  press("Browse For", draw);
  EXPECT_TRUE(text_log::shown("No Disc loaded"));
  EXPECT_TRUE(text_log::shown("Browse For Disc"));
  const std::string args = zenity_.arguments_log();
  EXPECT_NE(args.find("--title=Select Disc\n"), std::string::npos) << args;
  EXPECT_EQ(args.find("--file-filter"), std::string::npos) << args;
  EXPECT_FALSE(m_.rom_chosen) << "cancel";
}

TEST_F(GamePanelTest, ArtHeightStaysWithinBounds) {
  // No box art is loaded here: the drawn cartridge's card, filled in panel_alt, is 0.72 x the art
  // height wide.
  const ImU32 fill = ImGui::ColorConvertFloat4ToU32(theme_.panel_alt);
  for (const float window_h : {300.0f, 620.0f, 2000.0f}) {
    frames([&] { draw_panel(400, window_h); });
    ImGuiWindow* game = child("game");
    ASSERT_NE(game, nullptr);
    ImVec2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
    for (const ImDrawVert& v : game->DrawList->VtxBuffer) {
      if (v.col != fill) continue;
      lo = ImVec2(std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y));
      hi = ImVec2(std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y));
    }
    const float h = hi.y - lo.y;
    // The filled shape lies half a pixel inside the rectangle (anti-aliased edge).
    EXPECT_GE(h, 247) << window_h;
    EXPECT_LE(h, 368) << window_h;
    EXPECT_NEAR(hi.x - lo.x, 0.72f * h, 2) << window_h;
  }
}

TEST_F(GamePanelTest, AFailedDesktopPickerOffersTheBuiltInBrowser) {
  const auto draw = [&] { draw_panel(); };
  g_native_picker_failed = true;
  const std::string rom = dir_.write("fixture.gba", std::string(64, 'r'));
  press("Browse For", draw);  // the first "Browse For" button is the desktop one
  frames(draw);
  EXPECT_TRUE(text_log::shown("The desktop file picker could not run."));
  EXPECT_TRUE(text_log::shown("Browse For ROM (built-in)"));
  // The second "Browse For" rectangle is the built-in button.
  const text_log::ItemRect* builtin = nullptr;
  for (const text_log::ItemRect& r : text_log::item_rects())
    if (r.label == "Browse For") builtin = &r;
  ASSERT_NE(builtin, nullptr);
  click((builtin->x0 + builtin->x1) / 2, (builtin->y0 + builtin->y1) / 2, draw);
  ASSERT_TRUE(g_picker.open);
  EXPECT_STREQ(g_picker.title, "Select ROM");
  EXPECT_EQ(g_picker.patterns, (std::vector<std::string>{"*.gba", "*.agb", "*.bin"}));
  EXPECT_EQ(g_picker.filter_label, "Game Boy Advance ROM (.gba)");
  std::snprintf(g_picker.name, sizeof g_picker.name, "%s", rom.c_str());
  ASSERT_TRUE(builtin_picker_confirm(false));
  EXPECT_TRUE(m_.rom_chosen);
  EXPECT_STREQ(m_.rom_label, "fixture.gba");
}

TEST_F(GamePanelTest, SaveRowWithoutAFileAndWithALongName) {
  const auto draw = [&] { draw_row(); };
  frames(draw);
  EXPECT_TRUE(text_log::shown("no save yet"));
  EXPECT_TRUE(clear_disabled_);
  const std::string long_save = (dir_.path() / "saves" / (std::string(80, 'n') + ".sav")).string();
  dir_.write("saves/" + std::string(80, 'n') + ".sav", std::string(8, 's'));
  m_.save_path = long_save.c_str();
  frames(draw);
  EXPECT_FALSE(clear_disabled_);
  EXPECT_TRUE(text_log::shown("\xE2\x80\xA6")) << "the name is cut";
  const text_log::ItemRect* import = text_log::rect_of("Import");
  ASSERT_NE(import, nullptr);
  ImGuiWindow* row = ImGui::FindWindowByName("row");
  EXPECT_NEAR(import->x0, row->ContentRegionRect.Max.x - 176, 1);
}

TEST_F(GamePanelTest, ImportAndClearKeepABackup) {
  StandInZenity& zenity = zenity_;
  const std::string fixture = dir_.write("fixture.sav", std::string("battery bytes"));
  const auto draw = [&] { draw_row(); };
  zenity.answer({fixture, save_});
  press("Import", draw);
  EXPECT_NE(zenity.arguments_log().find("--title=Import SRAM save\n"), std::string::npos);
  EXPECT_NE(zenity.arguments_log().find("--file-filter=Battery save (.srm .sav) | *.srm *.sav\n"), std::string::npos);
  EXPECT_EQ(read_bytes(save_), read_bytes(fixture));
  EXPECT_FALSE(fs::exists(save_ + ".bak")) << "nothing to back up yet";
  frames(draw);
  EXPECT_TRUE(text_log::shown("velocaria_usa.sav"));
  EXPECT_FALSE(clear_disabled_);

  // The save itself: refused, shown, the file unchanged.
  press("Import", draw);
  frames(draw);
  EXPECT_EQ(read_bytes(save_), read_bytes(fixture));
  EXPECT_TRUE(text_log::shown("Cannot import the save file into itself."));

  press("Clear", draw);
  frames(draw);
  EXPECT_FALSE(fs::exists(save_));
  EXPECT_EQ(read_bytes(save_ + ".bak"), read_bytes(fixture));
  EXPECT_TRUE(text_log::shown("no save yet"));
  EXPECT_TRUE(clear_disabled_);
}

}  // namespace
}  // namespace launcher_ui_test

namespace launcher_ui_test {
namespace {

// The browser in the router's modal: the name field has the keyboard focus when it opens, and
// an edit there disarms a pending overwrite.
TEST_F(GamePanelTest, BrowserNameFieldTakesTypingAndAnEditDisarmsOverwrite) {
  dir_.write("card.mcd", std::string("c"));
  PickRequest r;
  r.kind = kPickSaveFile;
  r.start_path = dir_.path().string();
  open_builtin_picker(&m_, std::move(r));
  const auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWindowW, kWindowH));
    ImGui::Begin("##launcher", nullptr, ImGuiWindowFlags_NoDecoration);
    draw_builtin_picker_modal(theme_);
    ImGui::End();
  };
  frames(draw, 3);
  for (const char c : std::string("card.mcd")) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
  frames(draw);
  EXPECT_STREQ(g_picker.name, "card.mcd");
  EXPECT_TRUE(text_log::shown("[ Save here ]"));
  press("Save here", draw);
  EXPECT_TRUE(g_picker.overwrite_armed);
  frames(draw);
  EXPECT_TRUE(text_log::shown("That file already exists. Press Overwrite to replace it."));
  EXPECT_TRUE(text_log::shown("[ Overwrite ]"));
  g_picker.focus_name = true;  // the field again (the button took the focus)
  frames(draw);
  ImGui::GetIO().AddInputCharacter('x');
  frames(draw);
  EXPECT_STREQ(g_picker.name, "card.mcdx");
  EXPECT_FALSE(g_picker.overwrite_armed);
  EXPECT_TRUE(text_log::shown("[ Save here ]"));

  // "Up" at the root keeps the folder and clears the name.
  std::snprintf(g_picker.folder, sizeof g_picker.folder, "/");
  press("Up", draw);
  EXPECT_STREQ(g_picker.folder, "/");
  EXPECT_STREQ(g_picker.name, "");
}

}  // namespace
}  // namespace launcher_ui_test
