// Stand-in for the launcher window until it is part of the build: the window never opens, so
// the boot glue appends nothing and the start-up check works from the arguments and the
// remembered-path files, as after a window that failed to open.
#include "launcher/launcher_entry.h"

extern "C" int vantro_launcher_run_window(const char* /*title*/, VantroLauncherCSettings* /*settings*/,
                                          const VantroLauncherCConfig* /*config*/, const void* /*reserved*/,
                                          const char* /*game_path*/, char* /*out_path*/, size_t /*out_size*/) {
  return VANTRO_LAUNCHER_NO_WINDOW;
}
