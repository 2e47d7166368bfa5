// The launcher's pickers through a stand-in zenity first on PATH that logs its arguments and
// answers from a list: the extension check, the three modes, cancel, missing buffers, a missing
// zenity and the self-test lines.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "launcher/platform/launcher_platform.h"
#include "runner/support/stand_in_zenity.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

using gbavantro::testing::ScopedEnv;
using gbavantro::testing::StandInZenity;
using gbavantro::testing::TempDir;

// Members are built from top to bottom and destroyed in reverse. zenity_ therefore finds its
// folder in place, and path_ and display_ outlive it.
class Pickers : public ::testing::Test {
 protected:
  TempDir dir_;
  ScopedEnv path_{"PATH", std::getenv("PATH")};
  ScopedEnv display_{"DISPLAY", std::getenv("DISPLAY")};
  StandInZenity zenity_{dir_.path()};
  // Starts with text, so that a call which must empty the buffer is seen to do so.
  char out_[512] = "stale";
};

TEST_F(Pickers, ExtensionCheck) {
  const char* cue_bin[] = {"*.cue", "*.bin"};
  // A null, an empty or a lone star entry must let through a file that has no extension.
  const char* any[] = {nullptr, "", "*"};
  const char* bare[] = {"cue"};
  const char* dotx[] = {"*.x"};
  struct Case {
    const char* const* patterns;
    int count;
    const char* chosen;
    int result;
  };
  // Only the last extension counts, in either case: game.CUE passes and game.cue.bak does not. A
  // dot in a folder name is no extension, a pattern without its "*." matches nothing, and a
  // negative count means no filter.
  const Case cases[] = {
      {cue_bin, 2, "/g/game.CUE", 1}, {cue_bin, 2, "/g/game.cue.bak", 0}, {cue_bin, 2, "/g/game", 0},
      {any, 3, "/g/game", 1},         {bare, 1, "/g/game.cue", 0},        {dotx, 1, "/dir.x/game", 0},
      {cue_bin, -4, "/g/any.txt", 1},  {cue_bin, 2, "C:\\g.cue\\game.bin", 1},
  };
  for (const Case& c : cases) {
    // The second answer is for the warning dialog, which opens only when the first choice is
    // refused.
    zenity_.answer({c.chosen, "warned"});
    const std::string log_before = zenity_.arguments_log();
    EXPECT_EQ(launcher_try_pick_file("Pick disc", c.patterns, c.count, "Discs", out_, sizeof out_), c.result) << c.chosen;
    EXPECT_STREQ(out_, c.result == 1 ? c.chosen : "") << c.chosen;
    // The log keeps growing over the calls, so the part that was there before is cut off and just
    // this round's arguments are searched.
    const std::string log = zenity_.arguments_log().substr(log_before.size());
    // The warning has to appear exactly when the choice is refused; a warning beside an accepted
    // file fails too.
    EXPECT_EQ(log.find("--warning\n--no-markup\n--title=Pick disc\n--text=That file type is not allowed") !=
                  std::string::npos,
              c.result == 0)
        << c.chosen;
    ::remove((dir_.path() / "bin" / "zenity.count").c_str());
  }
}

TEST_F(Pickers, ModesAndArgumentVectors) {
  const char* gba[] = {"*.gba", "*.agb", "*.bin"};
  // The answers are used up in the order of the calls: open, save, folder.
  zenity_.answer({"/r/a.gba", "/s/out.sav", "/f/folder"});
  EXPECT_EQ(launcher_try_pick_file(nullptr, gba, 3, "GBA ROM", out_, sizeof out_), 1);
  EXPECT_EQ(launcher_try_pick_save_file(nullptr, gba, 3, nullptr, out_, sizeof out_), 1);
  EXPECT_STREQ(out_, "/s/out.sav");
  EXPECT_EQ(launcher_try_pick_folder(nullptr, out_, sizeof out_), 1);
  EXPECT_STREQ(out_, "/f/folder");
  // A null title turns into one that fits the mode. A null filter name, as in the save call, is
  // replaced by the patterns joined with semicolons.
  EXPECT_EQ(zenity_.arguments_log(),
            "--file-selection\n--title=Select file\n--file-filter=GBA ROM | *.gba *.agb *.bin\n--\n"
            "--file-selection\n--save\n--confirm-overwrite\n--title=Save file\n"
            "--file-filter=*.gba;*.agb;*.bin | *.gba *.agb *.bin\n--\n"
            "--file-selection\n--directory\n--title=Select folder\n--\n");
}

