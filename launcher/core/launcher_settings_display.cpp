// Display rows of the settings panels: scale, filters, window size, supersampling,
// antialiasing, shader, screen model, scanlines, frame interpolation and fullscreen.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "launcher/core/launcher_settings_ops.h"
#include "launcher/core/launcher_text.h"

namespace {

constexpr int kMaxScale = 6;
// The label shows a stored width of 0 or less as the first entry, 960, and cycling an unlisted
// width gives kDefaultWindowWidth, the entry after it. A change to the table's start has to keep
// those two in step.
constexpr int kWindowWidths[] = {960, 1280, 1600, 1920};
constexpr int kDefaultWindowWidth = 1280;
constexpr int kMaxSupersampling = 4;
constexpr int kAaSteps[] = {0, 2, 4, 8};
constexpr int kFmvFilters = 4;
constexpr int kShaderOutputMethod = 2;
constexpr int kScanlinesDefaultPct = 50;
constexpr int kMaxPct = 100;
// 0 is a real entry, shown as "Display refresh"; cycling from 240 wraps back to it.
constexpr int kInterpFpsTable[] = {0, 90, 120, 144, 165, 240};
constexpr int kInterpFpsDefault = 90;
constexpr const char* kScreenKindNames[] = {"Raw", "CRT", "Composite", "Trinitron"};
// Indexed by the fullscreen field, so the order must match modes 0, 1 and 2, and the count must
// match kFullscreenModes.
constexpr const char* kNames[] = {"Off", "Borderless", "Exclusive"};
constexpr int kFullscreenModes = 3;

// Finds value in the table and returns the entry after it, wrapping at the end; a value that is
// not listed gives other. With kAaSteps, 4 gives 8, 8 gives 0, and an unlisted 3 gives whatever
// the caller passed.
template <std::size_t N>
int next_in(const int (&table)[N], int value, int other) {
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i] == value) return table[(i + 1) % N];
  }
  return other;
}

// Any nonzero value counts as on and becomes 0, so the field holds exactly 0 or 1 afterwards. The
// new value is returned so callers can act on switching on.
int flip(int& v) { return v = v != 0 ? 0 : 1; }

}  // namespace

