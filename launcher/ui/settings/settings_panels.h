// Section drawers of the settings page's panels (the registry draws them through the panel_*
// entries of launcher_panels.h).
#ifndef GBAVANTRO_LAUNCHER_SETTINGS_PANELS_H
#define GBAVANTRO_LAUNCHER_SETTINGS_PANELS_H

#include "launcher/core/launcher_records.h"
#include "launcher/ui/launcher_theme.h"

void draw_audio_controls(LauncherModel* model, const LauncherTheme& theme);
void draw_system_controls(LauncherModel* model, const LauncherTheme& theme);
void draw_solar_controls(LauncherModel* model, const LauncherTheme& theme);
void draw_input_controls(LauncherModel* model, const LauncherTheme& theme);
void draw_identity_controls(LauncherModel* model, const LauncherTheme& theme);

#endif
