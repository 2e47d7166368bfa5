// View shapes (presets, aspect mask, fixed 16:9, adaptive), display layouts, widescreen cells,
// audio rate and volume, rewind, vsync, languages, dead zone, views and defaults.
#include <algorithm>
#include <iterator>

#include "launcher/core/launcher_settings_ops.h"
#include "launcher/core/launcher_text.h"

namespace {

// Indexed by aspect_index, in the same order that mask_offers tests; entry 0 is the shape that
// needs no mask bit.
constexpr const char* kLabels[] = {"4:3 (Native)", "16:9 (Widescreen)", "21:9 (Ultrawide)"};
constexpr int kAspect169Bit = 1 << 1;
constexpr int kAspect219Bit = 1 << 2;
constexpr int kAspectKinds = 3;
// The order is the cycling order: 32000, 44100, 48000, 32040, then 32000 again.
constexpr int kFreqs[] = {32000, 44100, 48000, 32040};
constexpr int kRewindDepths[] = {50, 100, 150, 200};
constexpr int opts[] = {1, 4, 8, 12, 15, 30};  // rewind intervals in frames
constexpr int kDefaultRewindDepth = 50;
constexpr int kDefaultRewindInterval = 15;
// A stored count of 0 stands for this value, in both the label and the arithmetic.
constexpr int kDefaultWsCells = 8;
constexpr int kMaxWsCells = 16;
constexpr int kMaxDeadzone = 50;
constexpr int kDeadzoneStep = 5;
constexpr int kMaxView = 9;
constexpr int kOnlineView = 3;
constexpr int kControllerView = 2;
constexpr int kLastPlayerPage = 7;
constexpr int kVsyncOn = 1;
constexpr int kVsyncOff = 2;
constexpr int kVsyncAdaptive = 3;
// Must agree with the limit inside launcher_model_set_run_ahead, since
// launcher_model_restore_defaults applies it to the copied settings.
constexpr int kMaxRunAhead = 4;

// Lets the labels and launcher_model_restore_defaults replace a value that is not one of the
// offered steps.
template <std::size_t N>
bool listed(const int (&table)[N], int v) {
  return std::find(std::begin(table), std::end(table), v) != std::end(table);
}

// Returns the entry after value, wrapping at the end, or other if value is not listed. Callers
// choose other to fit what their label shows for an unlisted value.
template <std::size_t N>
int next_in(const int (&table)[N], int value, int other) {
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i] == value) return table[(i + 1) % N];
  }
  return other;
}

// Presets need both a name table and a positive count, which makes the clamps and modulos by
// aspect_count valid. Where they exist they take precedence over the aspect mask.
bool has_presets(const LauncherModel* m) { return m->aspect_names != nullptr && m->aspect_count > 0; }
bool adaptive_on(const LauncherModel* m) { return m->settings.adaptive_view != 0; }

// Index 0 is offered whatever the mask holds. A mask of 4, for example, offers 0 and 2 but not 1.
bool mask_offers(const LauncherModel* m, int index) {
  return index == 0 || (index == 1 && (m->aspect_mask & kAspect169Bit) != 0) ||
         (index == 2 && (m->aspect_mask & kAspect219Bit) != 0);
}

// With both offered, the round is native, 16:9, adaptive, native. Adaptive is tested first because
// its flag may be set together with widescreen, and the label lets it win.
void cycle_fixed_views(LauncherModel* m) {
  VantroLauncherCSettings& s = m->settings;
  if (adaptive_on(m)) {
    s.adaptive_view = 0;
    // A flag left on by a host that no longer offers it leads on to 16:9 when that exists.
    s.widescreen = (!m->adaptive_offered && m->widescreen_offered && s.widescreen == 0) ? 1 : 0;
  } else if (s.widescreen != 0) {
    s.widescreen = 0;
    // Without the adaptive view this step returns to native, which also clears a widescreen flag
    // the host no longer offers.
    s.adaptive_view = m->adaptive_offered ? 1 : 0;
  } else if (m->widescreen_offered) {
    s.widescreen = 1;
  } else if (m->adaptive_offered) {
    s.adaptive_view = 1;
  }
}

}  // namespace

