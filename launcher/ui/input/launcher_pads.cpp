// Storage of the frame loop's controller list; it lives with the views that read it so that they
// can be drawn without a window.
#include "launcher/ui/input/launcher_pads.h"

LauncherPadInfo g_pads[kLauncherMaxPads];
int32_t g_pad_count = 0;
