// The launcher's Dear ImGui life inside an open window: context and backends, textures and
// fonts, the event pump with binding captures, one drawn frame per turn.
#ifndef GBAVANTRO_LAUNCHER_BACKEND_H
#define GBAVANTRO_LAUNCHER_BACKEND_H

#include "launcher/core/launcher_records.h"
#include "launcher/ui/launcher_theme.h"

// Runs until the model's result is set or the window closes; returns 1 Play, 2 closed,
// 3 relaunch.
int launcher_backend_run(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme* theme);

#endif
