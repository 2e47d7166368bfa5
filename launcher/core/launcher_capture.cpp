// Binding captures. At most one kind runs at a time: starting a button capture ends a hotkey or
// camera capture, and the other way round. A capture stores nothing by itself; the frame loop
// hands it the next input and ends it.
#include <algorithm>
#include <cstring>

#include "launcher/core/launcher_capture.h"

namespace {

// Starts, advances and ends input captures by setting flags in the model. A begin call checks the
// index and records what is being bound; the set_captured calls then write the value into the
// entry chosen by capture_target and leave the capture running for the caller to end or to move on
// with map-all. capture_active covers button and assist captures, with assist_capture_active
// telling them apart, while hotkey and camera captures have flags of their own. capture_pad
// decides which of the two set_captured calls is accepted, and config_page names the player whose
// buttons are bound.
constexpr int kMaxButtons = 24;
constexpr int kButtonsWithoutProfile = 12;
constexpr int kLastPlayer = 7;
constexpr int kLastModePlayer = 1;  // pad modes exist for players 1 and 2
constexpr int kLastHotkey = 17;
constexpr int kLastCameraAction = 11;
constexpr int kControllerSource = 2;
constexpr int kMapAllSteps = 24;

// Map-all order of the PlayStation pad: D-pad, left stick, Cross, Circle, Square, Triangle,
// right stick, L1, L2, R1, R2, Start, Select, L3, R3.
constexpr int kPsxGamepadBindOrder[kMapAllSteps] = {0, 1,  2,  3,  16, 17, 18, 19, 6,  5,  7,  4,
                                                    20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12, 13};

// The upper bound keeps an index inside the 24-entry binding rows. A negative count is not raised
// to 0, but no index passes the callers' range check then.
int button_count(const LauncherModel* m) {
  if (m->profile == nullptr) return kButtonsWithoutProfile;
  return std::min(m->profile->pad_button_count, kMaxButtons);
}

int page(const LauncherModel* m) { return std::clamp(m->config_page, 0, kLastPlayer); }

// Clears the assist, hotkey and camera flags, so a button capture replaces whichever was running.
// The map-all fields are left alone because map-all starts each of its steps through here.
void start_button_capture(LauncherModel* m, int index, int slot, bool pad) {
  m->capture_active = true;
  m->capture_index = index;
  m->capture_slot = slot;
  m->capture_pad = pad;
  m->assist_capture_active = false;
  m->hk_capture_active = false;
  m->capture_mouse_ok = true;
  m->camera_capture_active = false;
  m->capture_notice[0] = '\0';
}

// A controller source with an empty GUID does not count, so map-all then captures keys.
bool controller_player(const LauncherModel* m) {
  const int p = page(m);
  return m->settings.pad_source[p] == kControllerSource && m->settings.pad_guid[p][0] != '\0';
}

// The binding entry a captured value goes to, or null when it is out of range.
int32_t* capture_target(LauncherModel* m, int32_t (&assist)[8], int32_t (&players)[8][24]) {
  if (m->assist_capture_active) {
    return (m->capture_index >= 0 && m->capture_index < m->assist_count) ? &assist[m->capture_index] : nullptr;
  }
  // The limit follows the pad mode, so with a 14-button mode index 14 gives null and the value is
  // dropped.
  const int limit = launcher_model_active_button_count(m, m->config_page);
  return (m->capture_index >= 0 && m->capture_index < limit) ? &players[page(m)][m->capture_index] : nullptr;
}

}  // namespace

