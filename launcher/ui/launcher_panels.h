// The table of panels the dashboard, settings and controller pages are composed from, and the
// page layouts that place them.
#ifndef GBAVANTRO_LAUNCHER_PANELS_H
#define GBAVANTRO_LAUNCHER_PANELS_H

#include <cstdint>

#include "launcher/core/launcher_records.h"
#include "launcher/ui/launcher_theme.h"

struct LauncherPanel {
  const char* id;  // a row with a null id ends the table
  int32_t page;    // 0 dashboard, 1 settings, 2 controller page
  int32_t zone;    // 0 main column, 1 side column, 2 full width
  bool (*available)(const LauncherModel*);  // null: always available
  void (*draw)(LauncherModel*, const LauncherTheme*);
};

extern const LauncherPanel kPanelRegistry[];

// The registry row for id when the profile's null-terminated list names it and its predicate
// accepts the model; else null.
const LauncherPanel* find_composed(const char* const* list, const char* id, LauncherModel* model);

// Page layouts. width is the window's logical width.
void draw_dashboard(LauncherModel* model, const LauncherTheme& theme, int width);
void draw_settings(LauncherModel* model, const LauncherTheme& theme);
// The settings page's two-column rule for an available width.
bool settings_two_columns(float available_width, const LauncherTheme& theme);

// Layout decisions the panels read.
extern bool g_game_fill_h;
extern bool g_save_fill_h;
extern bool g_settings_two_col;
// The host is the SUPER NINTENDO profile: the settings page says when changes are saved.
extern bool g_snes_settings;

// The panels' draw entries.
void panel_game_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_controller_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_identity_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_save_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_tpak_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_video_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_audio_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_input_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_system_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_solar_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_hotkeys_draw(LauncherModel* model, const LauncherTheme* theme);
void panel_controller_config_draw(LauncherModel* model, const LauncherTheme* theme);

extern "C" {
const char* launcher_backend_name(void);
const LauncherPanel* launcher_panels_all(void);
const LauncherPanel* launcher_panel_find(const char* id);
int launcher_panel_available(const LauncherPanel* panel, const LauncherModel* model);
}

#endif
