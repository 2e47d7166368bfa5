// Mutation fuzz of the start-up road's readers of outside text: LNG_SCRIPT, config.ini
// [KeyMap], [GamepadMap] and [Controller.<guid>]. Under the asan preset they must stay clean;
// in every build the rows they fill stay terminated and short.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "launcher/stores/launcher_binds.h"
#include "launcher/core/launcher_capture.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/core/launcher_profiles.h"
#include "stores_mutator.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

// Each test draws this many mutated inputs, and a round that is skipped still counts.
constexpr int kRounds = 300;
// The seeds, the tokens and launcher_model_set_source share this id, so a [Controller.<guid>]
// section that survives mutation matches the pad in the model.
constexpr const char* kGuid = "03000000de280000ff11000001000000";

// A row may hold at most 31 characters before its terminator. A fatal assertion here leaves only
// this helper, so the calling loop goes on to the next row.
void expect_row(const char* row) {
  ASSERT_LT(std::strlen(row), 32u);
}

// Moves each test into its own temporary folder, because the tests name config.ini without a path.
class StartupFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    model_ = std::make_unique<LauncherModel>();
  }
  // Runs before dir_ is destroyed, so the process is no longer inside the folder when it goes
  // away.
  void TearDown() override { std::filesystem::current_path(old_); }
  gbavantro::testing::TempDir dir_;
  std::filesystem::path old_;
  std::unique_ptr<LauncherModel> model_;
};

TEST_F(StartupFuzz, ConfigIniReaders) {
  stores_test::Mutator mutator(
      {"[KeyMap]\nPause = Shift+P # c\nTurbo = None\n", "[GamepadMap]\nControls = A, B, X, Y\r\nControlsP2=,,,\n",
       std::string("[Controller.") + kGuid + "]\nControls = A, B\nDeadzone = 35\nName = Pad\nNameCustom = 1\n",
       "\xef\xbb\xbf[keymap]\n\tfullscreen\t=\tCtrl+Return\n;x\n#y\n[GAMEPADMAP]\ncontrols = Lb,Rb\n"},
      {"[", "]", "=", ",", "#", ";", " ", "\t", "\r\n", "\n", "[KeyMap]", "[GamepadMap]",
       std::string("[Controller.") + kGuid + "]", "Controls", "ControlsP2", "Deadzone", "-99999999999", "Name",
       "None", "(unbound)", "DpadUp", "L2", "\xe2\x80\xa6", std::string(900, 'z')},
      35);
  for (int round = 0; round < kRounds; ++round) {
    const std::string text = mutator.next();
    dir_.write("config.ini", text);
    *model_ = LauncherModel{};
    // Even rounds load as GBA and odd rounds as SNES. The pad profile checks below use the same
    // parity, so both tests must change together.
    model_->profile = (round % 2 == 0) ? &kSystemProfileGba : &kSystemProfileSnes;
    launcher_model_set_source(model_.get(), 0, 2, 1, "Pad", kGuid);
    launcher_binds_load(model_.get(), "config.ini", "keybinds.ini");
    for (const char* row : model_->hotkey_rows) expect_row(row);
    if (round % 2 == 1) {
      launcher_binds_snes_profile_exists(model_.get(), 1);
      launcher_binds_apply_snes_pad_profile(model_.get(), 1);
      ASSERT_GE(model_->settings.pad_deadzone[0], 0);
      ASSERT_LE(model_->settings.pad_deadzone[0], 100);
      // Reading from byte 32 requires a terminator among bytes 32 to 63, even when the name itself
      // ended earlier.
      expect_row(model_->pad_name[0] + 32);  // the name's second half stays a terminated string
      ASSERT_LT(std::strlen(model_->pad_name[0]), 64u);
      for (int p = 0; p < 2; ++p) {
        for (int b = 0; b < 12; ++b) expect_row(model_->pad_rows[p][b]);
      }
    }
  }
}

TEST_F(StartupFuzz, ScriptReader) {
  // The script steps and the flush at the end of each round use SDL's event queue, so the event
  // subsystem must be up first.
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
  stores_test::Mutator mutator({"view:settings;wait:2;shot:a.png", "player:3;capbtn:4;caphk:17;key:Return",
                                "text:\xc3\xa9\xc3\xa9;size:10x10;click:1.5,2;quit", std::string(3000, ';')},
                               {";", ":", " ", "view:", "player:", "capbtn:", "caphk:", "size:", "click:", "key:",
                                "text:", "wait:", "shot:", "quit", "-2147483649", "99999999999", "\xff",
                                std::string(300, 'q')},
                               36);
  LauncherPlatform platform{};  // no window: size, click and shot do nothing
  for (int round = 0; round < kRounds; ++round) {
    std::string script = mutator.next();
    // The mutator can insert NUL bytes, and c_str() would end the variable's value at the first
    // one, hiding the rest of the script.
    script.erase(std::remove(script.begin(), script.end(), '\0'), script.end());
    if (script.find("shot:") != std::string::npos) continue;  // files are not the reader's business
    gbavantro::testing::ScopedEnv env("LNG_SCRIPT", script.c_str());
    testing::internal::CaptureStderr();
    launcher_debug_init();
    *model_ = LauncherModel{};
    // A round ends once result is set. Otherwise the break at frame 71 ends it, after 72 steps.
    for (int frame = 0; frame < 80 && model_->result == 0; ++frame) {
      launcher_debug_step(&platform, model_.get());
      model_->config_page = model_->config_page < 0 ? 0 : model_->config_page;
      // Ends a capture the script started, so it does not carry over into the next frame.
      if (model_->capture_active) launcher_model_cancel_capture(model_.get());
      if (model_->result == 0 && frame > 70) break;
    }
    // Closes the capture opened above and drops its text; GoogleTest allows only one stderr
    // capture at a time.
    testing::internal::GetCapturedStderr();
    ASSERT_GE(model_->config_page, 0);
    ASSERT_LE(model_->config_page, 7);
    // Events left in the queue would otherwise reach the next round's script.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  SDL_Quit();
}

}  // namespace
