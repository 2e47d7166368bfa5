// Layouts that must fit, checked by the rectangles of the text log in whole launcher frames at
// the launcher's 1100 x 880: the player card's status, the game card without a desktop picker,
// the save file's name, the built-in browser's names and the PS1 keyboard grid; and cut texts,
// which end in "…" inside their box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/core/launcher_profiles.h"
#include "launcher/ui/files/launcher_files_views.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/ui/picks/launcher_builtin_picker.h"
#include "runner/support/stand_in_zenity.h"
#include "support/temp_dir.h"
#include "finish_fixture.h"

namespace launcher_ui_test {
namespace {

namespace fs = std::filesystem;
using gbavantro::testing::StandInZenity;
using gbavantro::testing::TempDir;

constexpr const char* kEllipsis = "\xE2\x80\xA6";

class FinishLayoutTest : public LauncherStyleTest {
 protected:
  void SetUp() override {
    LauncherStyleTest::SetUp();
    old_path_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    old_cwd_ = fs::current_path();
    fs::current_path(dir_.path());
    fs::create_directories("saves");
    save_ = (dir_.path() / "saves/velocaria_usa.sav").string();
    dir_.write("saves/velocaria_usa.sav", std::string(32768, '\0'));
    with_game_chosen(&m_);
    m_.region = "USA";
    m_.bios_verified = true;
    m_.max_players = 1;
    m_.has_save_path = true;
    m_.save_path = save_.c_str();
    m_.settings.pad_source[0] = 1;
  }
  void TearDown() override {
    if (g_picker.open) builtin_picker_finish(nullptr);
    ::setenv("PATH", old_path_.c_str(), 1);
    fs::current_path(old_cwd_);
    UiTest::TearDown();
  }
  void draw() { draw_ui(&m_, theme_, 1100); }
  void ui_frames() {
    for (int i = 0; i < 3; ++i) frame([&] { draw(); });
  }
  // No desktop picker: the game card offers the built-in browser with its note.
  void without_desktop_picker() {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
  }
  static std::vector<text_log::ItemRect> rects_of(const char* label) {
    std::vector<text_log::ItemRect> out;
    for (const text_log::ItemRect& r : text_log::item_rects())
      if (r.label == label) out.push_back(r);
    return out;
  }
  static bool inside(const text_log::ItemRect& r, const ImRect& box) {
    return r.x0 >= box.Min.x && r.x1 <= box.Max.x && r.y0 >= box.Min.y && r.y1 <= box.Max.y;
  }
  static bool ends_in_ellipsis(const std::string& s) {
    return s.size() >= 3 && s.compare(s.size() - 3, 3, kEllipsis) == 0;
  }

  TempDir dir_;
  std::string old_path_;
  fs::path old_cwd_;
  std::string save_;
  LauncherModel m_{};
};

TEST_F(FinishLayoutTest, ConnectedSitsLevelWithItsDotAndTheConfigureRow) {
  for (int source : {1, 0}) {
    m_.settings.pad_source[0] = source;
    ui_frames();
    const char* word = source != 0 ? "connected" : "not assigned";
    // The word's text: the last item drawn with it (the first is the dot's spacer).
    const std::vector<text_log::ItemRect> status = rects_of(word);
    const text_log::ItemRect* configure = text_log::rect_of("Configure");
    ASSERT_FALSE(status.empty()) << word;
    ASSERT_NE(configure, nullptr);
    EXPECT_NEAR((status.back().y0 + status.back().y1) / 2, (configure->y0 + configure->y1) / 2, 1.0f) << word;
  }
}

// Without a desktop picker the note and "(built-in)" take room from the art, not from the save
// row: Import and Clear stay inside the card and the card does not scroll, also with the BIOS
// reason under them.
TEST_F(FinishLayoutTest, GameCardWithoutDesktopPickerKeepsImportAndClearInside) {
  without_desktop_picker();
  for (bool bad_bios : {false, true}) {
    m_.bios_verified = !bad_bios;
    if (bad_bios) std::strcpy(m_.settings.bios_path, "/bios/zeros.bin");
    ui_frames();
    ASSERT_TRUE(text_log::shown("No desktop file picker (zenity/kdialog) found.")) << bad_bios;
    EXPECT_EQ(text_log::shown("BIOS zeros.bin did not verify: see Settings."), bad_bios);
    ImGuiWindow* game = child("game");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->ScrollMax.y, 0.0f) << "the card scrolls; bad BIOS " << bad_bios;
    const std::vector<text_log::ItemRect> browse = rects_of("Browse For");
    ASSERT_EQ(browse.size(), 2u);  // the desktop picker's button and the built-in one
    for (const char* label : {"Import", "Clear"}) {
      const text_log::ItemRect* r = text_log::rect_of(label);
      ASSERT_NE(r, nullptr) << label;
      EXPECT_TRUE(inside(*r, game->InnerRect)) << label << " y " << r->y0 << ".." << r->y1 << " card to "
                                               << game->InnerRect.Max.y << "; bad BIOS " << bad_bios;
    }
    EXPECT_TRUE(inside(browse[1], game->InnerRect));
  }
}

TEST_F(FinishLayoutTest, SaveFileNameShowsWholeInTheDefaultWindow) {
  StandInZenity zenity(dir_.path());
  ui_frames();
  EXPECT_TRUE(text_log::shown("velocaria_usa.sav"));
  const text_log::ItemRect* import = text_log::rect_of("Import");
  ImGuiWindow* game = child("game");
  ASSERT_NE(import, nullptr);
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(inside(*import, game->InnerRect));
  EXPECT_EQ(game->ScrollMax.y, 0.0f);
}

TEST_F(FinishLayoutTest, LongFileNameInTheCardEndsInAnEllipsis) {
  StandInZenity zenity(dir_.path());
  std::snprintf(m_.rom_label, sizeof m_.rom_label, "%s.gba", std::string(100, 'w').c_str());
  ui_frames();
  bool cut = false;
  for (const std::string& row : text_log::rendered_rows())
    cut = cut || (row.rfind("File | www", 0) == 0 && row.find(kEllipsis) != std::string::npos);
  EXPECT_TRUE(cut) << "the file's name is clipped without an ellipsis";
}

// In a card too narrow for the text beside Import and Clear, the buttons move below it; where
// even the whole line is too narrow, the text ends in "…" inside the card.
TEST_F(FinishLayoutTest, NarrowSaveLineStacksThenEndsInAnEllipsis) {
  fs::remove(save_);
  const auto row = [&](float width) {
    frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(width, 160));
      ImGui::Begin("row", nullptr, ImGuiWindowFlags_NoDecoration);
      draw_save_row(&m_, theme_);
      ImGui::End();
    });
    return ImGui::FindWindowByName("row")->ContentRegionRect.Max.x;
  };
  row(300);
  const text_log::ItemRect* none = text_log::rect_of("no save yet");
  const text_log::ItemRect* import = text_log::rect_of("Import");
  ASSERT_NE(none, nullptr);
  ASSERT_NE(import, nullptr);
  EXPECT_TRUE(text_log::shown("no save yet"));
  EXPECT_GE(import->y0, none->y1) << "Import below the text";

  const float right = row(180);
  none = text_log::rect_of("no save yet");
  ASSERT_NE(none, nullptr);
  EXPECT_LE(none->x1, right);
  bool cut = false;
  for (const std::string& line : text_log::rendered_rows())
    cut = cut || (line.rfind("no", 0) == 0 && ends_in_ellipsis(line));
  EXPECT_TRUE(cut) << "the cut text does not end in an ellipsis";
}