TEST_F(Pickers, CancelBuffersAndLongPaths) {
  // The empty answer stands for a dialog left without a choice. The second path has 21 characters,
  // too many for the 8-byte buffer below: the result is 0 and an empty string, not a cut path.
  zenity_.answer({"", "/a/very/long/path.gba"});
  EXPECT_EQ(launcher_try_pick_file("T", nullptr, 0, nullptr, out_, sizeof out_), 0);
  EXPECT_STREQ(out_, "");
  char small[8] = "x";
  EXPECT_EQ(launcher_try_pick_file("T", nullptr, 0, nullptr, small, sizeof small), 0);
  EXPECT_STREQ(small, "");
  // Without a usable buffer the try functions answer -1, while launcher_pick_file has no such
  // value and answers 0.
  EXPECT_EQ(launcher_try_pick_file("T", nullptr, 0, nullptr, nullptr, 512), -1);
  EXPECT_EQ(launcher_try_pick_folder("T", out_, 0), -1);
  EXPECT_EQ(launcher_pick_file("T", nullptr, 0, nullptr, nullptr, 512), 0);
  // Two dialogs for five calls: the ones with a missing or zero-sized buffer return before zenity
  // is started.
  EXPECT_EQ(zenity_.calls(), 2);
}

// zenity answers 1 for Cancel and when it cannot reach the display; only a dialog that could not
// be shown makes the caller fall back to its built-in browser (-1), with the reason kept.
TEST_F(Pickers, ADialogThatCouldNotShowIsNoCancel) {
  struct Case {
    const char* script;  // the stand-in's body
    int result;
    const char* reason;  // the start of launcher_pick_failure_reason()
  };
  // Exit status 1 alone is a cancel, also beside a harmless Gtk message; with a display error it
  // becomes a failure, and its reason drops the process and time prefix. A signal or the shell's
  // 127 for a command it cannot run fails as well. Output on stderr does not spoil a successful
  // choice.
  const Case cases[] = {
      {"echo '(zenity:42): Gtk-WARNING **: 10:00:00.000: cannot open display: :97' >&2; exit 1", -1,
       "zenity: cannot open display: :97"},
      {"kill -SEGV $$", -1, "zenity ended by signal 11 ("},
      {"exec /no/such/helper", -1, "zenity exited with status 127: "},
      {"echo 'Gtk-Message: 10:00:00.000: GtkDialog mapped without a transient parent.' >&2; exit 1", 0, ""},
      {"exit 1", 0, ""},
      {"echo 'Gtk-Message: GtkDialog mapped without a transient parent.' >&2; echo /r/a.gba", 1, ""},
  };
  const std::filesystem::path script = dir_.path() / "bin" / "zenity";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    { std::ofstream(script, std::ios::trunc) << "#!/bin/sh\n" << c.script << "\n"; }
    testing::internal::CaptureStderr();
    EXPECT_EQ(launcher_try_pick_file("T", nullptr, 0, nullptr, out_, sizeof out_), c.result);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "zenity's own chatter is not shown";
    // rfind from position 0 tests for a prefix, since the rest of the reason can differ between
    // systems, such as the name of a signal.
    EXPECT_EQ(std::string(launcher_pick_failure_reason()).rfind(c.reason, 0), 0u) << launcher_pick_failure_reason();
    EXPECT_STREQ(out_, c.result == 1 ? "/r/a.gba" : "");
  }
}

TEST_F(Pickers, WithoutZenityTheBuiltInBrowserTakesOver) {
  EXPECT_EQ(launcher_native_file_picker_available(), 1);
  {
    ScopedEnv empty_path("PATH", dir_.path().c_str());
    EXPECT_EQ(launcher_native_file_picker_available(), 0);
    EXPECT_EQ(launcher_try_pick_file("T", nullptr, 0, nullptr, out_, sizeof out_), -1);
    // The plain form turns the -1 of the try form into 0, so its caller cannot tell a missing
    // dialog from a cancel.
    EXPECT_EQ(launcher_pick_folder("T", out_, sizeof out_), 0);
  }
  ScopedEnv no_display("DISPLAY", nullptr);
  ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  EXPECT_EQ(launcher_native_file_picker_available(), 0);
  EXPECT_EQ(launcher_try_pick_save_file("T", nullptr, 0, nullptr, out_, sizeof out_), -1);
  EXPECT_EQ(zenity_.calls(), 0);
}

TEST_F(Pickers, SelfTest) {
  {
    // The word "false" counts as off even though the variable is set.
    ScopedEnv off("VANTRO_UI_PICKER_SELFTEST", "false");
    EXPECT_EQ(launcher_file_picker_selftest(), 0);
  }
  ScopedEnv on("VANTRO_UI_PICKER_SELFTEST", "1");
  zenity_.answer({"/games/demo.gba"});
  testing::internal::CaptureStdout();
  EXPECT_EQ(launcher_file_picker_selftest(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[picker-selftest] native_available=1\n[picker-selftest] result=1 path=[/games/demo.gba]\n"
            "[picker-selftest] builtin_fallback=no\n");
  EXPECT_NE(zenity_.arguments_log().find("--title=Select game file\n"), std::string::npos);
}

}  // namespace
