// Repairs of a stored settings block at the model's initialisation: a value outside what the
// host and the profile offer is brought back into range instead of being refused.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "launcher/core/launcher_model_init_internal.h"
#include "launcher/core/launcher_settings_ops.h"
#include "launcher/core/launcher_text.h"

namespace launcher_init {
namespace {

constexpr int kRewindDepths[] = {50, 100, 150, 200};
constexpr int kRewindIntervals[] = {1, 4, 8, 12, 15, 30};  // the interval cycle's values
constexpr int kDefaultRewindDepth = 50;
// A fallback has to be a member of its own list, otherwise the repaired value would be rejected
// again at the next start.
constexpr int kDefaultRewindInterval = 15;
constexpr int kMaxRunAhead = 4;
// The first entry doubles as the fallback for a width that is not listed.
constexpr int kWindowWidths[] = {960, 1280, 1600, 1920};
constexpr int kInterpRates[] = {0, 90, 120, 144, 165, 240};
// Gives the range 0..3 when the profile is absent or states no screen kinds.
constexpr int kScreenKindsWithoutTable = 4;
constexpr int kMaxDeadzone = 50;
constexpr int kDeadzoneStep = 5;
constexpr int kKeyboardSource = 1;
constexpr int kPadModeDigital = 1;
constexpr int kPadModeKeyboard = 2;
constexpr float kDefaultMouseSensitivity = 0.06f;
constexpr float kMinMouseSensitivity = 0.01f;
constexpr float kMaxMouseSensitivity = 0.5f;
constexpr float kMinGyro = 0.25f;
constexpr float kMaxGyro = 4.0f;
constexpr int kMouseActionLeft = 0;
constexpr int kMouseActionRight = 2;
constexpr int kMouseActionNone = -1;
constexpr int kDefaultWsCells = 8;
constexpr int kMaxWsCells = 16;
constexpr int kAspect169 = 1;
constexpr int kAspectBitWide = 2;  // the highest aspect index a mask can offer (21:9)
constexpr int kDefaultHostSeats = 10;

template <std::size_t N>
bool one_of(const int (&values)[N], int v) {
  // Only an exact match counts; callers replace anything else with a fixed fallback, not with the
  // nearest entry.
  return std::find(std::begin(values), std::end(values), v) != std::end(values);
}

int bit01(int v) { return v != 0 ? 1 : 0; }

// The patch stays enabled only if the host offers patching and a path is stored. Writing a
// terminator into the first byte is enough to make a text empty.
void normalise_patch(LauncherModel* m) {
  VantroLauncherCSettings& s = m->settings;
  if (!m->rom_patch_offered) {
    s.rom_patch_enabled = 0;
    s.rom_patch_path[0] = '\0';
  } else if (s.rom_patch_path[0] == '\0') {
    s.rom_patch_enabled = 0;
  }
  // Cleared in every case, so the source and checksums of an earlier session are not carried into
  // this one.
  s.rom_patch_source[0] = s.patched_rom_sha1[0] = s.patched_rom_crc32[0] = '\0';
}

void normalise_assists(LauncherModel* m, const VantroLauncherCConfig* c) {
  VantroLauncherCSettings& s = m->settings;
  // Both host tables are needed; with just one of them the stored bindings become the defaults
  // instead.
  if (c != nullptr && c->assist_default_keys != nullptr && c->assist_default_pads != nullptr) {
    // The copy takes the full eight entries whatever assist_count says, so each host table must be
    // at least that long.
    std::memcpy(m->assist_default_keys, c->assist_default_keys, sizeof m->assist_default_keys);
    std::memcpy(m->assist_default_pads, c->assist_default_pads, sizeof m->assist_default_pads);
    for (int i = 0; i < m->assist_count; ++i) {
      // Zero means unbound here, so such an entry takes the host default, while a non-zero binding
      // is kept. Entries from assist_count on are left as stored.
      if (s.assist_keys[i] == 0) s.assist_keys[i] = m->assist_default_keys[i];
      if (s.assist_pads[i] == 0) s.assist_pads[i] = m->assist_default_pads[i];
    }
  } else {
    std::memcpy(m->assist_default_keys, s.assist_keys, sizeof m->assist_default_keys);
    std::memcpy(m->assist_default_pads, s.assist_pads, sizeof m->assist_default_pads);
  }
}

void online_defaults(LauncherModel* m) {
  VantroLauncherCSettings& s = m->settings;
  std::memset(s.netplay_start, 0, sizeof s.netplay_start);
  // The name fields follow the netplay name (and the host table's suggestion) in netplay_start.
  launcher_text::copy(m->host_port, "7777");
  launcher_text::copy(m->join_port, "7777");
  launcher_text::copy(m->join_ip, "127.0.0.1");
  launcher_text::copy(m->netplay_status, "Detecting...");
  m->lobby_seats = launcher_init::kDefaultLobbySeats;
  m->host_max_players = kDefaultHostSeats;
}

// A name table takes precedence over the mask. With neither, the stored index is left alone.
void clamp_aspect(LauncherModel* m) {
  int& index = m->settings.aspect_index;
  if (m->aspect_names != nullptr && m->aspect_count > 0) {
    index = std::clamp(index, 0, m->aspect_count - 1);
  } else if (m->aspect_mask != 0) {
    // Index 0 needs no mask bit, so it is the fallback that is available under any mask.
    if (index <= 0) {
      index = 0;
    } else {
      const int capped = std::min(index, kAspectBitWide);
      if ((m->aspect_mask & (1 << capped)) != 0) {
        index = capped;
      } else {
        // A wide choice that is not offered steps down to 16:9 if that is offered, otherwise to 0.
        // With mask 2, index 2 finds bit 2 clear and becomes 1; with mask 4, index 1 finds bit 1
        // clear and becomes 0.
        index = (index >= kAspectBitWide && (m->aspect_mask & (1 << kAspect169)) != 0) ? kAspect169 : 0;
      }
    }
  }
}

void clamp_mouse_and_gyro(LauncherModel* m) {
  VantroLauncherCSettings& s = m->settings;
  if (m->mouse_offered) {
    // A sensitivity of zero or less marks mouse settings that were never set up, so the whole
    // group is seeded, including the first player's source. NaN needs its own test because it
    // compares false with everything and would pass through std::clamp unchanged.
    if (s.mouse_sensitivity <= 0.0f || std::isnan(s.mouse_sensitivity)) {
      s.pad_source[0] = kKeyboardSource;
      s.mouse_source = 1;
      s.mouse_sensitivity = kDefaultMouseSensitivity;
      s.mouse_invert_x = 0;
      s.mouse_invert_y = 1;
      s.mouse_binds[0] = kMouseActionLeft;
      s.mouse_binds[1] = kMouseActionRight;
      s.mouse_binds[2] = kMouseActionNone;
    } else {
      s.mouse_sensitivity = std::clamp(s.mouse_sensitivity, kMinMouseSensitivity, kMaxMouseSensitivity);
    }
  }
  if (m->gyro_offered) {
    // Non-positive and NaN values reset to 1.0; the others are clamped, so 0.1 becomes 0.25 and 9
    // becomes 4.
    s.gyro_sensitivity = (s.gyro_sensitivity <= 0.0f || std::isnan(s.gyro_sensitivity))
                             ? 1.0f
                             : std::clamp(s.gyro_sensitivity, kMinGyro, kMaxGyro);
  }
}

}  // namespace

void normalise_settings(LauncherModel* m, const VantroLauncherCConfig* c) {
  VantroLauncherCSettings& s = m->settings;
  if (s.netplay_view < 0 || s.netplay_view >= m->netplay_count) s.netplay_view = 0;
  // disc_number counts from 1 and disc_selected from 0. With two discs, 3 gives index 1 and 0
  // gives index 0; without discs the result is -1.
  m->disc_selected = m->disc_count <= 0 ? -1 : std::clamp(s.disc_number - 1, 0, m->disc_count - 1);
  if (!one_of(kRewindDepths, s.rewind_depth)) s.rewind_depth = kDefaultRewindDepth;
  if (!one_of(kRewindIntervals, s.rewind_interval)) s.rewind_interval = kDefaultRewindInterval;
  normalise_patch(m);
  // Anything below 1 counts as unset. With a range of 2..8, 0 becomes 2 and 12 becomes 8.
  s.assist_multiplier = s.assist_multiplier < 1
                            ? m->ff_multiplier_min
                            : std::clamp(s.assist_multiplier, m->ff_multiplier_min, m->ff_multiplier_max);
  normalise_assists(m, c);
  if (m->sharp_filter_offered) {
    s.linear_filter = bit01(s.linear_filter);
    // The two filters exclude each other and the linear one wins: if both are stored as on, the
    // sharp one is switched off.
    s.sharp_filter = s.linear_filter != 0 ? 0 : bit01(s.sharp_filter);
  }
  if (m->frame_blend_offered) s.frame_blend = bit01(s.frame_blend);
  if (m->run_ahead_offered) s.run_ahead = std::clamp(s.run_ahead, 0, kMaxRunAhead);
  online_defaults(m);
  if (c != nullptr && c->default_settings != nullptr) {
    m->defaults = *c->default_settings;
    m->defaults_available = true;
  }
  // Unlike the filters above, this is forced to 0 when the host does not offer it, so a stored 1
  // cannot linger.
  s.adaptive_view = m->adaptive_offered ? bit01(s.adaptive_view) : 0;
  // Only a negative value turns a card off; 0 becomes 1, so a zero-filled settings block starts
  // with its cards enabled.
  for (int32_t& enabled : s.memcard_enabled) enabled = enabled < 0 ? 0 : 1;
}

void normalise_pad_modes(LauncherModel* m) {
  if (!m->player_sources_offered) return;
  VantroLauncherCSettings& s = m->settings;
  const LauncherSystemProfile* p = m->profile;
  for (int i = 0; i < VANTRO_LAUNCHER_PLAYERS; ++i) {
    int& mode = s.pad_mode[i];
    if (!m->pad_modes_offered) {
      mode = m->analog_multitap_mode;
    } else if (p != nullptr && p->pad_modes != nullptr && p->pad_mode_count > 0) {
      bool known = false;
      // An id the profile does not list is replaced by the profile's first mode, so the order of
      // that table decides the fallback.
      for (int k = 0; k < p->pad_mode_count; ++k) known = known || p->pad_modes[k].id == mode;
      if (!known) mode = p->pad_modes[0].id;
    } else {
      if (mode == 0) mode = kPadModeDigital;
      // Runs after the zero repair and overrides any stored mode, so a keyboard player ends up
      // with mode 2 even if 1 was just assigned.
      if (s.pad_source[i] == kKeyboardSource) mode = kPadModeKeyboard;
    }
  }
}

void clamp_host_settings(LauncherModel* m) {
  VantroLauncherCSettings& s = m->settings;
  clamp_aspect(m);
  // Without layouts the upper bound would be -1, below the lower one, so that case is set to 0
  // directly.
  s.display_layout = m->layout_count > 0 ? std::clamp(s.display_layout, 0, m->layout_count - 1) : 0;
  if (m->window_size_offered && !one_of(kWindowWidths, s.window_width)) s.window_width = kWindowWidths[0];
  if (m->supersampling_offered) s.supersampling = std::clamp(s.supersampling, 1, 4);
  if (m->screen_kind_offered) {
    const int kinds = (m->profile != nullptr && m->profile->screen_kind_count > 0) ? m->profile->screen_kind_count
                                                                                    : kScreenKindsWithoutTable;
    s.screen = std::clamp(s.screen, 0, kinds - 1);
  }
  if (m->texture_filter_offered) s.texture_filter = bit01(s.texture_filter);
  // An out-of-range value jumps to 4 from either side, so 0 becomes 4 and not 1.
  if (m->fmv_filter_offered && (s.fmv_filter < 1 || s.fmv_filter > 4)) s.fmv_filter = 4;
  launcher_model_apply_renderer_settings(m);
  if (m->frame_interp_offered && !one_of(kInterpRates, s.interp_fps)) s.interp_fps = 0;
  if (m->vsync_offered && (s.vsync_mode < 1 || s.vsync_mode > 3)) s.vsync_mode = 1;
  if (m->language_names != nullptr && m->language_count > 0) {
    s.language_index = std::clamp(s.language_index, 0, m->language_count - 1);
  }
  if (m->deadzone_offered) {
    // Integer division drops to the step below before clamping: 23 becomes 20, 3 becomes 0 and 60
    // becomes 50. Entry 0 decides for both, and the stored entry 1 is overwritten.
    const int dz = std::clamp(s.pad_deadzone[0] / kDeadzoneStep * kDeadzoneStep, 0, kMaxDeadzone);
    s.pad_deadzone[0] = s.pad_deadzone[1] = dz;
  }
  clamp_mouse_and_gyro(m);
  if (m->profile != nullptr && m->profile->ws_cells_offered != 0) {
    // Zero means unset and gives 8, so it must be tested before the clamp, which would turn it
    // into 1.
    s.ws_cells = s.ws_cells == 0 ? kDefaultWsCells : std::clamp(s.ws_cells, 1, kMaxWsCells);
  }
}

}  // namespace launcher_init
