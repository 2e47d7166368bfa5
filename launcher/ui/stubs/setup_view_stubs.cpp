// Stand-in until the first-run setup wizard lands.
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_views.h"

void draw_setup_wizard_modal(LauncherModel*, const LauncherTheme&) {}
