// config.ini [Touch]: reading with the INI grammar, and the rewrite that keeps every other
// section and replaces the file whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/touch/touch_config.h"
#include "host/support/read_only_folder.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace gbavantro {
namespace {

using testing::TempDir;

// The tests cover touch settings in two halves: touch_config_text builds the new file contents
// from the old text and a TouchPadState, with no disk involved, while the reading and saving
// functions work on a config.ini in a temporary folder. Saving needs state.config_dir to be set,
// and the failure tests check that a save which cannot go through leaves the old contents as they
// were. This helper returns the raw bytes as text, so carriage returns take part in those
// comparisons.
std::string read_text(const std::string& path) {
  const std::vector<std::uint8_t> bytes = testing::read_bytes(path);
  return {bytes.begin(), bytes.end()};
}

TEST(TouchConfig, RewriteKeepsOtherSectionsAndDropsTheOldTouchSection) {
  TouchPadState state;  // pad hidden, toggle not placed
  // This flag alone makes the rewrite emit pad_visible, even for a hidden pad; the toggle keys
  // likewise depend on toggle_placed.
  state.visibility_saved = true;
  const std::string before =
      "[Launcher]\nassist_tools = 1\n\n[Touch]\npad_visible = 1\n[KeyMap]\nPause = Shift+P\n";
  // The new section goes last after one blank line, wherever the old one stood.
  EXPECT_EQ(touch_config_text(before, state),
            "[Launcher]\nassist_tools = 1\n\n[KeyMap]\nPause = Shift+P\n\n[Touch]\npad_visible = 0\n");
}

TEST(TouchConfig, RewriteCases) {
  TouchPadState placed;
  placed.toggle_placed = true;
  placed.toggle_x = 0.25f;
  // A third is written as 0.333333, six significant digits, while 0.25 gets no padding zeros.
  placed.toggle_y = 1.0f / 3.0f;
  // A default state still yields a bare [Touch] header, and an empty input gets no blank line
  // ahead of it.
  const struct {
    const char* name;
    const char* before;
    TouchPadState state;
    const char* after;
  } kCases[] = {
      {"no file", "", placed, "[Touch]\ntoggle_x = 0.25\ntoggle_y = 0.333333\n"},
      {"carriage returns go, trailing blank lines go", "[A]\r\nk = v\r\r\n\n\n", TouchPadState{}, "[A]\nk = v\n\n[Touch]\n"},
      {"every [Touch] section goes, blank lines and all",
       "  [Touch] old\nx = 1\n\n[B]\n[Touch]\ny\n[C]\n", TouchPadState{}, "[B]\n[C]\n\n[Touch]\n"},
      {"the header match is case-sensitive", "[touch]\nk = 1\n", TouchPadState{}, "[touch]\nk = 1\n\n[Touch]\n"},
      {"a last line without a line feed", "[A]\nk = v", TouchPadState{}, "[A]\nk = v\n\n[Touch]\n"},
  };
  for (const auto& c : kCases) EXPECT_EQ(touch_config_text(c.before, c.state), c.after) << c.name;
}

TEST(TouchConfig, ReadingFollowsTheIniGrammar) {
  TempDir dir;
  dir.write("config.ini",
            "pad_visible = 0\n"                      // before any section: not ours
            "[KeyMap]\ntoggle_x = 0.9\n"             // another section
            "  [touch]  \r\n"                        // the name matches in any case
            "; a comment\n# another\n"
            "\tPAD_VISIBLE\t=  1   # shown\r\n"
            "toggle_x = 1.7\n"
            "toggle_y=-3\n"
            "no equals sign here\n");
  TouchPadState state;
  // The pad has to be enabled before reading, or a stored pad_visible = 1 would still leave it
  // hidden.
  state.pad_enabled = true;
  read_touch_config(dir.path().string(), state);
  EXPECT_TRUE(state.visibility_saved);
  EXPECT_TRUE(state.pad_visible);
  EXPECT_TRUE(state.toggle_placed);
  // Out-of-range coordinates are clamped to 0..1: 1.7 becomes 1 and -3 becomes 0.
  EXPECT_EQ(state.toggle_x, 1.0f);
  EXPECT_EQ(state.toggle_y, 0.0f);
}

TEST(TouchConfig, ScanHandsOverKeysAndValues) {
  TempDir dir;
  const std::string path = dir.write("x.ini", "[Touch]\nkey with space = value with space  #tail\nempty =\n");
  std::vector<std::pair<std::string, std::string>> seen;
  // The section name matches in any case; blanks inside a key or value stay, those around it go,
  // and a # tail is cut. A key with nothing after the equals sign is still handed over, with an
  // empty string.
  EXPECT_TRUE(ini_scan_section(path, "TOUCH", [&](const char* k, const char* v) { seen.emplace_back(k, v); }));
  const std::vector<std::pair<std::string, std::string>> expected = {{"key with space", "value with space"},
                                                                      {"empty", ""}};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(ini_scan_section(dir.file("missing.ini"), "Touch", [](const char*, const char*) {}));
}

TEST(TouchConfig, VisibilityOfADisabledPadStaysHiddenButCountsAsSaved) {
  TempDir dir;
  dir.write("config.ini", "[Touch]\npad_visible = 1\ntoggle_y = 0.5\n");
  TouchPadState state;
  state.config_dir = dir.path().string();
  read_touch_config(state.config_dir, state);
  EXPECT_FALSE(state.pad_visible);
  EXPECT_TRUE(state.visibility_saved);
  EXPECT_EQ(state.toggle_x, 0.0f);  // a missing key keeps its coordinate
  EXPECT_EQ(state.toggle_y, 0.5f);
  // The save writes the state, not the old text, so pad_visible turns from 1 to 0. One stored
  // coordinate was enough to mark the toggle as placed, hence both are written.
  ASSERT_TRUE(save_touch_config(state));
  EXPECT_EQ(read_text(dir.file("config.ini")), "[Touch]\npad_visible = 0\ntoggle_x = 0\ntoggle_y = 0.5\n");
}

TEST(TouchConfig, AMissingFolderSettingSavesNothing) {
  TouchPadState state;
  EXPECT_FALSE(save_touch_config(state));
}

TEST(TouchConfig, FailedWriteLeavesTheOldFileByteForByte) {
  TempDir dir;
  // A successful rewrite would strip these carriage returns, so comparing bytes also catches a
  // file replaced with equivalent settings.
  const std::string before = "[Launcher]\r\nassist_tools = 1\r\n[KeyMap]\r\nPause = Shift+P\r\n";
  const std::string path = dir.write("config.ini", before);
  testing::ReadOnlyFolder read_only(dir.path().string());
  if (!read_only.ok()) GTEST_SKIP() << "this file system cannot make the folder read-only for root";
  TouchPadState state;
  state.config_dir = dir.path().string();
  state.visibility_saved = true;
  state.pad_visible = true;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(save_touch_config(state));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_text(path), before);
  EXPECT_NE(err.find(path), std::string::npos) << err;
  // The failure is reported as exactly one line, which names the file.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(TouchConfig, AnUnreadableFileIsNotReplaced) {
  TempDir dir;
  const std::string path = dir.write("config.ini", "[Launcher]\nassist_tools = 1\n");
  ::chmod(path.c_str(), 0);
  TouchPadState state;
  state.config_dir = dir.path().string();
  // The folder must belong to the unprivileged user; otherwise the save could fail for want of
  // folder access instead of on the unreadable file.
  GBAVANTRO_HAND_TO_UNPRIVILEGED_USER(dir.path());
  // Root ignores the mode bits and could read the file regardless, so the save runs without root
  // rights.
  testing::run_without_root([&] {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(save_touch_config(state));
    ::testing::internal::GetCapturedStderr();
  });
  ::chmod(path.c_str(), 0644);
  // The mode was restored first so that this read works. Had the unreadable file been taken for an
  // empty one, [Launcher] would be lost here.
  EXPECT_EQ(read_text(path), "[Launcher]\nassist_tools = 1\n");
}

}  // namespace
}  // namespace gbavantro