extern "C" {

// Gives the count for the player's current pad mode. Only the first two players have a mode, so
// page 5 reads the mode at index 1; a mode id missing from the profile's table falls back to the
// profile's own count. With a mode table the result is held within 0 to 24, the length of a
// binding row.
int launcher_model_active_button_count(const LauncherModel* m, int player) {
  if (m == nullptr) return kButtonsWithoutProfile;
  const LauncherSystemProfile* p = m->profile;
  if (p == nullptr || p->pad_modes == nullptr || p->pad_mode_count <= 0) return button_count(m);
  const int mode = m->settings.pad_mode[std::clamp(player, 0, kLastModePlayer)];
  int count = p->pad_button_count;
  for (int i = 0; i < p->pad_mode_count; ++i) {
    if (p->pad_modes[i].id == mode) {
      count = p->pad_modes[i].button_count;
      break;
    }
  }
  return std::clamp(count, 0, kMaxButtons);
}

void launcher_model_begin_capture(LauncherModel* m, int index) { launcher_model_begin_capture_slot(m, index, 0); }

void launcher_model_begin_capture_slot(LauncherModel* m, int index, int slot) {
  if (m == nullptr || index < 0 || index >= button_count(m)) return;
  start_button_capture(m, index, slot == 1 ? 1 : 0, false);
}

// An index out of range, such as -1, does not start a capture; it switches a running button or
// assist capture from keyboard to controller and keeps its index.
void launcher_model_begin_pad_capture(LauncherModel* m, int index) {
  if (m == nullptr) return;
  if (index >= 0 && index < button_count(m)) {
    start_button_capture(m, index, 0, true);
  } else if (m->capture_active) {
    m->capture_pad = true;
  }
}

void launcher_model_begin_map_all(LauncherModel* m) {
  if (m == nullptr || m->profile == nullptr || std::strcmp(m->profile->id, "psx") != 0) return;
  m->map_all_step = 0;
  m->map_all_active = true;
  m->capture_wait_pad_release = false;
  if (controller_player(m)) {
    launcher_model_begin_pad_capture(m, kPsxGamepadBindOrder[0]);
  } else {
    launcher_model_begin_capture(m, kPsxGamepadBindOrder[0]);
  }
}

void launcher_model_map_all_advance(LauncherModel* m) {
  if (m == nullptr || !m->map_all_active) return;
  // Step 23 is the last: the increment to 24 ends the run and clears the capture flags with it.
  if (++m->map_all_step >= kMapAllSteps) {
    m->map_all_active = m->capture_wait_pad_release = m->capture_active = m->capture_pad = false;
    m->map_all_step = 0;
    return;
  }
  const int button = kPsxGamepadBindOrder[m->map_all_step];
  if (controller_player(m)) {
    // The player lets go of the controller before the next input counts.
    m->capture_wait_pad_release = true;
    launcher_model_begin_pad_capture(m, button);
  } else {
    m->capture_wait_pad_release = false;
    launcher_model_begin_capture(m, button);
  }
}

void launcher_model_begin_assist_capture(LauncherModel* m, int index, int pad) {
  if (m == nullptr || !m->binding_mode || index < 0 || index >= m->assist_count) return;
  m->capture_active = true;
  m->capture_index = index;
  m->capture_slot = 0;
  m->capture_pad = pad != 0;
  m->assist_capture_active = true;
  m->hk_capture_active = false;
}

// Ignored during a controller capture, so a key pressed meanwhile cannot land in the key table.
// The capture stays active afterwards.
void launcher_model_set_captured_key(LauncherModel* m, int key) {
  if (m == nullptr || !m->capture_active || m->capture_pad) return;
  if (int32_t* target = capture_target(m, m->settings.assist_keys, m->settings.key_codes)) *target = key;
}

void launcher_model_set_captured_pad(LauncherModel* m, int code) {
  if (m == nullptr || !m->capture_active || !m->capture_pad) return;
  if (int32_t* target = capture_target(m, m->settings.assist_pads, m->settings.pad_codes)) *target = code;
}

// Ends map-all too; otherwise a later advance would start the next capture. Hotkey and camera
// captures have their own cancel calls.
void launcher_model_cancel_capture(LauncherModel* m) {
  if (m == nullptr) return;
  m->capture_active = m->capture_pad = m->assist_capture_active = false;
  m->map_all_active = m->capture_wait_pad_release = false;
  m->map_all_step = 0;
}

void launcher_model_begin_hk_capture(LauncherModel* m, int index) {
  if (m == nullptr || index < 0 || index > kLastHotkey) return;
  m->hk_capture_active = true;
  m->hk_capture_index = index;
  m->capture_active = m->camera_capture_active = false;
  m->capture_notice[0] = '\0';
}

void launcher_model_cancel_hk_capture(LauncherModel* m) {
  if (m != nullptr) m->hk_capture_active = false;
}

void launcher_model_begin_camera_capture(LauncherModel* m, int index) {
  if (m == nullptr || index < 0 || index > kLastCameraAction) return;
  m->camera_capture_active = true;
  m->camera_capture_index = index;
  m->capture_active = m->capture_pad = m->hk_capture_active = false;
}

void launcher_model_cancel_camera_capture(LauncherModel* m) {
  if (m != nullptr) m->camera_capture_active = false;
}

void launcher_model_reset_player_bindings(LauncherModel* m, int player) {
  if (m == nullptr || !m->binding_mode || !m->defaults_available) return;
  const int p = std::clamp(player, 0, kLastPlayer);
  // Whole rows are copied, including entries past the current mode's button count.
  std::memcpy(m->settings.key_codes[p], m->defaults.key_codes[p], sizeof m->settings.key_codes[p]);
  std::memcpy(m->settings.pad_codes[p], m->defaults.pad_codes[p], sizeof m->settings.pad_codes[p]);
}

void launcher_model_reset_assist_bindings(LauncherModel* m) {
  if (m == nullptr || !m->binding_mode) return;
  std::memcpy(m->settings.assist_keys, m->assist_default_keys, sizeof m->settings.assist_keys);
  std::memcpy(m->settings.assist_pads, m->assist_default_pads, sizeof m->settings.assist_pads);
}

}  // extern "C"
