// The footer strip: the separator, the view's own control (skip checkbox or Restore Defaults)
// and the play row with PLAY (RESUME from a running game), QUIT GAME and NETPLAY.
#include <cstdio>
#include <cstring>
#include <imgui.h>
#include <imgui_internal.h>

#include "launcher/core/launcher_capture.h"
#include "launcher/core/launcher_i18n.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/core/launcher_model.h"
#include "launcher/media/launcher_rom_patch.h"
#include "launcher/core/launcher_settings_ops.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui/mods/mod_table.h"
#include "launcher/ui/launcher_widgets.h"

namespace {

constexpr float kSeparatorH = 1.5f;
constexpr float kRowOffset = 22.25f;
constexpr float kRowH = 46;
constexpr float kPlayW = 210;
constexpr float kSecondaryW = 170;
constexpr float kRowGap = 12;
constexpr float kRestoreW = 150, kRestoreH = 34, kRestoreTop = 6;


const char* T(const char* s) { return launcher_i18n_text(s); }

ImU32 colour(ImVec4 c, float alpha_factor) {
  c.w *= alpha_factor;
  return ImGui::ColorConvertFloat4ToU32(c);
}

// True only on the frame a key goes down: Backspace is read without key repeat, and the controller
// input counts only while its held time is still zero, so holding either moves the focus once.
// Text entry, an active widget or an open popup turns the shortcut off, so Backspace in a text
// field keeps deleting characters.
bool focus_shortcut_pressed() {
  ImGuiContext& g = *GImGui;
  const ImGuiIO& io = g.IO;
  if (io.WantTextInput || g.ActiveId != 0 || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) return false;
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Backspace), false)) return true;
  // The controller's right face button reaches 1.86 as the Cancel navigation input.
  if (io.NavInputs[ImGuiNavInput_Cancel] > 0.0f && io.NavInputsDownDuration[ImGuiNavInput_Cancel] == 0.0f) return true;
  return vui::start_button_pressed();
}

bool is_netplay_footer_view(int view) { return view == 3 || view == 7; }

// The checks run in a fixed order: a blocking BIOS raises its prompt and ends the press, then the
// ROM patch is prepared, and only then are the mods applied. The result becomes 1 only when both
// later steps succeed. If preparation fails while an offered patch is switched on, the launcher
// moves to view 4 instead.
void press_play(LauncherModel* m) {
  if (launcher_model_bios_blocks_play(m)) {
    launcher_model_bios_play_prompt(m);
    return;
  }
  if (launcher_model_prepare_rom_patch(m)) {
    // A refused mods step keeps the launcher open with the host's reason on the mods status line.
    if (apply_mods_for_play(m)) m->result = 1;
    return;
  }
  if (m->rom_patch_offered && m->settings.rom_patch_enabled) launcher_model_set_view(m, 4);
}

void draw_play_row(LauncherModel* m, const ImVec2& origin, float w, float row_top) {
  const bool move_focus = focus_shortcut_pressed();
  bool focus_taken = false;
  // Must be called straight after a button, because it focuses the last item drawn. The first
  // button to call it wins, so QUIT GAME or NETPLAY takes the focus before PLAY when one of them
  // is shown.
  const auto take_focus = [&] {
    if (move_focus && !focus_taken) {
      vui::focus_last_item();
      focus_taken = true;
    }
  };
  // The row is laid out from the right edge. With w = 800, PLAY starts at 590 and the second
  // button at 590 - 170 - 12 = 408.
  const float play_x = origin.x + w - kPlayW;
  const float second_x = play_x - kSecondaryW - kRowGap;
  if (m->in_game) {
    ImGui::SetCursorScreenPos(ImVec2(second_x, row_top));
    if (ImGui::Button(T("QUIT GAME"), ImVec2(kSecondaryW, kRowH))) m->result = 2;
    take_focus();
  } else if (m->netplay_enabled && m->view >= 0 && m->view <= 2) {
    ImGui::SetCursorScreenPos(ImVec2(second_x, row_top));
    if (ImGui::Button(T("NETPLAY"), ImVec2(kSecondaryW, kRowH))) launcher_model_set_view(m, 8);
    take_focus();
  }
  if (m->view == 8) return;
  // A blocking BIOS still leaves the button enabled, since the press has to reach press_play for
  // the prompt to appear.
  const bool enabled = launcher_model_can_launch(m) || launcher_model_bios_blocks_play(m);
  ImGui::SetCursorScreenPos(ImVec2(play_x, row_top));
  const bool pressed = neon_cta("##play", T(m->in_game ? "RESUME" : "PLAY"), ImVec2(kPlayW, kRowH), enabled, true);
  if (enabled) {
    ImGui::SetItemDefaultFocus();
    take_focus();
  } else {
    vui::tooltip_for_last_item(T(play_disabled_reason(m)));
  }
  if (pressed) press_play(m);
}

}  // namespace

// Returns either a literal or the shared static buffer, which the next call overwrites, so use the
// text at once. A missing BIOS is reported before any problem with the ROM or disc.
const char* play_disabled_reason(const LauncherModel* m) {
  static char text[128];
  const char* noun = m->media_noun != nullptr ? m->media_noun : "ROM";
  if (m->bios_used && !m->bios_verified) return "Select a valid BIOS first (or Use OpenBIOS when this build allows it).";
  bool verified = false;
  if (m->rom_chosen && std::strcmp(m->rom_size_label, "--") != 0) {
    // Disc media with status 0 or 3 gets the "verified" wording even while a job runs; other
    // chosen media get the wait message during a job.
    if (m->profile != nullptr && m->profile->disc_media == 1 && (m->disc_status == 0 || m->disc_status == 3))
      verified = true;
    else if (m->job_running)
      return "Wait for the current setup job to finish";
  }
  if (verified) std::snprintf(text, sizeof text, "Select a verified %s first", noun);
  else std::snprintf(text, sizeof text, "Select a valid %s first", noun);
  return text;
}

void draw_footer(LauncherModel* m, const LauncherTheme& th) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 left = colour(th.border, 0.2f), right = colour(th.accent_text, 0.7f);
  // Corner colours run clockwise from the top left, so this order fades from left to right.
  dl->AddRectFilledMultiColor(origin, ImVec2(origin.x + w, origin.y + kSeparatorH), left, right, right, left);
  const float row_top = origin.y + kSeparatorH + kRowOffset;
  if (m->view == 0) {
    const float h = ImGui::GetFrameHeight();
    // Centres the checkbox in the 46 px row: a 22 px frame moves down by 12.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, row_top + (kRowH - h) * 0.5f));
    bool ticked = m->settings.skip_launcher != 0;
    if (ImGui::Checkbox(T("Skip launcher on boot"), &ticked)) launcher_model_request_skip_toggle(m);
  } else if (m->view == 1 && launcher_model_can_restore_defaults(m)) {
    ImGui::SetCursorScreenPos(ImVec2(origin.x, row_top + kRestoreTop));
    if (ImGui::Button(T("Restore Defaults"), ImVec2(kRestoreW, kRestoreH))) launcher_model_request_restore_defaults(m);
  }
  // These views draw no control of their own above, so the netplay footer starts with the cursor
  // still at the footer's origin, not at row_top.
  if (is_netplay_footer_view(m->view)) {
    draw_netplay_footer(m, th);
    return;
  }
  draw_play_row(m, origin, w, row_top);
}
