// The setup views' fixture: a model with setup jobs on and the wizard open on its media page,
// drawn inside a launcher window on Dear ImGui's null backend.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "launcher/ui/launcher_views.h"
#include "launcher/ui/setup/setup_views.h"
#include "support/temp_dir.h"
#include "ui_fixture.h"

namespace launcher_ui_test {

class SetupViewsTest : public UiTest {
 protected:
  // A finished wizard remembers the chosen files in the working folder: a folder of the case's
  // own, not the one every test executable shares.
  void SetUp() override {
    UiTest::SetUp();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(work_.path());
    m_.title = "Test Game";
    m_.media_noun = "ROM";
    m_.jobs_enabled = true;
    m_.setup_open = true;
    m_.setup_step = 1;
    m_.disc_selected = -1;
    std::strcpy(m_.rom_size_label, "--");
  }
  void TearDown() override {
    std::filesystem::current_path(old_cwd_);
    UiTest::TearDown();
  }
  void draw() {
    ImGui::Begin("##launcher");
    draw_setup_wizard_modal(&m_, theme_);
    ImGui::End();
  }
  void frames(int n = 2) {
    for (int i = 0; i < n; ++i) frame([&] { draw(); });
  }
  static ImGuiWindow* popup(const char* name) {
    for (ImGuiWindow* w : GImGui->Windows)
      if (std::strstr(w->Name, name) != nullptr && w->Active) return w;
    return nullptr;
  }
  // Whether any vertex of the window's draw list has exactly this colour.
  static bool draws_colour(ImGuiWindow* w, const ImVec4& colour) {
    const ImU32 c = ImGui::ColorConvertFloat4ToU32(colour);
    for (const ImDrawVert& v : w->DrawList->VtxBuffer)
      if (v.col == c) return true;
    return false;
  }
  // The filled share of the progress bar: the extent of the bar colour's vertices over the frame.
  static float bar_fill(ImGuiWindow* w) {
    const ImU32 fill = ImGui::GetColorU32(ImGuiCol_PlotHistogram);
    float lo = 1e9f, hi = -1e9f;
    for (const ImDrawVert& v : w->DrawList->VtxBuffer)
      if (v.col == fill) lo = std::min(lo, v.pos.x), hi = std::max(hi, v.pos.x);
    const float width = w->ContentRegionRect.GetWidth();
    return hi < lo ? 0.0f : (hi - lo) / width;
  }
  void job(const char* status, float progress) {
    m_.job_running = true;
    std::snprintf(m_.job_status, sizeof m_.job_status, "%s", status);
    m_.job_progress = progress;
  }

  LauncherModel m_{};

 private:
  gbavantro::testing::TempDir work_;
  std::filesystem::path old_cwd_;
};

}  // namespace launcher_ui_test
