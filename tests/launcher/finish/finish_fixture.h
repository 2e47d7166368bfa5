// The null-backend fixture in the launcher's own style: its paddings and spacings decide where
// every row lands, so layouts are measured as the window draws them.
#pragma once

#include "launcher/window/launcher_backend_internal.h"
#include "ui_fixture.h"

namespace launcher_ui_test {

class LauncherStyleTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    vui_backend::apply_style(theme_);
  }
};

}  // namespace launcher_ui_test
