// The SUPER NINTENDO settings file: what loads into the settings block, what is written back,
// and that every other host leaves block and file alone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "launcher/ui/setup/launcher_settings_file.h"

namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("settings_file_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    path_ = (dir_ / "config.ini").string();
    config_.system_name = "SUPER NINTENDO";
    config_.config_path = path_.c_str();
    // Values other than zero, so that a field left alone can be told from a cleared one.
    settings_.scale = 2;
    settings_.vsync_mode = 1;
    settings_.volume = 70;
    settings_.sample_rate = 48000;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode keeps a carriage return and line feed exactly as the test wrote them.
  void write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string read() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void load(const std::string& text) {
    write(text);
    launcher_settings_load(&settings_, &config_);
  }
  // Saves `changed` against the block as it was, into an empty file; returns what was written.
  std::string save(const VantroLauncherCSettings& changed) {
    fs::remove(path_);
    launcher_settings_save(&changed, &settings_, &config_);
    return fs::exists(path_) ? read() : std::string("<none>");
  }

  fs::path dir_;
  std::string path_;
  VantroLauncherCConfig config_{};
  VantroLauncherCSettings settings_{};
};

TEST_F(SettingsFileTest, OnlySuperNintendoInAnyCase) {
  EXPECT_EQ(launcher_settings_supported(&config_), 1);
  config_.system_name = "super nintendo";
  EXPECT_EQ(launcher_settings_supported(&config_), 1);
  // The name must match as a whole: one trailing blank already makes it another system.
  for (const char* other : {"GAME BOY ADVANCE", "SUPER NINTENDO ", "SNES", ""}) {
    config_.system_name = other;
    EXPECT_EQ(launcher_settings_supported(&config_), 0) << other;
  }
  config_.system_name = nullptr;
  EXPECT_EQ(launcher_settings_supported(&config_), 0);
  EXPECT_EQ(launcher_settings_supported(nullptr), 0);
}

TEST_F(SettingsFileTest, TokensAndRangesLoad) {
  config_.offers_vsync = config_.offers_display_aspect_ini = 1;
  load(
      "[Graphics]\nVSync = false\nDisplayAspect = SquarePixels\nOutputMethod = opengl\n"
      "[Sound]\nVolume = 55 ; quieter\nEnableAudio = TRUE\nAudioFreq = 7999\n"
      "[Controller]\nSourceP2 = 2\nGuidP1 = 03000000de280000ff11000001000000\n");
  // "false" loads as mode 2, and the save test below shows 2 written back as "VSync = 0".
  EXPECT_EQ(settings_.vsync_mode, 2);
  EXPECT_EQ(settings_.aspect_index, 1);
  EXPECT_EQ(settings_.output_method, 2);
  // The blank and ";" after the number start a comment, which is cut before parsing.
  EXPECT_EQ(settings_.volume, 55);
  EXPECT_EQ(settings_.audio_enabled, 1);
  EXPECT_EQ(settings_.sample_rate, 48000) << "below the range";
  EXPECT_EQ(settings_.pad_source[1], 2);
  EXPECT_STREQ(settings_.pad_guid[0], "03000000de280000ff11000001000000");
}

TEST_F(SettingsFileTest, ValuesThatDoNotParseLeaveTheField) {
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      {"WindowScale = 9", "above the range"},
      {"WindowScale = 3x", "not a whole number"},
      {"WindowScale = ", "empty"},
      {"WindowScale = 99999999999", "overflows"},
      {"WindowScale = +", "a sign alone"},
      {"VSync = adaptive", "gate off"},
      {"LinearFiltering = yes", "not a boolean"},
  };
  for (const auto& c : cases) {
    // load() leaves earlier values in place, so the scale is set again for each case.
    settings_.scale = 2;
    load(std::string("[Graphics]\n") + c.line + "\n");
    EXPECT_EQ(settings_.scale, 2) << c.why;
    EXPECT_EQ(settings_.vsync_mode, 1) << c.why;
    EXPECT_EQ(settings_.linear_filter, 0) << c.why;
  }
}

TEST_F(SettingsFileTest, SectionsKeysAndLinesAsTheFileHasThem) {
  config_.offers_msu1 = 1;
  // A lower-case header, blanks around everything, comments, a key before any section, a
  // header without its ']' (which ends the section) and a path holding '#' and ';'.
  load(
      "WindowScale = 5\n  [ graphics ]  \n# comment\n; comment\n  windowscale=4\r\n"
      "[Sound]\nMsu1Dir = /msu/a#b;c\n[Sound\nVolume = 10\n");
  // 5 stands before any section and is ignored. 4 counts although header and key are lower-case
  // and the line ends in a carriage return.
  EXPECT_EQ(settings_.scale, 4);
  EXPECT_STREQ(settings_.msu1_dir, "/msu/a#b;c");
  // The Volume line after the broken header belongs to no section, so 70 remains.
  EXPECT_EQ(settings_.volume, 70);
}

