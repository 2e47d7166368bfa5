// Stand-ins until the controller page, player cards, pak panel and assist tools land.
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_views.h"

void panel_controller_draw(LauncherModel*, const LauncherTheme*) {}
void panel_controller_config_draw(LauncherModel*, const LauncherTheme*) {}
void panel_tpak_draw(LauncherModel*, const LauncherTheme*) {}
void draw_assist_tools(LauncherModel*, const LauncherTheme&) {}
