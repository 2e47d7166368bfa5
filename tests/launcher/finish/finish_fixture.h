// The null-backend fixture in the launcher's own style: its paddings and spacings decide where
// every row lands, so layouts are measured as the window draws them.
#pragma once

#include <cstring>

#include "launcher/window/launcher_backend_internal.h"
#include "ui_fixture.h"

namespace launcher_ui_test {

// This program's model with its game chosen and measured.
inline void with_game_chosen(LauncherModel* m) {
  this_programs_model(m);
  m->rom_chosen = true;
  std::strcpy(m->rom_path, "/games/velocaria.gba");
  std::strcpy(m->rom_label, "velocaria.gba");
  std::strcpy(m->rom_size_label, "16.00 MB (128 Mbit)");
}

class LauncherStyleTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    vui_backend::apply_style(theme_);
  }
};

}  // namespace launcher_ui_test
