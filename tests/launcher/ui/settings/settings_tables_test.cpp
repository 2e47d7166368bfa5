// The settings panels' rules without drawing: hotkey columns and mask, the display layout by
// capability, the shader preset scan and stored form, the HD pack name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/core/launcher_profiles.h"
#include "launcher/ui/settings/settings_rows.h"
#include "launcher/ui/settings/shader_presets.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Calls the settings rules directly, with no frame drawn: tables of inputs go through the
// settings_ui functions, often on a zero-initialised LauncherModel with a few fields set. The
// shader tests build a real folder tree, scan it with refresh_shader_presets_in() and read the
// result from the global g_shader_presets, so a scan has to come before the list is read. Two of
// them also change the process's working folder, because stored and matched paths depend on it,
// and put it back at the end.
TEST(SettingsTables, HotkeyColumnsFollowTheWidth) {
  const struct {
    float width;
    int columns;
  } kCases[] = {{0, 1}, {279, 1}, {559, 1}, {560, 2}, {839, 2}, {840, 3}, {5000, 3}};
  // The cases fit one column per whole 280 pixels, held between 1 and 3: 559 gives 1, 560 gives 2,
  // and 5000 stays at 3 where the division gives 17.
  for (const auto& c : kCases) EXPECT_EQ(settings_ui::hotkey_columns(c.width), c.columns) << c.width;
}

TEST(SettingsTables, HotkeyMaskWidensWithSolarAndOpenLauncher) {
  LauncherModel m{};
  EXPECT_EQ(settings_ui::hotkey_mask(&m), 2047u);
  m.profile = &kSystemProfileGba;
  // 2047 is bits 0 to 10, the answer without a profile. 1013 lacks bits 1, 3 and 10 of it: 2047 -
  // 2 - 8 - 1024.
  EXPECT_EQ(settings_ui::hotkey_mask(&m), 1013u);
  m.solar_offered = true;
  // 14336 is 2048 + 4096 + 8192, bits 11 to 13; the next step adds bit 16, and the earlier bits
  // stay.
  EXPECT_EQ(settings_ui::hotkey_mask(&m), 1013u + 14336u);
  m.extra_hotkeys_offered = true;
  EXPECT_EQ(settings_ui::hotkey_mask(&m), 1013u + 14336u + 65536u);
}

TEST(SettingsTables, DisplayLayoutIsFullOnlyForTheLargeRows) {
  // Each capability alone: does it force the full layout, does it keep the child from filling?
  const struct {
    const char* name;
    bool LauncherModel::*flag;
    bool full;
  } kCases[] = {
      {"window size", &LauncherModel::window_size_offered, true},
      {"supersampling", &LauncherModel::supersampling_offered, true},
      {"antialiasing", &LauncherModel::display_option_a_offered, true},
      {"texture filter", &LauncherModel::texture_filter_offered, true},
      {"screen kind", &LauncherModel::screen_kind_offered, true},
      {"scanlines", &LauncherModel::scanlines_offered, true},
      {"fmv filter", &LauncherModel::fmv_filter_offered, true},
      {"frame interpolation", &LauncherModel::frame_interp_offered, true},
      {"skip fmv", &LauncherModel::display_option_b_offered, true},
      {"perspective", &LauncherModel::display_option_c_offered, true},
      {"rewind", &LauncherModel::rewind_offered, true},
      {"vsync", &LauncherModel::vsync_offered, false},
      {"sharp filter", &LauncherModel::sharp_filter_offered, false},
      {"affine", &LauncherModel::affine_filter_offered, false},
      {"frame blend", &LauncherModel::frame_blend_offered, false},
      {"run-ahead", &LauncherModel::run_ahead_offered, false},
      {"shader", &LauncherModel::shader_offered, false},
      {"integer scale", &LauncherModel::integer_scale_offered, false},
      {"hd pack", &LauncherModel::hdpack_offered, false},
  };
  LauncherModel none{};
  EXPECT_FALSE(settings_ui::display_full_layout(&none));
  EXPECT_TRUE(settings_ui::display_fills_page(&none, true));
  EXPECT_FALSE(settings_ui::display_fills_page(&none, false));
  for (const auto& c : kCases) {
    // A fresh model per case, since flags left from the case before would hide which one decides
    // the layout.
    LauncherModel m{};
    m.*(c.flag) = true;
    EXPECT_EQ(settings_ui::display_full_layout(&m), c.full) << c.name;
    EXPECT_FALSE(settings_ui::display_fills_page(&m, true)) << c.name;
  }
  LauncherModel aspect{};
  aspect.aspect_mask = 2;
  EXPECT_FALSE(settings_ui::display_full_layout(&aspect));
  EXPECT_FALSE(settings_ui::display_fills_page(&aspect, true));
}

TEST(SettingsTables, HdPackShowsTheLastComponent) {
  const struct {
    const char* dir;
    const char* shown;
  } kCases[] = {{"/games/packs/hires1/", "hires1/"}, {"/games/packs/hires1", "hires1"}, {"hires1", "hires1"},
                {"C:\\packs\\hires2", "hires2"},     {"/", "/"},                    {"", ""}};
  // A separator at the very end belongs to the name: "hires1/" keeps it, and "/" alone is shown as
  // it is. Backslashes split too.
  for (const auto& c : kCases) EXPECT_EQ(settings_ui::hdpack_shown_name(c.dir), c.shown) << c.dir;
}

