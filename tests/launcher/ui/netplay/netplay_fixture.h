// A launcher model with the fake netplay table, in a fresh working folder, over Dear ImGui's
// null backend.
#pragma once

#include <filesystem>
#include <memory>

#include "fake_netplay.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/emoji/vantro_emoji.h"
#include "launcher/online/vantro_moderation.h"
#include "launcher/ui/launcher_emoji_sprites.h"
#include "support/temp_dir.h"
#include "ui_fixture.h"

namespace netplay_test {

class NetplayTest : public launcher_ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    clear_emoji();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(work_.path());
    vantro_moderation_load(work_.path().c_str());
    model_ = std::make_unique<LauncherModel>();
    model_->profile = &kSystemProfileGba;
    model_->disc_selected = -1;
    model_->netplay_enabled = true;
    model_->netplay = &fake_.table;
    model_->max_players = 2;
    model_->np.netplay_mode = 2;
    std::snprintf(model_->host_port, sizeof model_->host_port, "7777");
  }
  void TearDown() override {
    std::filesystem::current_path(old_cwd_);
    clear_emoji();
    UiTest::TearDown();
  }
  // The sprite store and the flag sheet live for the process: each case starts with neither.
  static void clear_emoji() {
    g_emoji_sprites.clear();
    g_emoji_lookup.clear();
    g_emoji_px = 0;
    g_emoji_sprite_bytes = 0;
    g_emoji_atlas_dirty = false;
    vantro_emoji::unload_flags_for_tests();
  }
  LauncherModel* m() { return model_.get(); }
  std::filesystem::path cwd() const { return work_.path(); }

  FakeNetplay fake_;

 private:
  gbavantro::testing::TempDir work_;
  std::filesystem::path old_cwd_;
  std::unique_ptr<LauncherModel> model_;
};

}  // namespace netplay_test
