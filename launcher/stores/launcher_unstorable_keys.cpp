// Keys that keybinds.ini and config.ini [KeyMap] cannot keep. The game's reader of both files,
// and the launcher's own [KeyMap] reader, cut a value at its first '#', and neither file format
// has an escape both sides read: a key whose SDL name holds a '#' ("#" on some layouts,
// "Keypad #") would come back as another name or none. The capture refuses such keys instead.
#include <cstring>

#include "launcher/platform/launcher_sdl_names.h"
#include "launcher/stores/launcher_binds.h"
#include "launcher/stores/launcher_binds_internal.h"

namespace {

const char* with_hash(const char* name) { return name != nullptr && std::strchr(name, '#') != nullptr ? name : nullptr; }

// The profiles whose player buttons the keyboard store keeps (the dispatcher's last branch).
bool keybinds_store(const LauncherModel* m) {
  using launcher_binds::is;
  return !is(m, "n64") && !is(m, "psx") && !is(m, "gb") && !is(m, "gbc") && !is(m, "nes") && !is(m, "genesis");
}

}  // namespace

extern "C" const char* launcher_binds_unstorable_key(const LauncherModel* model, int scancode) {
  if (model == nullptr || !keybinds_store(model)) return nullptr;
  return with_hash(vantro_sdl_scancode_name(scancode));
}

extern "C" const char* launcher_binds_unstorable_hotkey(int keycode) { return with_hash(vantro_sdl_key_name(keycode)); }