TEST_F(SettingsFileTest, LinesOverTheLimitAreSkippedWhole) {
  // 2,047 characters is the longest line read; a longer one is skipped to its end, and the
  // line after it still counts.
  std::string kept = "WindowScale = 3";
  kept.resize(2047, ' ');
  load("[Graphics]\n" + kept + "\n");
  EXPECT_EQ(settings_.scale, 3);
  std::string skipped = "WindowScale = 6";
  skipped.resize(2048, ' ');
  // The 2,048 characters and "WindowScale = 7" form one line of 2,063, so the tail must not be
  // taken for a line of its own; 3 is left from the load before.
  load("[Graphics]\n" + skipped + "WindowScale = 7\nFullscreen = 1\n");
  EXPECT_EQ(settings_.scale, 3);
  EXPECT_EQ(settings_.fullscreen, 1);
}

TEST_F(SettingsFileTest, ShaderOnlyWithItsGateAndWhileItFits) {
  const std::string fits = "/shaders/" + std::string(502, 'a');      // 511 characters
  const std::string too_long = "/shaders/" + std::string(591, 'b');  // 600 characters
  load("[Graphics]\nShader = " + fits + "\n");
  EXPECT_STREQ(settings_.shader_path, "") << "without offers_shader";
  config_.offers_shader = 1;
  load("[Graphics]\nShader = " + fits + "\n");
  EXPECT_EQ(settings_.shader_path, fits);
  load("[Graphics]\nShader = " + too_long + "\n");
  // A path that is too long is dropped whole, not cut: the 511 characters of the load before
  // remain.
  EXPECT_EQ(settings_.shader_path, fits);

  VantroLauncherCSettings changed = settings_;
  std::strcpy(changed.shader_path, "/shaders/crt.glsl");
  EXPECT_EQ(save(changed), "[Graphics]\nShader = /shaders/crt.glsl\n");
  config_.offers_shader = 0;
  EXPECT_EQ(save(changed), "<none>");
}

TEST_F(SettingsFileTest, OnlyChangedRowsAreWrittenInTheirForm) {
  config_.offers_vsync = config_.offers_display_aspect_ini = 1;
  EXPECT_EQ(save(settings_), "<none>") << "unchanged settings write nothing";

  VantroLauncherCSettings changed = settings_;
  changed.vsync_mode = 2;
  changed.aspect_index = 1;
  changed.output_method = 1;
  changed.volume = 40;
  changed.scale = 9;  // outside the range: not written
  changed.pad_source[0] = 2;
  // Rows come in the saver's own order, not in that of the assignments, with a blank line between
  // sections. The source of the first pad brings a second key with it, EnableGamepad1 in
  // [GamepadMap].
  EXPECT_EQ(save(changed),
            "[Graphics]\nOutputMethod = SDL-Software\nDisplayAspect = 8:7\nVSync = 0\n\n"
            "[Sound]\nVolume = 40\n\n[Controller]\nSourceP1 = 2\n\n[GamepadMap]\nEnableGamepad1 = true\n");

  changed = settings_;
  changed.vsync_mode = 3;
  // Written as it is, the break would start a new line in the file.
  std::strcpy(changed.pad_guid[1], "line\nbreak");
  EXPECT_EQ(save(changed), "[Graphics]\nVSync = adaptive\n") << "a text with a line break is never written";
}

TEST_F(SettingsFileTest, SavedKeysReplaceTheirLinesAndKeepTheRest) {
  write("; mine\n[Sound]\nVolume = 70\nOther = x\n[Graphics]\nWindowScale = 2\n");
  VantroLauncherCSettings changed = settings_;
  changed.volume = 30;
  // Called directly, since save() would remove the file whose other lines are to survive.
  launcher_settings_save(&changed, &settings_, &config_);
  EXPECT_EQ(read(), "; mine\n[Sound]\nVolume = 30\nOther = x\n[Graphics]\nWindowScale = 2\n");
}

TEST_F(SettingsFileTest, OtherHostsLeaveBlockAndFileAsTheyWere) {
  const std::string text = "[Graphics]\nWindowScale = 5\n[Sound]\nVolume = 1\n";
  config_.system_name = "GAME BOY ADVANCE";
  const VantroLauncherCSettings before = settings_;
  load(text);
  // Compares the whole block byte by byte, so a change in a field this test does not name is found
  // as well.
  EXPECT_EQ(std::memcmp(&before, &settings_, sizeof before), 0);
  VantroLauncherCSettings changed = settings_;
  changed.volume = 2;
  launcher_settings_save(&changed, &settings_, &config_);
  EXPECT_EQ(read(), text);
  // Null blocks and configurations are ignored.
  launcher_settings_load(nullptr, &config_);
  // Without the earlier block there is nothing to compare with, so nothing is written.
  launcher_settings_save(&changed, nullptr, &config_);
  launcher_settings_load(&settings_, nullptr);
  EXPECT_EQ(read(), text);
}

}  // namespace
