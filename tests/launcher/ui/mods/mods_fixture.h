// The mods views on Dear ImGui's null backend over a fake mods host.
#pragma once

#include <imgui.h>

#include <functional>

#include "fake_mod_host.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/ui/mods/mod_table.h"
#include "launcher/ui/mods/mod_views.h"
#include "ui_fixture.h"

namespace launcher_mods_test {

class ModsTest : public launcher_ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    m_.profile = &kSystemProfileGba;
    m_.disc_selected = -1;
  }
  void use(unsigned entries, int conceal = 0) {
    table_ = fake_mods::table(host_, entries, conceal);
    m_.mods = &table_;
  }
  // One full-window frame drawing body.
  void draw_in_window(const std::function<void()>& body) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(launcher_ui_test::kWindowW, launcher_ui_test::kWindowH));
    ImGui::Begin("##mods_test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    body();
    ImGui::End();
  }
  void packages() {
    frame([&] { draw_in_window([&] { draw_mod_packages(&m_, theme_); }); });
  }
  void features() {
    frame([&] { draw_in_window([&] { draw_mod_features(&m_, theme_); }); });
  }
  // Clicks the centre of the item drawn with a translated label in the last frame.
  void click_label(const char* label, const std::function<void()>& draw) {
    const text_log::ItemRect* r = text_log::rect_of(label);
    ASSERT_NE(r, nullptr) << label;
    click((r->x0 + r->x1) / 2, (r->y0 + r->y1) / 2, draw);
  }

  LauncherModel m_{};
  fake_mods::FakeModHost host_;
  VantroLauncherCModCallbacks table_{};
};

}  // namespace launcher_mods_test
