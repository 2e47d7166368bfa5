// Player input choices: source, controller identity, pad mode, dead zone, mouse and gyro, the
// skip-launcher switch and their labels.
#include <algorithm>
#include <cstring>

#include "launcher/core/launcher_capture.h"
#include "launcher/core/launcher_text.h"

namespace {

// Sources, controllers and dead zones exist for players 0..7, but pad modes are only set by choice
// for players 0 and 1.
constexpr int kLastPlayer = 7;
constexpr int kLastModePlayer = 1;
constexpr int kNoSource = 0;
constexpr int kKeyboard = 1;
constexpr int kController = 2;
constexpr int kSources = 3;
constexpr int kPadModeController = 1;  // built-in modes without a profile list
constexpr int kPadModeKeyboard = 2;
constexpr int kMaxPct = 100;
constexpr float kMinMouse = 0.01f;
constexpr float kMaxMouse = 0.5f;
constexpr float kMinGyro = 0.25f;
constexpr float kMaxGyro = 4.0f;
constexpr int kMouseButtons = 3;
constexpr const char* kDefaultPadName = "Gamepad";

// Keeps the array accesses in range by moving a bad number to the nearest player: -1 becomes 0 and
// 9 becomes 7.
int player_index(int player) { return std::clamp(player, 0, kLastPlayer); }

bool profile_has_modes(const LauncherModel* m) {
  return m->profile != nullptr && m->profile->pad_modes != nullptr && m->profile->pad_mode_count > 0;
}

// The identity is kept twice, as instance and name in the model and as device and GUID in the
// settings. Both halves are cleared together so that the saved settings cannot name a controller
// the model has dropped.
void clear_controller(LauncherModel* m, int p) {
  m->pad_instance[p] = 0;
  m->settings.pad_device[p] = 0;
  m->pad_name[p][0] = '\0';
  m->settings.pad_guid[p][0] = '\0';
}

// Without a profile list the pad mode follows the source: keyboard 2, controller 1.
void follow_source(LauncherModel* m, int p) {
  if (!m->player_sources_offered || !m->pad_modes_offered || profile_has_modes(m)) return;
  // A source of none matches neither line, so the last pad mode stays.
  if (m->settings.pad_source[p] == kKeyboard) m->settings.pad_mode[p] = kPadModeKeyboard;
  if (m->settings.pad_source[p] == kController) m->settings.pad_mode[p] = kPadModeController;
}

}  // namespace

