// The settings page drawn from a Game Boy Advance model on Dear ImGui's null backend, with the
// capabilities this program's boot glue switches on.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/ui/settings/display_rows.h"
#include "launcher/ui/settings/settings_panels.h"
#include "launcher/ui/launcher_views.h"
#include "ui_fixture.h"

namespace launcher_settings_test {

class SettingsTest : public launcher_ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    launcher_ui_test::this_programs_model(&m_);
    m_.screen_kind_offered = true;
    m_.view = 1;
    m_.settings.scale = 3;
    m_.settings.volume = 100;
    m_.settings.sample_rate = 32768;
    std::strcpy(m_.rom_size_label, "--");
  }
  void draw() { draw_ui(&m_, theme_, width_); }
  void ui_frame() {
    frame([&] { draw(); });
  }
  // Cards take their height from the frame before, and cards below them follow a frame later:
  // four frames leave the page where it stays.
  void settle() {
    for (int i = 0; i < 4; ++i) ui_frame();
  }
  // Clicks the item drawn with a translated label (the first one of the frame).
  void click_label(const std::string& label) {
    settle();
    const text_log::ItemRect* r = text_log::rect_of(label);
    ASSERT_NE(r, nullptr) << label;
    click((r->x0 + r->x1) * 0.5f, (r->y0 + r->y1) * 0.5f, [&] { draw(); });
  }
  void click_at(float x, float y) {
    click(x, y, [&] { draw(); });
  }
  // The right-aligned control of a labelled row in the display card (the card's last item, whose
  // rectangle the log cannot know): `inset` pixels left of the card's right edge.
  void click_display_control(const std::string& row_label, float inset) {
    settle();
    const text_log::ItemRect* r = text_log::rect_of(row_label);
    ImGuiWindow* disp = child("disp");
    ASSERT_TRUE(r != nullptr && disp != nullptr) << row_label;
    click_at(disp->ContentRegionRect.Max.x - inset, (r->y0 + r->y1) * 0.5f);
  }
  using Controls = void (*)(LauncherModel*, const LauncherTheme&);
  // A panel's section drawn alone in a 520-pixel window, then a marker label, so the log knows
  // where the section's last labelled item lies too.
  void panel(Controls controls) {
    frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(520, 800));
      ImGui::Begin("panel_host");
      controls(&m_, theme_);
      launcher_i18n_text("(end)");
      ImGui::End();
    });
  }
  void panel_click(Controls controls, const std::string& label) {
    panel(controls);
    panel(controls);
    const text_log::ItemRect* r = text_log::rect_of(label);
    ASSERT_NE(r, nullptr) << label;
    mouse((r->x0 + r->x1) / 2, (r->y0 + r->y1) / 2);
    panel(controls);
    ImGui::GetIO().MouseDown[0] = true;
    panel(controls);
    ImGui::GetIO().MouseDown[0] = false;
    panel(controls);
  }
  // The translated labels of the last frame that appear in `wanted`, in their order.
  static std::vector<std::string> labels_among(const std::vector<std::string>& wanted) {
    std::vector<std::string> out;
    for (const std::string& t : text_log::frame_texts())
      for (const std::string& w : wanted)
        if (t == w) out.push_back(t);
    return out;
  }

  LauncherModel m_{};
  int width_ = 1100;
};

}  // namespace launcher_settings_test
