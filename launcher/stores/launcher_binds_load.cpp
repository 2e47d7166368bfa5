// Opening the active profile's store, gamepad bindings, the N64 field editor, and the NES
// light gun and camera keys.
#include "launcher/stores/genesis_binds.h"
#include "launcher/stores/gb_binds.h"
#include "launcher/stores/keybinds.h"
#include "launcher/stores/launcher_binds.h"
#include "launcher/stores/launcher_binds_internal.h"
#include "launcher/stores/n64_binds.h"
#include "launcher/stores/n64_pad_binds.h"
#include "launcher/stores/nes_binds.h"
#include "launcher/stores/psx_binds.h"
#include "launcher/stores/psx_pad_binds.h"

namespace launcher_binds {
// Opens the store that belongs to the active profile and sends later edits to it. Loading stores
// the two paths first, since the path helpers work from them, then initialises one family of
// stores and fills the model's rows by reading back from it. Edits take a player number from 1,
// turn it into a zero-based index, write to the store and then update the affected rows. PS1 and
// N64 pad bindings are filed under the controller's GUID, while Genesis and SNES ones go by player
// index.
void remember_paths(const char* config, const char* bindings);
}

using namespace launcher_binds;

namespace {

constexpr int kPlayers = 8;
constexpr int kPsxButtons = 24;
constexpr int kN64Inputs = 18;
constexpr int kGenesisButtons = 12;
constexpr int kCameraActions = 12;
constexpr int kKindButton = 1;
constexpr int kKindAxis = 2;

// A pad binding mirrored into the pad device of input.cfg.
void n64_mirror(int button, int kind, int index, int direction) {
  // A kind that is neither button nor axis keeps these two values, so clearing a pad binding
  // clears its mirror too. For an axis, direction 0 counts as positive: kind 2, index 3, direction
  // -1 is stored as VUI_N64_AXIS_NEG with code 3.
  int32_t type = VUI_N64_NONE;
  int32_t code = -1;
  if (kind == kKindButton) {
    type = VUI_N64_BUTTON;
    code = index;
  } else if (kind == kKindAxis) {
    type = direction >= 0 ? VUI_N64_AXIS_POS : VUI_N64_AXIS_NEG;
    code = index;
  }
  vui_n64_binds_set(bindings_path(), 1, button, 0, type, code);
}

}  // namespace

