// The cards of the controller page, each in a file of its own, and the few helpers they share.
#ifndef GBAVANTRO_LAUNCHER_CONTROLLER_CARDS_H
#define GBAVANTRO_LAUNCHER_CONTROLLER_CARDS_H

#include <cstring>

#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_records.h"
#include "launcher/ui/launcher_theme.h"

namespace controller_cards {

inline constexpr int kSourceNone = 0, kSourceKeyboard = 1, kSourceController = 2;
inline constexpr int kMaxPlayerIndex = VANTRO_LAUNCHER_PLAYERS - 1;

inline const char* T(const char* text) { return launcher_i18n_text(text); }

inline bool profile_is(const LauncherModel* m, const char* id) {
  return m != nullptr && m->profile != nullptr && m->profile->id != nullptr && std::strcmp(m->profile->id, id) == 0;
}

// The edited player, 0-based.
inline int page_player(const LauncherModel* m) {
  return m->config_page < 0 ? 0 : (m->config_page > kMaxPlayerIndex ? kMaxPlayerIndex : m->config_page);
}

// The player has a controller chosen as its source.
inline bool chosen_gamepad(const LauncherModel* m, int player) {
  return m->settings.pad_source[player] == kSourceController && m->settings.pad_guid[player][0] != '\0';
}

// Name of a profile button, "?" outside the profile.
inline const char* button_name(const LauncherModel* m, int button) {
  if (m->profile == nullptr || button < 0 || button >= m->profile->pad_button_count) return "?";
  const char* name = m->profile->pad_buttons[button].name;
  return name != nullptr ? name : "?";
}

// A binding button drawn on the accent colour while it listens.
bool listening_button(const char* label, const ImVec2& size, const LauncherTheme& theme);

// Bordered full-width cards whose height follows their content.
void begin_page_card(const char* id);
void end_page_card();

// Cards, in page order.
void draw_source_card(LauncherModel* model, const LauncherTheme& theme, int player);
void draw_gamepad_profile_buttons(LauncherModel* model, const LauncherTheme& theme, int player);
void draw_pak_card(LauncherModel* model, const LauncherTheme& theme, int player);
void draw_mouse_card(LauncherModel* model, const LauncherTheme& theme);
void draw_motion_card(LauncherModel* model, const LauncherTheme& theme);
void draw_camera_card(LauncherModel* model, const LauncherTheme& theme);
void draw_generic_binds(LauncherModel* model, const LauncherTheme& theme, int player);
void draw_psx_binds(LauncherModel* model, const LauncherTheme& theme, int player);
void draw_zapper_card(LauncherModel* model, const LauncherTheme& theme);
void draw_assist_binds_card(LauncherModel* model, const LauncherTheme& theme);

}  // namespace controller_cards

#endif
