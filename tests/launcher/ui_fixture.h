// Dear ImGui on a null backend: a context with the launcher's Latin font in a built atlas and a
// display size, frames drawn to draw lists without any window or GL.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <functional>
#include <string>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_theme.h"
#include "text_log.h"

namespace launcher_ui_test {

inline constexpr float kWindowW = 1100, kWindowH = 880;

// The model as this program's boot glue gives it to the views: the Game Boy Advance profile, the
// game's title, a BIOS in use and no discs.
inline void this_programs_model(LauncherModel* m) {
  m->profile = &kSystemProfileGba;
  m->title = "Velocaria (USA)";
  m->system_name = "GAME BOY ADVANCE";
  m->media_noun = "ROM";
  m->bios_used = true;
  m->disc_selected = -1;
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vui::create_context();
    ImGuiIO& io = ImGui::GetIO();
    const std::string font = std::string(GBAVANTRO_BUILD_DIR) + "/assets/fonts/LatoLatin-Regular.ttf";
    static const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
    ImFontConfig config;
    config.OversampleH = config.OversampleV = 2;
    ASSERT_NE(io.Fonts->AddFontFromFileTTF(font.c_str(), theme_.text_body, &config, kRanges), nullptr) << font;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
    io.DisplaySize = ImVec2(kWindowW, kWindowH);
    io.DeltaTime = 1.0f / 60.0f;
    io.KeyMap[ImGuiKey_Backspace] = kBackspace;
    io.KeyMap[ImGuiKey_Escape] = kEscape;
    io.KeyMap[ImGuiKey_Space] = kSpace;
    io.KeyMap[ImGuiKey_Enter] = kEnter;
    g_th = &theme_;
  }
  void TearDown() override {
    g_th = nullptr;
    ImGui::DestroyContext();
  }

  // One frame. Events a test sets up before it stand for the events of this loop turn; the turn
  // after it starts by applying what the compatibility layer held back.
  void frame(const std::function<void()>& draw) {
    text_log::begin_frame();
    ImGui::NewFrame();
    vui::after_new_frame();
    draw();
    ImGui::Render();
    vui::begin_frame_events();
  }
  void mouse(float x, float y) { ImGui::GetIO().MousePos = ImVec2(x, y); }
  // Press and release over two frames at (x, y).
  void click(float x, float y, const std::function<void()>& draw) {
    mouse(x, y);
    frame(draw);
    ImGui::GetIO().MouseDown[0] = true;
    frame(draw);
    ImGui::GetIO().MouseDown[0] = false;
    frame(draw);
  }
  // A child window of the launcher by its name ("body", "dash_l" ...), or null.
  static ImGuiWindow* child(const char* name) {
    const std::string needle = std::string("/") + name + "_";
    for (ImGuiWindow* w : GImGui->Windows)
      if (std::string(w->Name).find(needle) != std::string::npos && w->Active) return w;
    return nullptr;
  }
  // PLAY's rectangle, from the body child and the footer's layout.
  static ImRect play_rect() {
    ImGuiWindow* launcher = ImGui::FindWindowByName("##launcher");
    ImGuiWindow* body = child("body");
    EXPECT_NE(body, nullptr);
    const float footer_y = body->Pos.y + body->Size.y + ImGui::GetStyle().ItemSpacing.y;
    const float right = launcher->ContentRegionRect.Max.x;
    const float top = footer_y + 1.5f + 22.25f;
    return ImRect(right - 210, top, right, top + 46);
  }

  static constexpr int kBackspace = 42, kEscape = 41, kSpace = 44, kEnter = 40;
  LauncherTheme theme_ = launcher_theme_build("gba");
};

}  // namespace launcher_ui_test
