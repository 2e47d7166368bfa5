/* The bindings dispatcher: the views change bindings through these operations with the model
 * and a player number (from 1); the dispatcher picks the store of the active profile, writes
 * the change at once and rewrites the model's display rows. It also owns the launcher's hotkey
 * map in config.ini [KeyMap] and routes the gamepad-profile operations. Operations outside a
 * profile's ranges do nothing; nothing is reported. Main thread only. */
#ifndef GBAVANTRO_LAUNCHER_BINDS_H
#define GBAVANTRO_LAUNCHER_BINDS_H

#include "launcher/core/launcher_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LAUNCHER_HOTKEY_COUNT 18

/* Binding codes: 0 unbound, 1..512 SDL scancodes, 513..517 mouse buttons 1..5. */
extern const char* const kHotkeyKey[LAUNCHER_HOTKEY_COUNT]; /* config.ini [KeyMap] key names */
extern const char* const kHotkeyDef[LAUNCHER_HOTKEY_COUNT]; /* shown while config.ini lacks the key */

/* Both paths are kept as given (not copied): they must outlive the launcher. */
void launcher_binds_load(LauncherModel* model, const char* config_path, const char* bindings_path);
void launcher_binds_refresh(LauncherModel* model);
void reload_player_display(LauncherModel* model, int player);
void launcher_binds_set_button(LauncherModel* model, int player, int button, int code);
void launcher_binds_set_button_slot(LauncherModel* model, int player, int button, int slot, int code);
/* kind 0 cleared, 1 controller button, 2 controller axis (direction +1 or -1). */
void launcher_binds_set_pad_button(LauncherModel* model, int player, int button, int kind, int index, int direction);
void launcher_binds_set_field(LauncherModel* model, int player, int input, int slot, int type, int code);
void launcher_binds_reset_player(LauncherModel* model, int player);
/* key: an SDL key code (0 unbinds); mods: SDL's modifier state. */
void launcher_binds_set_hotkey(LauncherModel* model, int index, int key, int mods);
void launcher_binds_set_zapper(int mouse, int crosshair);
void launcher_model_toggle_zapper_mouse(LauncherModel* model);
void launcher_model_toggle_zapper_crosshair(LauncherModel* model);
void launcher_binds_set_camera(LauncherModel* model, int action, int code);
void launcher_binds_reset_camera(LauncherModel* model);
void launcher_binds_refresh_camera(LauncherModel* model);

/* Display text of a binding code, at most 31 characters: "(unbound)", "Mouse1".."Mouse5" or
 * SDL's scancode name. Static storage per call site is not kept: the text is copied to out. */
void launcher_binds_code_label(int code, char out[32]);

/* A key whose name the files keeping it would not read back (a '#' in it starts a comment for
 * their readers): its name, or null when it can be stored. The scancode form asks about a player
 * button of the active profile's store, the keycode form about a hotkey. */
const char* launcher_binds_unstorable_key(const LauncherModel* model, int scancode);
const char* launcher_binds_unstorable_hotkey(int keycode);

/* Gamepad profiles: SNES in config.ini, PS1 and N64 in their pad stores. */
int launcher_binds_snes_profile_exists(LauncherModel* model, int player);
void launcher_binds_save_snes_gamepad(LauncherModel* model, int player);
void launcher_binds_rename_snes_gamepad(LauncherModel* model, int player, const char* name);
void launcher_binds_delete_snes_gamepad(LauncherModel* model, int player);
void launcher_binds_apply_snes_pad_profile(LauncherModel* model, int player);
void launcher_binds_hydrate_snes_pad_names(LauncherModel* model, const LauncherPadInfo* pads, int count);
void launcher_binds_sync_psx_pad_sources(LauncherModel* model, const LauncherPadInfo* pads, int count);
void launcher_binds_hydrate_psx_pad_names(LauncherModel* model);
void launcher_binds_apply_psx_pad_profile(LauncherModel* model, int index);
void launcher_binds_save_psx_gamepad(LauncherModel* model, int player);
void launcher_binds_rename_psx_gamepad(LauncherModel* model, int player, const char* name);
void launcher_binds_delete_psx_gamepad(LauncherModel* model, int player);
void launcher_binds_save_psx_keyboard(LauncherModel* model, int player);
void launcher_binds_prepare_psx_launch(LauncherModel* model, const LauncherPadInfo* pads, int count);
int launcher_binds_psx_known_count(void);
int launcher_binds_psx_known_at(int index, char* guid, int guid_size, char* name, int name_size);
int launcher_binds_psx_name_is_custom(const char* guid);
void launcher_binds_save_n64_gamepad(LauncherModel* model, int player);
void launcher_binds_rename_n64_gamepad(LauncherModel* model, int player, const char* name);
void launcher_binds_delete_n64_gamepad(LauncherModel* model, int player);

#ifdef __cplusplus
}
#endif

#endif
