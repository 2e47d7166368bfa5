// The first-run setup wizard's frame entry: a modal that cannot be dismissed while the core
// keeps it open, replaced by the progress modal while a job runs.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cctype>
#include <cfloat>
#include <cstring>
#include <string>
#include <string_view>

#include <imgui_internal.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_model.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui/picks/launcher_pick.h"
#include "launcher/ui/setup/setup_views.h"
#include "launcher/ui/launcher_widgets.h"

namespace launcher_setup {

namespace {

// Decides each frame, from setup_open and job_running, which of two popups has the screen: the one
// that lost its turn is closed first, then the other is drawn. Inside the wizard popup the inline
// file browser goes before the pages, and a page that reports a started job hands over to the
// progress modal in the same frame. The other functions are helpers the pages share: translated
// text, popup ids, tags, buttons and tooltips.
constexpr float kWidth = 640;
constexpr float kWidthWithBrowser = 720;
constexpr float kMinWidth = 520;
constexpr float kMaxHeightShare = 0.92f;

// An empty needle matches any non-empty text, since std::search then returns the beginning.
bool contains_ignoring_case(std::string_view text, std::string_view needle) {
  auto same = [](char a, char b) {
    // tolower is undefined for negative values, which a plain char can give for bytes above 127;
    // hence the casts.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  return std::search(text.begin(), text.end(), needle.begin(), needle.end(), same) != text.end();
}

bool contains_any(const char* name, std::initializer_list<const char*> needles) {
  for (const char* n : needles)
    if (contains_ignoring_case(name, n)) return true;
  return false;
}

}  // namespace

// ImGui derives the id from "###" onward only, so the title may change with the language while the
// id stays that of "###" + id, the form used to open and close the popup.
std::string popup_label(const char* id) { return std::string(T(id)) + "###" + id; }

// GetID hashes with the current window's id stack, so this must be called from the same level the
// popup was opened at.
void close_popup_if_open(const char* id) {
  ImGuiContext& g = *GImGui;
  const ImGuiID popup = ImGui::GetID((std::string("###") + id).c_str());
  for (int n = 0; n < g.OpenPopupStack.Size; ++n)
    if (g.OpenPopupStack[n].PopupId == popup) {
      // Also closes the popups stacked above it and gives focus back to the window below. The
      // stack has shrunk after this, so the loop must not go on.
      ImGui::ClosePopupToLevel(n, true);
      return;
    }
}

SystemKind system_kind(const char* name) {
  if (name == nullptr || name[0] == '\0') return SystemKind::kOther;
  // The first match wins: "PS1" gives kPlayStation, while "Nintendo 64" matches no needle and ends
  // as kOther.
  if (contains_any(name, {"PLAYSTATION", "psx", "ps1"})) return SystemKind::kPlayStation;
  if (contains_any(name, {"GAME BOY ADVANCE", "gba"})) return SystemKind::kGameBoyAdvance;
  if (contains_any(name, {"SUPER NINTENDO", "snes"})) return SystemKind::kSuperNintendo;
  return SystemKind::kOther;
}

const char* T(const char* text) { return launcher_i18n_text(text); }

// Output longer than size - 1 bytes is cut and still terminated.
void tr_format(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The translation keeps the format's conversions: only its words change.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::vsnprintf(out, size, T(format), args);
#pragma GCC diagnostic pop
  va_end(args);
}

const char* game_title(const LauncherModel* m) {
  return (m->title != nullptr && m->title[0] != '\0') ? m->title : T("this game");
}

const char* media_noun(const LauncherModel* m) {
  return (m->media_noun != nullptr && m->media_noun[0] != '\0') ? m->media_noun : T("ROM");
}

void status_tag(bool ok, const LauncherTheme& th) {
  // The line's texts sit level with the label of the button that ends it.
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  w->DC.CurrLineSize.y = std::max(w->DC.CurrLineSize.y, kPathButtonHeight);
  // With a 16 pixel font the offset is (32 - 16) / 2 = 8. The max keeps a larger offset the line
  // already has.
  w->DC.CurrLineTextBaseOffset = std::max(w->DC.CurrLineTextBaseOffset, (kPathButtonHeight - ImGui::GetFontSize()) / 2);
  ImGui::PushStyleColor(ImGuiCol_Text, ok ? th.good : th.warn);
  ImGui::TextUnformatted(ok ? T("OK") : T("Needed"));
  ImGui::PopStyleColor();
  ImGui::SameLine();
}

bool button_if(const char* label, ImVec2 size, bool enabled) {
  if (!enabled) ImGui::BeginDisabled();
  const bool pressed = ImGui::Button(label, size);
  if (!enabled) ImGui::EndDisabled();
  return pressed && enabled;
}

void hover_tooltip(const char* text) {
  // ImGui reports a disabled item as not hovered unless this flag is given.
  if (text != nullptr && text[0] != '\0' && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    vui::tooltip_for_last_item(text);
}

}  // namespace launcher_setup

void draw_setup_wizard_modal(LauncherModel* m, const LauncherTheme& th) {
  using namespace launcher_setup;
  if (m == nullptr || !m->jobs_enabled) return;
  // Polled before the flags are read below, so a change it makes to them takes effect this frame.
  if (m->setup_open || m->job_running) launcher_model_poll_prepare_disc(m);
  // A modal left open but no longer drawn would still block the launcher behind it.
  if (!m->job_running) close_popup_if_open(kProgressPopup);
  if (!m->setup_open || m->job_running) close_popup_if_open(kWizardPopup);
  if (m->job_running) {
    draw_setup_progress_modal(m, th);
    return;
  }
  if (!m->setup_open) return;
  const std::string id = std::string("###") + kWizardPopup;
  // Opens it again whenever it is found closed while setup_open is still set.
  if (!ImGui::IsPopupOpen(id.c_str())) ImGui::OpenPopup(id.c_str());
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const bool browser_inline = builtin_picker_open() && builtin_picker_inline();
  ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(browser_inline ? kWidthWithBrowser : kWidth, 0));
  // The height follows the contents up to 92% of the work area: 920 on one 1000 high.
  ImGui::SetNextWindowSizeConstraints(ImVec2(kMinWidth, 0), ImVec2(FLT_MAX, vp->WorkSize.y * kMaxHeightShare));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse;
  // EndPopup may only be called when this returned true.
  if (!ImGui::BeginPopupModal(popup_label(kWizardPopup).c_str(), nullptr, flags)) return;
  bool job_started = false;
  if (browser_inline) {
    draw_builtin_rom_picker_contents(th, false);
  } else if (!m->toolchain_step || m->setup_step != 0) {
    job_started = draw_media_page(m, th);
  } else {
    job_started = draw_toolchain_page(m, th);
  }
  // Finishing clears setup_open: the popup closes with it. A started job takes the screen now.
  if (job_started || !m->setup_open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  // Drawn after EndPopup, so the progress popup opens at the launcher window's level, where
  // close_popup_if_open looks for it, and no frame passes without a modal.
  if (job_started && m->job_running) draw_setup_progress_modal(m, th);
}
