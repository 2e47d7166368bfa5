/* Settings operations and labels of the launcher model: each cycles, toggles, clamps or labels
 * one field of the model's settings block. An operation whose capability is off does nothing;
 * a null model does nothing and a label answers its default. Labels return a static string or
 * one static buffer per label operation, overwritten by its next call. */
#ifndef GBAVANTRO_LAUNCHER_SETTINGS_OPS_H
#define GBAVANTRO_LAUNCHER_SETTINGS_OPS_H

#include "launcher/core/launcher_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Wraps from 6 back to 1, whereas launcher_model_set_scale stops at the limits 1 and 6. */
void launcher_model_cycle_scale(LauncherModel* m);
void launcher_model_set_scale(LauncherModel* m, int scale);
void launcher_model_toggle_filter(LauncherModel* m);
/* Works only while the sharp filter is offered; without it, launcher_model_toggle_filter is the
   way to switch between Nearest and Linear. */
void launcher_model_cycle_scaling_filter(LauncherModel* m);
const char* launcher_model_scaling_filter_label(const LauncherModel* m);
void launcher_model_toggle_affine_filter(LauncherModel* m);
void launcher_model_toggle_frame_blend(LauncherModel* m);
void launcher_model_set_run_ahead(LauncherModel* m, int frames);
void launcher_model_toggle_widescreen(LauncherModel* m);
void launcher_model_toggle_adaptive_view(LauncherModel* m);
/* Walks the fixed shapes and the adaptive view as one sequence, while launcher_model_cycle_aspect
   moves aspect_index alone. */
void launcher_model_cycle_view_mode(LauncherModel* m);
const char* launcher_model_view_mode_label(const LauncherModel* m);
void launcher_model_cycle_aspect(LauncherModel* m);
const char* launcher_model_aspect_label(const LauncherModel* m);
/* kind is 0 for 4:3, 1 for 16:9 and 2 for 21:9; other kinds answer 0. The answer comes from the
   aspect mask and takes no account of host presets. */
int launcher_model_aspect_offered(const LauncherModel* m, int kind);
void launcher_model_cycle_display_layout(LauncherModel* m);
const char* launcher_model_display_layout_label(const LauncherModel* m);
/* Returns the stored count, 1 to 16. A result of 0 therefore means that nothing was changed
   because the profile does not offer cells. */
int launcher_model_ws_cells_delta(LauncherModel* m, int delta);
const char* launcher_model_ws_cells_label(const LauncherModel* m);
void launcher_model_cycle_freq(LauncherModel* m);
/* delta is signed, and the sum is held within 0..100. */
void launcher_model_volume_delta(LauncherModel* m, int delta);
void launcher_model_cycle_window_size(LauncherModel* m);
const char* launcher_model_window_size_label(const LauncherModel* m);
void launcher_model_cycle_supersampling(LauncherModel* m);
const char* launcher_model_supersampling_label(const LauncherModel* m);
void launcher_model_cycle_aa(LauncherModel* m);
const char* launcher_model_aa_label(const LauncherModel* m);
void launcher_model_toggle_texture_filter(LauncherModel* m);
const char* launcher_model_texture_filter_label(const LauncherModel* m);
void launcher_model_cycle_fmv_filter(LauncherModel* m);
const char* launcher_model_fmv_filter_label(const LauncherModel* m);
/* A null or empty path clears the shader; one too long for the field is ignored rather than cut. */
void launcher_model_set_shader_path(LauncherModel* m, const char* path);
void launcher_model_clear_shader_path(LauncherModel* m);
/* Returns the new flag as 0 or 1. A null model also returns 0, which a caller cannot tell from
   switched off. */
int launcher_model_toggle_geometry_correction(LauncherModel* m);
int launcher_model_geometry_correction_inert(const LauncherModel* m);
void launcher_model_toggle_perspective_texturing(LauncherModel* m);
/* Returns 1 when the cycle has come round to the first kind and 0 otherwise; read the chosen kind
   through launcher_model_screen_kind_label. */
