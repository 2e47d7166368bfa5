/* Input capture and player input of the launcher model: binding captures (keyboard, controller,
 * map-all, assist, hotkey, camera), storing a captured input, player sources with their dead
 * zone, pad mode and mouse options, and the fixed name tables. */
#ifndef GBAVANTRO_LAUNCHER_CAPTURE_H
#define GBAVANTRO_LAUNCHER_CAPTURE_H

#include "launcher/core/launcher_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* C-callable entry points that work on the input state held in one LauncherModel. For a button or
   assist capture the order is a begin call, the matching set_captured call, then a cancel, or
   map_all_advance during map-all, because storing a value does not end the capture. Player numbers
   in the capture and reset calls count from 0. */
int launcher_model_active_button_count(const LauncherModel* m, int player);
void launcher_model_begin_capture(LauncherModel* m, int index);
/* Slot 1 is kept; any other value becomes 0. */
void launcher_model_begin_capture_slot(LauncherModel* m, int index, int slot);
void launcher_model_begin_pad_capture(LauncherModel* m, int index);
void launcher_model_begin_map_all(LauncherModel* m);
/* Call once after each stored input of a map-all run; it does nothing when no run is active. */
void launcher_model_map_all_advance(LauncherModel* m);
/* Needs binding_mode and an index below assist_count; a nonzero pad asks for a controller input. */
void launcher_model_begin_assist_capture(LauncherModel* m, int index, int pad);
void launcher_model_set_captured_key(LauncherModel* m, int key);
/* Accepted only while a controller capture is active, just as the key version needs a keyboard
   one. */
void launcher_model_set_captured_pad(LauncherModel* m, int code);
void launcher_model_cancel_capture(LauncherModel* m);
void launcher_model_begin_hk_capture(LauncherModel* m, int index);
void launcher_model_cancel_hk_capture(LauncherModel* m);
void launcher_model_begin_camera_capture(LauncherModel* m, int index);
void launcher_model_cancel_camera_capture(LauncherModel* m);
/* Needs binding_mode and available defaults; player is clamped to 0 to 7. */
void launcher_model_reset_player_bindings(LauncherModel* m, int player);
/* Covers the keyboard and controller tables in full, and needs binding_mode but not
   defaults_available. */
void launcher_model_reset_assist_bindings(LauncherModel* m);

void launcher_model_set_pad_mode(LauncherModel* m, int player, int mode);
int launcher_model_cycle_player_src(LauncherModel* m, int player);
void launcher_model_set_source(LauncherModel* m, int player, int source, int instance, const char* name,
                               const char* guid);
void launcher_model_set_deadzone(LauncherModel* m, int player, int percent);
void launcher_model_deadzone_delta(LauncherModel* m, int player, int delta);
void launcher_model_set_mouse_source(LauncherModel* m, int on);
void launcher_model_set_mouse_sensitivity(LauncherModel* m, float sensitivity);
void launcher_model_toggle_mouse_invert_x(LauncherModel* m);
void launcher_model_toggle_mouse_invert_y(LauncherModel* m);
void launcher_model_set_mouse_bind(LauncherModel* m, int button, int action);
void launcher_model_set_gyro_sensitivity(LauncherModel* m, float sensitivity);
void launcher_model_request_skip_toggle(LauncherModel* m);
void launcher_model_skip_confirm(LauncherModel* m);
void launcher_model_skip_cancel(LauncherModel* m);
const char* launcher_model_scale_label(const LauncherModel* m);
const char* launcher_model_freq_label(const LauncherModel* m);
const char* launcher_model_player_src_label(const LauncherModel* m, int player);

/* The table entry, or "?" past the table (indices are unsigned: -1 is past every table). */
const char* launcher_button_name(unsigned index);
const char* launcher_hotkey_name(unsigned index);
const char* launcher_view_name(unsigned index);

#ifdef __cplusplus
}
#endif

#endif
