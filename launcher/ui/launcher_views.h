// The launcher's views: the router that draws one whole frame, its header, footer and confirm
// modals, and the views other parts of the launcher supply.
#ifndef GBAVANTRO_LAUNCHER_VIEWS_H
#define GBAVANTRO_LAUNCHER_VIEWS_H

#include "launcher/core/launcher_records.h"
#include "launcher/ui/launcher_theme.h"

// One whole launcher frame; width is the window's logical width.
void draw_ui(LauncherModel* model, const LauncherTheme& theme, int width);
void draw_header(LauncherModel* model, const LauncherTheme& theme);
void draw_footer(LauncherModel* model, const LauncherTheme& theme);
// The confirm modals and the built-in browser's modal, in their drawing order.
void draw_confirm_modals(LauncherModel* model, const LauncherTheme& theme);
// The hover text of a disabled PLAY, by the model's first unmet condition (not yet translated).
const char* play_disabled_reason(const LauncherModel* model);

// Views and modals of the setup wizard, patch box, assist tools and netplay front end.
void draw_setup_wizard_modal(LauncherModel* model, const LauncherTheme& theme);
void draw_patch_and_mods(LauncherModel* model, const LauncherTheme& theme);
void draw_assist_tools(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay(LauncherModel* model, const LauncherTheme& theme);
void draw_lobby(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_mode_page(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_sign_in(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_footer(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_lobby_switch(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_player_button(LauncherModel* model, const LauncherTheme& theme);
void draw_netplay_modals(LauncherModel* model, const LauncherTheme& theme);

#endif