extern "C" {

// The paths are stored before the null test, so a call without a model still redirects the path
// helpers. The init calls must come before the refresh, which reads its rows from the stores.
void launcher_binds_load(LauncherModel* m, const char* config, const char* bindings) {
  remember_paths(config, bindings);
  if (m == nullptr) return;
  if (is(m, "psx")) {
    vui_psx_binds_init(bindings_path());
    vui_psx_pad_binds_init(psx_pad_file());
    // Reads names from the pad file, so it has to follow that store's init.
    launcher_binds_hydrate_psx_pad_names(m);
  } else if (is(m, "n64")) {
    vui_n64_binds_init(bindings_path());
    vui_n64_pad_binds_init(n64_pad_file());
  } else if (is(m, "nes")) {
    vui_nes_binds_init(bindings_path());
    // Both flags start as on, which is what the model gets if the getter leaves them alone.
    int mouse = 1, crosshair = 1;
    vui_nes_zapper_get(bindings_path(), &mouse, &crosshair);
    m->zapper_mouse = mouse != 0;
    m->zapper_crosshair = crosshair != 0;
  } else if (is(m, "genesis")) {
    vui_genesis_binds_init(bindings_path());
  } else if (is(m, "gb") || is(m, "gbc")) {
    vui_gb_binds_init(bindings_path());
  } else {
    // The keyboard store keeps keybinds.ini in the working folder whatever the bindings path.
    vantroui_keybinds_init(nullptr);
  }
  launcher_binds_refresh(m);
  // The refresh above covers player rows; the camera rows belong to no player and are filled
  // separately.
  if (is(m, "nes")) launcher_binds_refresh_camera(m);
  load_hotkey_rows(m);
}

// PS1 and N64 need a controller GUID and ignore the call without one. Genesis and SNES take
// players 1 and 2, and other profiles have no branch here. The row is then read back from the
// store, so it shows what was stored.
void launcher_binds_set_pad_button(LauncherModel* m, int player, int button, int kind, int index, int direction) {
  if (m == nullptr || player < 1 || player > kPlayers) return;
  const int p = player - 1;
  const char* guid = guid_of(m, p);
  if (is(m, "psx")) {
    if (button < 0 || button >= kPsxButtons || guid[0] == '\0') return;
    vui_psx_pad_binds_set(psx_pad_file(), guid, button, kind, index, direction);
    vui_psx_pad_binds_remember(psx_pad_file(), guid, m->pad_name[p], -1);
    vui_psx_pad_binds_label(psx_pad_file(), guid, button, m->pad_rows[p][button], kRowChars);
  } else if (is(m, "n64")) {
    if (button < 0 || button >= kN64Inputs || guid[0] == '\0') return;
    vui_n64_pad_binds_set(n64_pad_file(), guid, button, kind, index, direction);
    vui_n64_pad_binds_remember(n64_pad_file(), guid, m->pad_name[p], -1);
    // Keeps device 1 of the N64 bindings in step with the pad file; launcher_binds_reset_player
    // resets the same pair together.
    n64_mirror(button, kind, index, direction);
    vui_n64_pad_binds_source(n64_pad_file(), guid, button, m->pad_rows[p][button], kRowChars);
  } else if (is(m, "snes")) {
    if (player > 2) return;
    snes_set_pad_button(m, p, button, kind, index, direction);
  } else if (is(m, "genesis")) {
    if (player > 2 || button < 0 || button >= kGenesisButtons) return;
    vui_genesis_binds_set_pad(bindings_path(), p, button, kind, index, direction);
    reload_player_display(m, player);
  }
}

void launcher_binds_set_field(LauncherModel* m, int player, int input, int slot, int type, int code) {
  if (m == nullptr || !is(m, "n64") || player < 1 || player > kPlayers || input < 0 || input >= kN64Inputs) return;
  // A key goes to device 0 whatever the player uses. Another type goes to device 1 if the player's
  // source is a gamepad, else to device 0: for player 2, pad_source[1] == 2 selects device 1.
  const int device = type == VUI_N64_KEY ? 0 : (m->settings.pad_source[player - 1] == kGamepadSource ? 1 : 0);
  vui_n64_binds_set(bindings_path(), device, input, slot, type, code);
  // The N64 device maps have no player index, so one edit can change the rows of all players.
  launcher_binds_refresh(m);
}

// The store takes both flags at once, so each toggle below also passes the flag it did not change.
void launcher_binds_set_zapper(int mouse, int crosshair) { vui_nes_zapper_set(bindings_path(), mouse, crosshair); }

void launcher_model_toggle_zapper_mouse(LauncherModel* m) {
  if (m == nullptr || !m->zapper_offered) return;
  m->zapper_mouse = !m->zapper_mouse;
  launcher_binds_set_zapper(m->zapper_mouse, m->zapper_crosshair);
}

void launcher_model_toggle_zapper_crosshair(LauncherModel* m) {
  if (m == nullptr || !m->zapper_offered) return;
  m->zapper_crosshair = !m->zapper_crosshair;
  launcher_binds_set_zapper(m->zapper_mouse, m->zapper_crosshair);
}

void launcher_binds_set_camera(LauncherModel* m, int action, int code) {
  if (m == nullptr || !is(m, "nes") || action < 0 || action >= kCameraActions) return;
  vui_nes_camera_bind_set(bindings_path(), action, code);
  set_code_row(m->camera_rows[action], code);
}

// The defaults live in the store, so the rows are read back after the reset.
void launcher_binds_reset_camera(LauncherModel* m) {
  if (m == nullptr || !is(m, "nes")) return;
  vui_nes_camera_bind_reset(bindings_path());
  launcher_binds_refresh_camera(m);
}

void launcher_binds_refresh_camera(LauncherModel* m) {
  if (m == nullptr || !is(m, "nes")) return;
  for (int a = 0; a < kCameraActions; ++a) set_code_row(m->camera_rows[a], vui_nes_camera_bind_get(bindings_path(), a));
}

}  // extern "C"