extern "C" {

void launcher_model_cycle_scale(LauncherModel* m) {
  if (m == nullptr) return;
  int& s = m->settings.scale;
  // Stored values below 1 restart at 1 as well: 0 and -3 both give 1, 5 gives 6, and 6 gives 1.
  s = (s >= kMaxScale || s + 1 <= 0) ? 1 : s + 1;
}

void launcher_model_set_scale(LauncherModel* m, int scale) {
  if (m != nullptr) m->settings.scale = std::clamp(scale, 1, kMaxScale);
}

void launcher_model_toggle_filter(LauncherModel* m) {
  if (m == nullptr) return;
  // Sharp takes precedence over linear in the label and the cycle, so switching linear on has to
  // clear sharp or the choice would not show.
  if (flip(m->settings.linear_filter) != 0 && m->sharp_filter_offered) m->settings.sharp_filter = 0;
}

// Runs Nearest, Linear, Sharp, Nearest over two flags. Sharp is tested first because it wins when
// both are set, and that state leads to Nearest with both cleared.
void launcher_model_cycle_scaling_filter(LauncherModel* m) {
  if (m == nullptr || !m->sharp_filter_offered) return;
  VantroLauncherCSettings& s = m->settings;
  if (s.sharp_filter != 0) {
    s.sharp_filter = s.linear_filter = 0;
  } else if (s.linear_filter != 0) {
    s.linear_filter = 0;
    s.sharp_filter = 1;
  } else {
    s.linear_filter = 1;
  }
}

const char* launcher_model_scaling_filter_label(const LauncherModel* m) {
  if (m != nullptr && m->settings.sharp_filter != 0) return "Sharp fractional";
  if (m != nullptr && m->settings.linear_filter != 0) return "Linear";
  return "Nearest";
}

void launcher_model_toggle_affine_filter(LauncherModel* m) {
  if (m != nullptr && m->affine_filter_offered) flip(m->settings.affine_filter);
}

void launcher_model_toggle_frame_blend(LauncherModel* m) {
  if (m != nullptr && m->frame_blend_offered) flip(m->settings.frame_blend);
}

void launcher_model_set_run_ahead(LauncherModel* m, int frames) {
  constexpr int kMaxRunAhead = 4;
  // Out-of-range requests are pulled to the nearest limit: -1 stores 0 and 9 stores 4.
  if (m != nullptr && m->run_ahead_offered) m->settings.run_ahead = std::clamp(frames, 0, kMaxRunAhead);
}

void launcher_model_toggle_widescreen(LauncherModel* m) {
  if (m != nullptr && m->widescreen_offered) flip(m->settings.widescreen);
}

void launcher_model_toggle_adaptive_view(LauncherModel* m) {
  if (m != nullptr && m->adaptive_offered) flip(m->settings.adaptive_view);
}

void launcher_model_cycle_window_size(LauncherModel* m) {
  if (m != nullptr) m->settings.window_width = next_in(kWindowWidths, m->settings.window_width, kDefaultWindowWidth);
}

// Derives the height from the width and aspect_index by integer division: index 0 or less is 4:3,
// 1 is 16:9, and above that 21:9. A width of 1280 therefore gives 960, 720 or 548.
const char* launcher_model_window_size_label(const LauncherModel* m) {
  static char label[32];
  const int width = (m == nullptr || m->settings.window_width <= 0) ? kWindowWidths[0] : m->settings.window_width;
  const int aspect = m != nullptr ? m->settings.aspect_index : 0;
  const int height = aspect <= 0 ? width * 3 / 4 : aspect == 1 ? width * 9 / 16 : width * 9 / 21;
  launcher_text::format(label, sizeof label, "%d \u00d7 %d", width, height);
  return label;
}

void launcher_model_cycle_supersampling(LauncherModel* m) {
  if (m == nullptr) return;
  int& v = m->settings.supersampling;
  // A value of 0 or less is labelled 1x, so it steps straight to 2 like a stored 1; 4 and above
  // return to 1.
  v = v <= 0 ? 2 : v >= kMaxSupersampling ? 1 : v + 1;
}

const char* launcher_model_supersampling_label(const LauncherModel* m) {
  static char label[24];
  const int v = m != nullptr ? m->settings.supersampling : 1;
  launcher_text::format(label, sizeof label, "%dx", v > 1 ? std::min(v, kMaxSupersampling) : 1);
  return label;
}

void launcher_model_cycle_aa(LauncherModel* m) {
  // An unlisted sample count falls back to 0 (off) rather than to a neighbouring step.
  if (m != nullptr) m->settings.antialiasing = next_in(kAaSteps, m->settings.antialiasing, 0);
}

const char* launcher_model_aa_label(const LauncherModel* m) {
  switch (m != nullptr ? m->settings.antialiasing : 0) {
    case 0: return "Off";
    case 2: return "2x";
    case 4: return "4x";
    case 8: return "8x";
    // A nonzero count outside the table still means antialiasing is set, so it reads "On" and not
    // "Off".
    default: return "On";
  }
}

void launcher_model_toggle_texture_filter(LauncherModel* m) {
  if (m != nullptr) flip(m->settings.texture_filter);
}

const char* launcher_model_texture_filter_label(const LauncherModel* m) {
  return (m != nullptr && m->settings.texture_filter != 0) ? "Bilinear" : "Nearest";
}

void launcher_model_cycle_fmv_filter(LauncherModel* m) {
  if (m == nullptr || !m->fmv_filter_offered) return;
  int& v = m->settings.fmv_filter;
  // Values outside 1..4 are labelled "Bicubic", the same as 4, so they move on to 1 just as 4
  // does.
  v = (v >= 1 && v < kFmvFilters) ? v + 1 : 1;
}

const char* launcher_model_fmv_filter_label(const LauncherModel* m) {
  switch (m != nullptr ? m->settings.fmv_filter : 0) {
    case 1: return "Nearest";
    case 2: return "Bilinear";
    case 3: return "Sharp";
    default: return "Bicubic";
  }
}

// Choosing a shader also switches the output method and the renderer, because all three fields are
// stored separately. An empty or null path clears the path field and leaves the other two as they
// are.
void launcher_model_set_shader_path(LauncherModel* m, const char* path) {
  if (m == nullptr || !m->shader_offered) return;
  // This test comes before any write, so an overlong path of 512 characters or more leaves the
  // previous shader and renderer in place.
  if (path != nullptr && std::strlen(path) >= sizeof m->settings.shader_path) return;  // never keep a cut path
  launcher_text::copy(m->settings.shader_path, path);
  if (launcher_text::empty(path)) return;
  m->settings.output_method = kShaderOutputMethod;
  m->settings.renderer_index = 1;
  const bool second_id = m->renderer_ids != nullptr && m->renderer_count > 1;
  // renderer_id must follow renderer_index. If the host supplies no second id, the text is emptied
  // so that an earlier renderer's id does not linger beside index 1.
  launcher_text::copy(m->settings.renderer_id, second_id ? m->renderer_ids[1] : "");
}

void launcher_model_clear_shader_path(LauncherModel* m) {
  // The output method and renderer chosen by launcher_model_set_shader_path stay as they were.
  if (m != nullptr && m->shader_offered) m->settings.shader_path[0] = '\0';
}

int launcher_model_toggle_geometry_correction(LauncherModel* m) {
  return m != nullptr ? flip(m->settings.geometry_correction) : 0;
}

// Reports 1 when geometry correction is switched on but supersampling is below 2; it changes
// neither setting.
int launcher_model_geometry_correction_inert(const LauncherModel* m) {
  return (m != nullptr && m->settings.geometry_correction != 0 && m->settings.supersampling < 2) ? 1 : 0;
}

void launcher_model_toggle_perspective_texturing(LauncherModel* m) {
  if (m != nullptr) flip(m->settings.perspective_texturing);
}

// Steps through the profile's screen kinds, or the four built-in names if the profile lists none.
// The result tells whether the step landed on index 0, not which index was chosen.
int launcher_model_cycle_screen_kind(LauncherModel* m) {
  if (m == nullptr) return 0;
  const bool named = m->profile != nullptr && m->profile->screen_kinds != nullptr && m->profile->screen_kind_count > 0;
  const int n = named ? m->profile->screen_kind_count : static_cast<int>(std::size(kScreenKindNames));
  int& v = m->settings.screen;
  // Stale indexes count as the entry the label shows for them: negative as 0, too large as the
  // last. With four kinds, -2 gives 1 and 7 gives 0; the modulo in 1 % n keeps a single-entry list
  // at 0.
  v = v < 0 ? 1 % n : (std::min(v, n - 1) + 1) % n;
  return v == 0 ? 1 : 0;
}

const char* launcher_model_screen_kind_label(const LauncherModel* m) {
  const int v = m != nullptr ? m->settings.screen : 0;
  if (m != nullptr && m->profile != nullptr && m->profile->screen_kinds != nullptr && m->profile->screen_kind_count > 0) {
    return m->profile->screen_kinds[std::clamp(v, 0, m->profile->screen_kind_count - 1)];
  }
  return kScreenKindNames[std::clamp(v, 0, static_cast<int>(std::size(kScreenKindNames)) - 1)];
}

void launcher_model_toggle_scanlines(LauncherModel* m) {
  if (m == nullptr || !m->scanlines_offered) return;
  // Switching on with strength 0 would leave nothing selected, so 50 is filled in; a strength
  // already set is kept across off and on.
  if (flip(m->settings.scanlines) != 0 && m->settings.scanline_strength == 0) {
    m->settings.scanline_strength = kScanlinesDefaultPct;
  }
}

void launcher_model_set_scanline_strength_pct(LauncherModel* m, int pct) {
  // The lower limit is 1, not 0, because 0 is the unset value that reads back as 50.
  if (m != nullptr && m->scanlines_offered) m->settings.scanline_strength = std::clamp(pct, 1, kMaxPct);
}

int launcher_model_scanline_strength_pct(const LauncherModel* m) {
  const int v = m != nullptr ? m->settings.scanline_strength : 0;
  // Unset or out-of-range strengths read as 50 without being written back.
  return (v >= 1 && v <= kMaxPct) ? v : kScanlinesDefaultPct;
}

int launcher_model_toggle_frame_interp(LauncherModel* m) { return m != nullptr ? flip(m->settings.frame_interp) : 0; }

void launcher_model_cycle_interp_fps(LauncherModel* m) {
  // An unlisted rate goes to 90, the entry after 0.
  if (m != nullptr) m->settings.interp_fps = next_in(kInterpFpsTable, m->settings.interp_fps, kInterpFpsDefault);
}

const char* launcher_model_interp_fps_label(const LauncherModel* m) {
  static char label[24];
  const int v = m != nullptr ? m->settings.interp_fps : 0;
  if (v == 0) return "Display refresh";
  launcher_text::format(label, sizeof label, "%d fps", v);
  return label;
}

void launcher_model_toggle_spu_hq(LauncherModel* m) {
  if (m != nullptr) flip(m->settings.spu_hq);
}

int launcher_model_cycle_fullscreen(LauncherModel* m) {
  if (m == nullptr) return 0;
  int& v = m->settings.fullscreen;
  // A negative mode is labelled "Off", so it moves to 1 as 0 does; 2 and above return to 0.
  v = v < 0 ? 1 : v >= kFullscreenModes - 1 ? 0 : v + 1;
  return v;
}

void launcher_model_set_fullscreen(LauncherModel* m, int mode) {
  if (m != nullptr) m->settings.fullscreen = std::clamp(mode, 0, kFullscreenModes - 1);
}

int launcher_model_toggle_fullscreen(LauncherModel* m) {
  if (m == nullptr) return 0;
  // Either fullscreen mode goes to 0, and the next call gives 1, so a previous exclusive mode is
  // not remembered.
  return m->settings.fullscreen = m->settings.fullscreen == 0 ? 1 : 0;
}

const char* launcher_model_fullscreen_label(const LauncherModel* m) {
  return kNames[std::clamp(m != nullptr ? m->settings.fullscreen : 0, 0, kFullscreenModes - 1)];
}

}  // extern "C"