int launcher_model_cycle_screen_kind(LauncherModel* m);
const char* launcher_model_screen_kind_label(const LauncherModel* m);
void launcher_model_toggle_scanlines(LauncherModel* m);
void launcher_model_set_scanline_strength_pct(LauncherModel* m, int pct);
/* The result lies in 1..100 even when the stored strength does not, so it can be shown directly. */
int launcher_model_scanline_strength_pct(const LauncherModel* m);
int launcher_model_toggle_frame_interp(LauncherModel* m);
void launcher_model_cycle_interp_fps(LauncherModel* m);
const char* launcher_model_interp_fps_label(const LauncherModel* m);
void launcher_model_toggle_spu_hq(LauncherModel* m);
void launcher_model_toggle_rewind_enabled(LauncherModel* m);
void launcher_model_cycle_rewind_depth(LauncherModel* m);
/* Gives bare digits with no unit; a depth outside the offered steps is shown as the default. */
const char* launcher_model_rewind_depth_label(const LauncherModel* m);
void launcher_model_cycle_rewind_interval(LauncherModel* m);
const char* launcher_model_rewind_interval_label(const LauncherModel* m);
/* Visits on, off and adaptive in turn, while launcher_model_toggle_vsync uses on and off alone. */
void launcher_model_cycle_vsync(LauncherModel* m);
void launcher_model_toggle_vsync(LauncherModel* m);
void launcher_model_set_vsync(LauncherModel* m, int mode);
const char* launcher_model_vsync_label(const LauncherModel* m);
int launcher_model_toggle_skip_fmv(LauncherModel* m);
int launcher_model_toggle_turbo_loads(LauncherModel* m);
/* Returns the mode now stored, 0 to 2, and so does launcher_model_toggle_fullscreen, which reaches
   0 and 1 only. */
int launcher_model_cycle_fullscreen(LauncherModel* m);
void launcher_model_set_fullscreen(LauncherModel* m, int mode);
int launcher_model_toggle_fullscreen(LauncherModel* m);
const char* launcher_model_fullscreen_label(const LauncherModel* m);
void launcher_model_cycle_language(LauncherModel* m);
const char* launcher_model_language_label(const LauncherModel* m);
/* Returns the new percentage and writes it to the first two players together. */
int launcher_model_cycle_deadzone_pct(LauncherModel* m);
const char* launcher_model_deadzone_pct_label(const LauncherModel* m);

/* Renderer choice: host ids (with optional labels), labels only, or two built-in renderers. */
void launcher_model_apply_renderer_settings(LauncherModel* m);
void launcher_model_toggle_renderer(LauncherModel* m);
int launcher_model_renderer_count(const LauncherModel* m);
int launcher_model_renderer_offered(const LauncherModel* m);
const char* launcher_model_renderer_id(const LauncherModel* m);
void launcher_model_set_renderer_id(LauncherModel* m, const char* id);
void launcher_model_set_renderer(LauncherModel* m, int index);
const char* launcher_model_renderer_note(const LauncherModel* m);
const char* launcher_model_renderer_label_at(const LauncherModel* m, int index);
const char* launcher_model_renderer_label(const LauncherModel* m);

/* Views and defaults. */
void launcher_model_set_view(LauncherModel* m, int view);
/* page is a zero-based player page, clamped to 0..7, and the view changes in the same call. */
void launcher_model_open_config(LauncherModel* m, int page);
int launcher_model_can_restore_defaults(const LauncherModel* m);
/* Raises the confirmation flag and leaves the settings alone. Follow it with
   launcher_model_cancel_restore_defaults or launcher_model_restore_defaults, both of which lower
   the flag. */
void launcher_model_request_restore_defaults(LauncherModel* m);
void launcher_model_cancel_restore_defaults(LauncherModel* m);
/* Does not test the confirmation flag, so asking the user first is up to the caller. */
void launcher_model_restore_defaults(LauncherModel* m);

#ifdef __cplusplus
}
#endif

#endif
