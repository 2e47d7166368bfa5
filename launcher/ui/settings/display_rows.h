// The display panel's rows, one function each; draw_display_controls places them.
#ifndef GBAVANTRO_LAUNCHER_DISPLAY_ROWS_H
#define GBAVANTRO_LAUNCHER_DISPLAY_ROWS_H

#include "launcher/core/launcher_records.h"
#include "launcher/ui/launcher_theme.h"

// Draws the heading and then one of two layouts. It reads the model without a null test, so
// callers check first, as panel_video_draw does.
void draw_display_controls(LauncherModel* model, const LauncherTheme& theme);
// This row and the next two hand a value to the model's setter in every frame, not just after a
// click.
void row_window_scale(LauncherModel* model, const LauncherTheme& theme);
void row_fullscreen(LauncherModel* model, const LauncherTheme& theme);
void row_run_ahead(LauncherModel* model, const LauncherTheme& theme);
// Draws nothing when the host supplies neither aspect names nor an aspect mask.
void draw_aspect_row(LauncherModel* model, const LauncherTheme& theme);
void draw_shader_row(LauncherModel* model, const LauncherTheme& theme);

namespace display_rows {

// width: the control width of the row in the layout that draws it.
void screen_layout(LauncherModel* model, const LauncherTheme& theme);
void integer_scale(LauncherModel* model, const LauncherTheme& theme);
void scaling_filter(LauncherModel* model, const LauncherTheme& theme, float width);
void linear_filter(LauncherModel* model, const LauncherTheme& theme);
void affine_filter(LauncherModel* model, const LauncherTheme& theme);
void frame_blend(LauncherModel* model, const LauncherTheme& theme);
// Compact layout's form of the setting: two states, with Adaptive shown as ticked.
void vsync_checkbox(LauncherModel* model, const LauncherTheme& theme);
// Full layout's form, with all three modes by name.
void vsync_combo(LauncherModel* model, const LauncherTheme& theme);
void window_size(LauncherModel* model, const LauncherTheme& theme);
void renderer(LauncherModel* model, const LauncherTheme& theme);
void supersampling(LauncherModel* model, const LauncherTheme& theme);
void texture_filter(LauncherModel* model, const LauncherTheme& theme);
void antialiasing(LauncherModel* model, const LauncherTheme& theme);
// Greyed while antialiasing is offered but set to 0.
void fmv_filter(LauncherModel* model, const LauncherTheme& theme);
void perspective_textures(LauncherModel* model, const LauncherTheme& theme);
void screen_model(LauncherModel* model, const LauncherTheme& theme);
void scanlines(LauncherModel* model, const LauncherTheme& theme);
// Adds a second row, the target rate, while the option is on.
void frame_interpolation(LauncherModel* model, const LauncherTheme& theme);
void skip_fmv(LauncherModel* model, const LauncherTheme& theme);
void rewind(LauncherModel* model, const LauncherTheme& theme);
// Has the Browse button; hdpack_full shows the folder's name without one.
void hdpack_compact(LauncherModel* model, const LauncherTheme& theme);
void hdpack_full(LauncherModel* model, const LauncherTheme& theme);

}  // namespace display_rows

#endif