// Fixture with five files below a temporary folder, of which two are presets the scan must list;
// the others are in folders starting with "_" or ".", or end in ".bak". root_ is assets/shaders
// inside it, so that stored paths have that prefix to show.
class ShaderScan : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "assets" / "shaders";
    for (const char* name : {"crt/crt-royale.glslp", "_base/x.glsl", ".git/y.glsl", "CRT.GLSL", "x.glsl.bak"}) {
      fs::create_directories((root_ / name).parent_path());
      std::ofstream(root_ / name) << "void main() {}\n";
    }
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const ShaderPresetEntry& e : g_shader_presets) out.push_back(e.label);
    return out;
  }
  gbavantro::testing::TempDir dir_;
  fs::path root_;
};

TEST_F(ShaderScan, ListsPresetsSkipsHiddenFoldersAndOtherExtensions) {
  refresh_shader_presets_in(root_.string());
  EXPECT_EQ(labels(), (std::vector<std::string>{"CRT", "Crt Crt Royale"}));
  ASSERT_EQ(g_shader_presets.size(), 2u);
  EXPECT_EQ(g_shader_presets[1].path, (root_ / "crt/crt-royale.glslp").generic_string());
  // Rebuilt, not appended to; a missing folder empties the list.
  refresh_shader_presets_in(root_.string());
  EXPECT_EQ(g_shader_presets.size(), 2u);
  refresh_shader_presets_in((dir_.path() / "missing").string());
  EXPECT_TRUE(g_shader_presets.empty());
}

TEST_F(ShaderScan, LinksToPresetsCountAndDanglingLinksDoNot) {
  fs::create_symlink(root_ / "CRT.GLSL", root_ / "linked.glsl");
  // A link can be created without its target; gone.glsl does not exist, so there is no file behind
  // this one to list.
  fs::create_symlink(root_ / "gone.glsl", root_ / "dangling.glsl");
  refresh_shader_presets_in(root_.string());
  EXPECT_EQ(labels(), (std::vector<std::string>{"CRT", "Crt Crt Royale", "Linked"}));
}

TEST(ShaderLabels, WordsAreCapitalisedAndSeparatorsBecomeSpaces) {
  const struct {
    const char* relative;
    const char* label;
  } kCases[] = {{"crt/crt-royale.glslp", "Crt Crt Royale"}, {"CRT.GLSL", "CRT"}, {"a_b-c.glsl", "A B C"},
                {"x.y.glsl", "X.y"},                        {"lcd/gba-color.glslp", "Lcd Gba Color"}};
  // Only the last extension goes, and a dot does not begin a new word: "x.y.glsl" becomes "X.y".
  // Letters after the first stay as they are, so "CRT" is not lowered.
  for (const auto& c : kCases) EXPECT_EQ(shader_preset_label(c.relative), c.label) << c.relative;
}

TEST_F(ShaderScan, StoredPathIsRelativeToTheWorkingFolderOrTheSnesPresets) {
  // The working folder belongs to the whole process. It is saved here and restored at the end,
  // which is why the checks between are EXPECT: an ASSERT would return before the restore.
  const fs::path old = fs::current_path();
  fs::current_path(dir_.path());
  const std::string entry = (root_ / "crt/crt-royale.glslp").generic_string();
  EXPECT_EQ(shader_stored_path(entry, "GAME BOY ADVANCE", root_.string()), "assets/shaders/crt/crt-royale.glslp");
  fs::current_path(root_ / "crt");
  EXPECT_EQ(shader_stored_path(entry, nullptr, root_.string()), "crt-royale.glslp");
  // For this system the path is built from the preset folder instead: the working folder is still
  // crt, yet the result starts at assets/shaders.
  EXPECT_EQ(shader_stored_path(entry, "SUPER NINTENDO", root_.string()), "assets/shaders/crt/crt-royale.glslp");
  fs::current_path(old);
}

TEST_F(ShaderScan, MatchesTheSameFileByAnySpelling) {
  const fs::path old = fs::current_path();
  fs::current_path(dir_.path());
  const std::string entry = (root_ / "CRT.GLSL").generic_string();
  EXPECT_TRUE(shader_path_matches(entry, "assets/shaders/CRT.GLSL"));
  EXPECT_TRUE(shader_path_matches(entry, "assets/shaders/crt/../CRT.GLSL"));
  EXPECT_TRUE(shader_path_matches(entry, entry.c_str()));
  EXPECT_FALSE(shader_path_matches(entry, "assets/shaders/crt/crt-royale.glslp"));
  EXPECT_FALSE(shader_path_matches(entry, "assets/shaders/missing.glsl"));
  EXPECT_FALSE(shader_path_matches(entry, ""));
  EXPECT_FALSE(shader_path_matches(entry, nullptr));
  fs::current_path(old);
}

}  // namespace
