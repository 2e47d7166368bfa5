// Stand-in until the ROM patch box and the mods views land.
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_views.h"

void draw_patch_and_mods(LauncherModel*, const LauncherTheme&) {}
