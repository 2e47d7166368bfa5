// Stand-in for the media verdict block of disc profiles, which the files views supply: a weak
// definition, so that theirs replaces it wherever both are linked.
#include "launcher/ui/setup/setup_views.h"

__attribute__((weak)) void draw_verdict_block(LauncherModel*, const LauncherTheme&, float) {}