extern "C" {

// Chooses one of three schemes: host presets, the aspect mask, or the widescreen flag. In each,
// adaptive comes after the last fixed shape if offered; three presets run 0, 1, 2, adaptive, 0.
void launcher_model_cycle_view_mode(LauncherModel* m) {
  if (m == nullptr) return;
  VantroLauncherCSettings& s = m->settings;
  if (has_presets(m)) {
    if (adaptive_on(m)) {
      s.adaptive_view = 0;
      // If adaptive is not offered, the leftover flag is dropped and the preset index stays where
      // it was.
      if (m->adaptive_offered) s.aspect_index = 0;
    } else if (s.aspect_index < 0 || s.aspect_index + 1 >= m->aspect_count) {
      if (m->adaptive_offered) {
        // aspect_index keeps its value while adaptive is on; the next call resets it to 0.
        s.adaptive_view = 1;
      } else {
        s.aspect_index = 0;
      }
    } else {
      ++s.aspect_index;
    }
  } else if (m->aspect_mask != 0) {
    if (adaptive_on(m) && m->adaptive_offered) {
      s.adaptive_view = 0;
      s.aspect_index = 0;
      return;
    }
    // Searches upward for the next offered shape. The max makes a negative index start at 0, and
    // with mask 4 an index of 0 skips 1 and lands on 2.
    for (int next = std::max(s.aspect_index + 1, 0); next < kAspectKinds; ++next) {
      if (mask_offers(m, next)) {
        s.aspect_index = next;
        return;
      }
    }
    // No wider shape was found, so the round either moves to adaptive or starts again at 4:3.
    if (m->adaptive_offered) {
      s.adaptive_view = 1;
    } else {
      s.aspect_index = 0;
    }
  } else {
    cycle_fixed_views(m);
  }
}

// Tests in the order launcher_model_cycle_view_mode uses, so label and cycle agree. An adaptive
// flag counts only while the host offers that view.
const char* launcher_model_view_mode_label(const LauncherModel* m) {
  if (m == nullptr) return "Native";
  if (m->adaptive_offered && adaptive_on(m)) return "Adaptive";
  if (has_presets(m)) return m->aspect_names[std::clamp(m->settings.aspect_index, 0, m->aspect_count - 1)];
  if (m->aspect_mask == 0) return m->settings.widescreen != 0 ? "16:9 fixed" : "Native";
  return kLabels[std::clamp(m->settings.aspect_index, 0, kAspectKinds - 1)];
}

void launcher_model_cycle_aspect(LauncherModel* m) {
  // While the adaptive view is active in fullscreen the aspect stays put; in a window it can still
  // be changed.
  if (m == nullptr || (m->adaptive_offered && adaptive_on(m) && m->settings.fullscreen != 0)) return;
  int& index = m->settings.aspect_index;
  if (has_presets(m)) {
    // Negative indexes count as 0 and oversized ones as the last preset. With three presets, -1
    // gives 1 and 9 gives 0; with a single preset the result is 0.
    index = index < 0 ? 1 % m->aspect_count : (std::min(index, m->aspect_count - 1) + 1) % m->aspect_count;
  } else if (m->aspect_mask != 0) {
    const int next = (std::clamp(index, 0, kAspectKinds - 1) + 1) % kAspectKinds;
    if (next == 0 || (next == 1 && mask_offers(m, 1))) {
      index = next;
    } else {
      // Reached when next is 2, or when it is 1 but 16:9 is not offered. Mask 4 takes 0 to 2, and
      // mask 2 takes 1 back to 0.
      index = mask_offers(m, 2) ? 2 : 0;
    }
  }
}

// Names the stored aspect even while adaptive is on, unlike launcher_model_view_mode_label.
const char* launcher_model_aspect_label(const LauncherModel* m) {
  const int index = m != nullptr ? m->settings.aspect_index : 0;
  if (m != nullptr && has_presets(m)) return m->aspect_names[std::clamp(index, 0, m->aspect_count - 1)];
  return kLabels[std::clamp(index, 0, kAspectKinds - 1)];
}

int launcher_model_aspect_offered(const LauncherModel* m, int kind) {
  if (m == nullptr || kind < 0 || kind >= kAspectKinds) return 0;
  return mask_offers(m, kind) ? 1 : 0;
}

void launcher_model_cycle_display_layout(LauncherModel* m) {
  if (m == nullptr || m->layout_names == nullptr || m->layout_count <= 0) return;
  int& v = m->settings.display_layout;
  // A negative index is labelled as layout 0, so it steps to 1; the modulo keeps a one-entry list
  // at 0.
  v = v < 0 ? 1 % m->layout_count : (v + 1) % m->layout_count;
}

const char* launcher_model_display_layout_label(const LauncherModel* m) {
  if (m == nullptr || m->layout_names == nullptr || m->layout_count <= 0) return "Default";
  return m->layout_names[std::clamp(m->settings.display_layout, 0, m->layout_count - 1)];
}

int launcher_model_ws_cells_delta(LauncherModel* m, int delta) {
  if (m == nullptr || m->profile == nullptr || m->profile->ws_cells_offered == 0) return 0;
  // The default is substituted before adding, so a stored 0 with delta -1 gives 7 rather than the
  // lower limit.
  const int current = m->settings.ws_cells == 0 ? kDefaultWsCells : m->settings.ws_cells;
  // The minimum of 1 keeps a count lowered by the user from becoming 0, which would read as 8.
  return m->settings.ws_cells = std::clamp(current + delta, 1, kMaxWsCells);
}

const char* launcher_model_ws_cells_label(const LauncherModel* m) {
  static char label[16];
  const int v = (m == nullptr || m->settings.ws_cells == 0) ? kDefaultWsCells : m->settings.ws_cells;
  launcher_text::format(label, sizeof label, "%d cells", std::clamp(v, 1, kMaxWsCells));
  return label;
}

void launcher_model_cycle_freq(LauncherModel* m) {
  // An unlisted rate restarts at 32000.
  if (m != nullptr) m->settings.sample_rate = next_in(kFreqs, m->settings.sample_rate, kFreqs[0]);
}

void launcher_model_volume_delta(LauncherModel* m, int delta) {
  constexpr int kMaxVolume = 100;
  if (m != nullptr) m->settings.volume = std::clamp(m->settings.volume + delta, 0, kMaxVolume);
}

void launcher_model_toggle_rewind_enabled(LauncherModel* m) {
  if (m != nullptr && m->rewind_offered) m->settings.rewind_enabled = m->settings.rewind_enabled != 0 ? 0 : 1;
}

void launcher_model_cycle_rewind_depth(LauncherModel* m) {
  // An unlisted depth is labelled 50, so the next step is 100, as it would be from a real 50.
  if (m != nullptr && m->rewind_offered) m->settings.rewind_depth = next_in(kRewindDepths, m->settings.rewind_depth, 100);
}

const char* launcher_model_rewind_depth_label(const LauncherModel* m) {
  static char label[16];
  const int v = m != nullptr ? m->settings.rewind_depth : 0;
  launcher_text::format(label, sizeof label, "%d", listed(kRewindDepths, v) ? v : kDefaultRewindDepth);
  return label;
}

void launcher_model_cycle_rewind_interval(LauncherModel* m) {
  // An unlisted interval is labelled 15, and the step after 15 is 30.
  if (m != nullptr && m->rewind_offered) m->settings.rewind_interval = next_in(opts, m->settings.rewind_interval, 30);
}

const char* launcher_model_rewind_interval_label(const LauncherModel* m) {
  static char label[16];
  const int v = m != nullptr ? m->settings.rewind_interval : 0;
  launcher_text::format(label, sizeof label, "%d", listed(opts, v) ? v : kDefaultRewindInterval);
  return label;
}

void launcher_model_cycle_vsync(LauncherModel* m) {
  if (m == nullptr || !m->vsync_offered) return;
  int& v = m->settings.vsync_mode;
  // Runs 1, 2, 3, 1. Any other stored value is labelled "On" and so moves to off, the step that
  // follows on.
  v = (v == kVsyncOn || v == kVsyncOff) ? v + 1 : v == kVsyncAdaptive ? kVsyncOn : kVsyncOff;
}

void launcher_model_toggle_vsync(LauncherModel* m) {
  // Adaptive goes to off, and the next call gives plain on, so adaptive is not restored.
  if (m != nullptr && m->vsync_offered) m->settings.vsync_mode = m->settings.vsync_mode == kVsyncOff ? kVsyncOn : kVsyncOff;
}

void launcher_model_set_vsync(LauncherModel* m, int mode) {
  // An invalid mode is ignored, not clamped, and the current one stays.
  if (m != nullptr && m->vsync_offered && mode >= kVsyncOn && mode <= kVsyncAdaptive) m->settings.vsync_mode = mode;
}

const char* launcher_model_vsync_label(const LauncherModel* m) {
  const int v = m != nullptr ? m->settings.vsync_mode : kVsyncOn;
  return v == kVsyncOff ? "Off" : v == kVsyncAdaptive ? "Adaptive" : "On";
}

int launcher_model_toggle_skip_fmv(LauncherModel* m) {
  return m != nullptr ? (m->settings.skip_fmv = m->settings.skip_fmv != 0 ? 0 : 1) : 0;
}

int launcher_model_toggle_turbo_loads(LauncherModel* m) {
  return m != nullptr ? (m->settings.turbo_loads = m->settings.turbo_loads != 0 ? 0 : 1) : 0;
}

void launcher_model_cycle_language(LauncherModel* m) {
  // The count check guards the modulo against zero. Names are not needed to cycle, though the
  // label returns an empty text without them.
  if (m != nullptr && m->language_count > 0) {
    m->settings.language_index = (m->settings.language_index + 1) % m->language_count;
  }
}

const char* launcher_model_language_label(const LauncherModel* m) {
  if (m == nullptr || m->language_names == nullptr || m->language_count <= 0) return "";
  return m->language_names[std::clamp(m->settings.language_index, 0, m->language_count - 1)];
}

int launcher_model_cycle_deadzone_pct(LauncherModel* m) {
  if (m == nullptr) return 0;
  // Rounds down to a multiple of 5 and then adds 5: 12 becomes 10, then 15. A value of 50 or more
  // reaches 55 and wraps to 0 on the next line.
  int v = std::clamp(m->settings.pad_deadzone[0], 0, kMaxDeadzone) / kDeadzoneStep * kDeadzoneStep + kDeadzoneStep;
  if (v > kMaxDeadzone) v = 0;
  // Players 1 and 2 share the result; the other players' dead zones are untouched. Player 1's
  // value is the one read back for the label and the next step.
  m->settings.pad_deadzone[0] = m->settings.pad_deadzone[1] = v;
  return v;
}

const char* launcher_model_deadzone_pct_label(const LauncherModel* m) {
  static char label[8];
  launcher_text::format(label, sizeof label, "%d%%", std::clamp(m != nullptr ? m->settings.pad_deadzone[0] : 0, 0, kMaxDeadzone));
  return label;
}

void launcher_model_set_view(LauncherModel* m, int view) {
  if (m == nullptr || view < 0 || view > kMaxView) return;
  // Leaving the online view closes its page, while selecting it again keeps the page open. The
  // test needs the old view, so it must come before the assignment.
  if (m->view == kOnlineView && view != kOnlineView) m->online_page_open = false;
  m->view = view;
}

void launcher_model_open_config(LauncherModel* m, int page) {
  if (m == nullptr) return;
  m->view = kControllerView;
  m->config_page = std::clamp(page, 0, kLastPlayerPage);
}

int launcher_model_can_restore_defaults(const LauncherModel* m) { return m != nullptr && m->defaults_available ? 1 : 0; }

void launcher_model_request_restore_defaults(LauncherModel* m) {
  if (m != nullptr && m->defaults_available) m->restore_defaults_confirm = true;
}

void launcher_model_cancel_restore_defaults(LauncherModel* m) {
  if (m != nullptr) m->restore_defaults_confirm = false;
}

void launcher_model_restore_defaults(LauncherModel* m) {
  if (m == nullptr || !m->defaults_available) return;
  // Replaces the whole block, including paths, key bindings and player names. The corrections
  // below must follow this copy or it would overwrite them.
  m->settings = m->defaults;
  // The host's defaults may hold a depth that is not an offered step; a 0, for instance, is stored
  // as 50, matching the label.
  if (!listed(kRewindDepths, m->settings.rewind_depth)) m->settings.rewind_depth = kDefaultRewindDepth;
  if (!listed(opts, m->settings.rewind_interval)) m->settings.rewind_interval = kDefaultRewindInterval;
  m->settings.run_ahead = std::clamp(m->settings.run_ahead, 0, kMaxRunAhead);
  m->restore_defaults_confirm = false;
}

}  // extern "C"
