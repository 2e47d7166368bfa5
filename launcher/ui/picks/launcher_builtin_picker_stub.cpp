// Stand-in for the built-in browser until it lands: a request that reaches it is answered with
// null at once, so every pick still ends in exactly one completion.
#include "launcher/ui/picks/launcher_pick.h"

void open_builtin_picker(LauncherModel*, PickRequest&& request) {
  PickRequest taken = std::move(request);
  if (taken.on_done) taken.on_done(nullptr);
}
bool builtin_picker_open() { return false; }
bool builtin_picker_inline() { return false; }
void draw_builtin_rom_picker_contents(const LauncherTheme&, bool) {}