extern "C" {

// Which modes are accepted depends on the profile: with a mode list only a listed id is stored,
// and without one the source decides between the two built-in modes. A refused mode leaves the
// setting unchanged.
void launcher_model_set_pad_mode(LauncherModel* m, int player, int mode) {
  if (m == nullptr || !m->player_sources_offered || !m->pad_modes_offered) return;
  const int p = std::clamp(player, 0, kLastModePlayer);
  if (profile_has_modes(m)) {
    for (int i = 0; i < m->profile->pad_mode_count; ++i) {
      if (m->profile->pad_modes[i].id == mode) m->settings.pad_mode[p] = mode;
    }
    return;
  }
  if (m->settings.pad_source[p] == kKeyboard) {
    // A keyboard player can only have the keyboard mode, the same pairing follow_source sets up.
    if (mode == kPadModeKeyboard) m->settings.pad_mode[p] = mode;
    return;
  }
  // Both 0 and negative modes end as 1, and 5 ends as 2.
  m->settings.pad_mode[p] = mode < 0 ? kPadModeController : std::clamp(mode, kPadModeController, kPadModeKeyboard);
}

// Steps none, keyboard, controller and back to none. The controller's name and GUID are not
// touched, so they are still there when the cycle comes round to controller again.
int launcher_model_cycle_player_src(LauncherModel* m, int player) {
  if (m == nullptr) return 0;
  const int p = player_index(player);
  int& source = m->settings.pad_source[p];
  // The second modulo handles a negative stored value, because % keeps the sign in C++: -5 steps
  // to -4, gives -1, and ends as 2.
  source = ((source + 1) % kSources + kSources) % kSources;
  follow_source(m, p);
  return source;
}

void launcher_model_set_source(LauncherModel* m, int player, int source, int instance, const char* name,
                               const char* guid) {
  if (m == nullptr) return;
  const int p = player_index(player);
  if (source == kController) {
    m->settings.pad_source[p] = kController;
    m->pad_instance[p] = instance;
    // Stored one higher than the instance, since 0 is what clear_controller writes for no device;
    // instance 0 is saved as 1.
    m->settings.pad_device[p] = instance + 1;
    launcher_text::copy(m->pad_name[p], launcher_text::empty(name) ? kDefaultPadName : name);
    launcher_text::copy(m->settings.pad_guid[p], guid);
  } else {
    // Values out of range go to the nearest source: -3 becomes none and 7 becomes controller, in
    // that case without any identity.
    m->settings.pad_source[p] = source < kNoSource ? kNoSource : source > kController ? kController : source;
    clear_controller(m, p);
  }
  follow_source(m, p);
}

void launcher_model_set_deadzone(LauncherModel* m, int player, int percent) {
  if (m != nullptr) m->settings.pad_deadzone[player_index(player)] = std::clamp(percent, 0, kMaxPct);
}

void launcher_model_deadzone_delta(LauncherModel* m, int player, int delta) {
  if (m == nullptr) return;
  int& v = m->settings.pad_deadzone[player_index(player)];
  // The sum is clamped, so 95 plus 10 stops at 100.
  v = std::clamp(v + delta, 0, kMaxPct);
}

// The mouse belongs to player 0 and goes with the keyboard. The player is therefore moved to the
// keyboard and loses the controller, even when on is 0 and only the mouse is switched off.
void launcher_model_set_mouse_source(LauncherModel* m, int on) {
  if (m == nullptr || !m->mouse_offered) return;
  m->settings.pad_source[0] = kKeyboard;
  clear_controller(m, 0);
  follow_source(m, 0);
  m->settings.mouse_source = on != 0 ? 1 : 0;
}

void launcher_model_set_mouse_sensitivity(LauncherModel* m, float sensitivity) {
  if (m != nullptr) m->settings.mouse_sensitivity = std::clamp(sensitivity, kMinMouse, kMaxMouse);
}

void launcher_model_toggle_mouse_invert_x(LauncherModel* m) {
  if (m != nullptr) m->settings.mouse_invert_x = m->settings.mouse_invert_x != 0 ? 0 : 1;
}

void launcher_model_toggle_mouse_invert_y(LauncherModel* m) {
  if (m != nullptr) m->settings.mouse_invert_y = m->settings.mouse_invert_y != 0 ? 0 : 1;
}

// Any negative action is stored as -1; a button outside 0..2 is ignored.
void launcher_model_set_mouse_bind(LauncherModel* m, int button, int action) {
  if (m != nullptr && button >= 0 && button < kMouseButtons) m->settings.mouse_binds[button] = action < 0 ? -1 : action;
}

void launcher_model_set_gyro_sensitivity(LauncherModel* m, float sensitivity) {
  if (m != nullptr && m->gyro_offered) m->settings.gyro_sensitivity = std::clamp(sensitivity, kMinGyro, kMaxGyro);
}

// Switching the skip off takes effect at once. Switching it on only opens the question, and the
// setting changes in launcher_model_skip_confirm.
void launcher_model_request_skip_toggle(LauncherModel* m) {
  if (m == nullptr) return;
  if (m->settings.skip_launcher != 0) {
    m->settings.skip_launcher = 0;
  } else {
    m->skip_confirm_open = true;
  }
}

void launcher_model_skip_confirm(LauncherModel* m) {
  if (m == nullptr) return;
  m->settings.skip_launcher = 1;
  m->skip_confirm_open = false;
}

void launcher_model_skip_cancel(LauncherModel* m) {
  if (m != nullptr) m->skip_confirm_open = false;
}

const char* launcher_model_scale_label(const LauncherModel* m) {
  // The text lives in one static buffer, so the next call overwrites it; a caller that needs two
  // labels must copy the first. The frequency label below has its own buffer with the same limit.
  static char label[8];
  const int scale = m != nullptr ? m->settings.scale : 1;
  launcher_text::format(label, sizeof label, "%dx", scale <= 0 ? 1 : scale);
  return label;
}

const char* launcher_model_freq_label(const LauncherModel* m) {
  static char label[16];
  launcher_text::format(label, sizeof label, "%d Hz", m != nullptr ? m->settings.sample_rate : 0);
  return label;
}

const char* launcher_model_player_src_label(const LauncherModel* m, int player) {
  if (m == nullptr) return "None";
  const int p = player_index(player);
  const int source = m->settings.pad_source[p];
  if (source <= kNoSource) return "None";
  if (source == kController) {
    if (m->pad_name[p][0] != '\0' && std::strcmp(m->pad_name[p], kDefaultPadName) != 0) return m->pad_name[p];
    return m->settings.pad_guid[p][0] != '\0' ? m->settings.pad_guid[p] : kDefaultPadName;
  }
  // player <= 0 matches the clamping in player_index, where negative numbers also mean player 0,
  // the one player who can have the mouse.
  return (m->mouse_offered && player <= 0 && m->settings.mouse_source != 0) ? "Keyboard + Mouse" : "Keyboard";
}

}  // extern "C"