// A "##" inside a file's name is part of the name, and a name wider than the list ends in "…".
TEST_F(FinishLayoutTest, BuiltInBrowserShowsNamesWithHashesWholeAndCutsLongOnes) {
  const fs::path folder = dir_.path() / "roms";
  fs::create_directories(folder);
  const std::string long_name = std::string(180, 'w') + ".gba";
  for (const std::string& name : {std::string("we##ird.gba"), std::string("plain.gba"), long_name})
    dir_.write("roms/" + name, "x");
  PickRequest request;
  request.title = "Select ROM";
  request.patterns = {"*.gba"};
  request.start_path = folder.string();
  open_builtin_picker(&m_, std::move(request));
  ui_frames();
  bool weird = false, cut = false;
  for (const std::string& row : text_log::rendered_rows()) {
    weird = weird || row == "we##ird.gba";
    cut = cut || (row.rfind("www", 0) == 0 && ends_in_ellipsis(row));
  }
  EXPECT_TRUE(weird) << "the name was cut at its \"##\"";
  EXPECT_TRUE(cut) << "a name wider than the list does not end in an ellipsis";
}

// The PS1 keyboard grid's three columns fit the card of the 1100-pixel window: every slot ends
// before the card's right edge, where "Save Profile" ends.
TEST_F(FinishLayoutTest, PsxKeyboardGridFitsTheDefaultWindow) {
  m_.profile = &kSystemProfilePsx;
  m_.max_players = 2;
  m_.view = 2;
  m_.disc_status = 1;
  for (int b = 0; b < 24; ++b) m_.key_rows[0][b][0] = m_.key_rows_alt[0][b][0] = '\0';  // "(unbound)"
  m_.capture_active = true;  // the last cell's alternate slot listening
  m_.capture_index = 13;     // R3, third column, last row
  m_.capture_slot = 1;
  ui_frames();
  const text_log::ItemRect* save = text_log::rect_of("Save Profile");
  const text_log::ItemRect* listening = text_log::rect_of("[ press... ]");
  ASSERT_NE(save, nullptr);
  ASSERT_NE(listening, nullptr);
  EXPECT_LE(listening->x1, save->x1);
  const std::vector<text_log::ItemRect> slots = rects_of("(unbound)");
  ASSERT_EQ(slots.size(), 24u);
  for (const text_log::ItemRect& r : slots) EXPECT_LE(r.x1, save->x1);
}

// Cut texts end in "…", and the font has that glyph (no "?").
TEST_F(FinishLayoutTest, CutTextsEndInARealEllipsis) {
  frame([&] {
    EXPECT_NE(ImGui::GetFont()->FindGlyphNoFallback(0x2026), nullptr);
    const float width = ImGui::CalcTextSize("velocaria").x;
    const std::string right = elide_right("velocaria_usa.sav", width);
    EXPECT_TRUE(ends_in_ellipsis(right)) << right;
    EXPECT_LE(ImGui::CalcTextSize(right.c_str()).x, width);
    char left[64];
    elide_left("/tmp/velocaria/vantro_bios.bin", width, left, sizeof left);
    EXPECT_EQ(std::string(left).rfind(kEllipsis, 0), 0u) << left;
    EXPECT_LE(ImGui::CalcTextSize(left).x, width);
    EXPECT_EQ(elide_right("fits", width), "fits");
    EXPECT_EQ(elide_right("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 1), kEllipsis);
  });
}

}  // namespace
}  // namespace launcher_ui_test
