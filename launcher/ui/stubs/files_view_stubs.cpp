// Stand-ins until the game panel and the saves panel land: they draw nothing.
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_views.h"

void panel_game_draw(LauncherModel*, const LauncherTheme*) {}
void panel_save_draw(LauncherModel*, const LauncherTheme*) {}
