// Event routing of the frame loop: binding captures take keys, mouse buttons and controller
// input while they run (Escape cancels, Backspace unbinds); everything else reaches Dear ImGui.
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <cstdio>
#include <cstring>

#include "launcher/window/launcher_backend_internal.h"
#include "launcher/stores/launcher_binds.h"
#include "launcher/core/launcher_capture.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/input/controller_views.h"
#include "launcher/platform/launcher_platform.h"

bool vui_backend::s_pad_nav_armed = false;

namespace vui_backend {
namespace {

// A modifier going down during a keyboard capture is held back until a modifier comes up, and
// the last one to go down is bound: a key sent by its symbol may come with the other hand's
// modifier pressed first to reach it (XTEST presses Left Shift, then Right Shift, for Right
// Shift), and a key pressed while a modifier is held is the one meant. 0 when none is held back.
int s_held_modifier = 0;

// SDL posts nothing of this type; it is taken as a close request.
constexpr Uint32 kCloseRequestEvent = 0x7FFFFFF0;
// Axis motion within ±19999 never binds.
constexpr int kDeadBand = 19999;
// Modifier scancodes (left and right Ctrl, Shift, Alt, GUI): a hotkey capture keeps waiting.
constexpr int kFirstModifier = SDL_SCANCODE_LCTRL, kLastModifier = SDL_SCANCODE_RGUI;
// Mouse buttons 1..5 bind as 512 + button in slot captures.
constexpr int kMouseCodeBase = 512;
constexpr int kMaxMouseButton = 5;
// Pad codes of assist captures: button + 1, 100 + 2 x axis (+1 positive), 1000 + chord mask.
constexpr int kPadAxisBase = 100;
constexpr int kPadChordBase = 1000;
// The "psx" profile's four directions are controller buttons 11..14, bound at indices 0..3;
// its axes 0..3 bind only at indices 16..23.
constexpr int kPsxFirstDirection = 11, kPsxLastDirection = 14;
constexpr int kPsxFirstAxisIndex = 16, kPsxLastAxisIndex = 23;
constexpr int kBindKindButton = 1, kBindKindAxis = 2;

bool profile_is(const LauncherModel* m, const char* id) {
  return m->profile != nullptr && m->profile->id != nullptr && std::strcmp(m->profile->id, id) == 0;
}
int player(const LauncherModel* m) { return m->config_page; }
bool multi_slot(const LauncherModel* m) { return m->profile != nullptr && m->profile->bind_slots > 1; }

// A key the files could not keep: the capture goes on, and the views say why.
bool refused(LauncherModel* m, const char* unstorable_name) {
  if (unstorable_name == nullptr) return false;
  std::snprintf(m->capture_notice, sizeof m->capture_notice,
                "%s cannot be stored (a # starts a comment in the settings files): press another key.",
                unstorable_name);
  return true;
}

bool is_modifier(int scancode) { return scancode >= kFirstModifier && scancode <= kLastModifier; }

void finish_step(LauncherModel* m) {
  s_held_modifier = 0;
  if (m->map_all_active) launcher_model_map_all_advance(m);
  else launcher_model_cancel_capture(m);
}

void unbind(LauncherModel* m) {
  if (m->camera_capture_active) {
    launcher_binds_set_camera(m, m->camera_capture_index, 0);
    launcher_model_cancel_camera_capture(m);
    return;
  }
  if (m->hk_capture_active) {
    launcher_binds_set_hotkey(m, m->hk_capture_index, 0, 0);
    launcher_model_cancel_hk_capture(m);
    return;
  }
  const int p = player(m) + 1;
  if (m->capture_pad) {
    if (m->assist_capture_active) launcher_model_set_captured_pad(m, 0);
    else launcher_binds_set_pad_button(m, p, m->capture_index, 0, 0, 0);
  } else if (m->assist_capture_active) {
    launcher_model_set_captured_key(m, 0);
  } else if (multi_slot(m)) {
    if (profile_is(m, "psx")) launcher_binds_set_button_slot(m, p, m->capture_index, m->capture_slot, 0);
    else launcher_binds_set_field(m, p, m->capture_index, m->capture_slot, 0, -1);
  } else {
    launcher_binds_set_button(m, p, m->capture_index, 0);
  }
  finish_step(m);
}

// The key a keyboard capture takes from this event: a key other than a modifier as it goes
// down, a held-back modifier once a modifier comes up; 0 while the capture waits.
int captured_key(const SDL_Event& e, const LauncherModel* m) {
  if (e.type == SDL_KEYDOWN) {
    if (m->map_all_active && e.key.repeat != 0) return 0;
    const int code = e.key.keysym.scancode;
    if (!is_modifier(code)) return code;
    s_held_modifier = code;
    return 0;
  }
  if (e.type == SDL_KEYUP && is_modifier(e.key.keysym.scancode)) return s_held_modifier;
  return 0;
}

void capture_keyboard(const SDL_Event& e, LauncherModel* m) {
  const int p = player(m) + 1;
  const bool assist_key = m->binding_mode && m->assist_capture_active;
  if (multi_slot(m) && e.type == SDL_MOUSEBUTTONDOWN) {
    if (m->capture_mouse_ok && e.button.button >= 1 && e.button.button <= kMaxMouseButton) {
      launcher_binds_set_button_slot(m, p, m->capture_index, m->capture_slot, kMouseCodeBase + e.button.button);
      finish_step(m);
    }
    return;
  }
  const int code = captured_key(e, m);
  if (code == 0) return;
  if (assist_key) {
    launcher_model_set_captured_key(m, code);
  } else if (multi_slot(m)) {
    if (profile_is(m, "n64")) launcher_binds_set_field(m, p, m->capture_index, m->capture_slot, 1, code);
    else launcher_binds_set_button_slot(m, p, m->capture_index, m->capture_slot, code);
  } else {
    if (refused(m, launcher_binds_unstorable_key(m, code))) {
      s_held_modifier = 0;
      return;
    }
    launcher_binds_set_button(m, p, m->capture_index, code);
  }
  finish_step(m);
}

int bit_count(unsigned v) { return __builtin_popcount(v); }

void capture_assist_pad(const SDL_Event& e, LauncherModel* m) {
  if (e.type == SDL_CONTROLLERBUTTONDOWN) {
    const int button = e.cbutton.button;
    unsigned mask = static_cast<unsigned>(launcher_input_gamepad_button_mask(e.cbutton.which));
    if (button <= 31) mask |= 1u << button;
    if (bit_count(mask) > 1) {
      launcher_model_set_captured_pad(m, kPadChordBase + static_cast<int>(mask));
      launcher_model_cancel_capture(m);
      return;
    }
    // Select alone is refused: it is accepted only inside a chord.
    if (button == SDL_CONTROLLER_BUTTON_BACK) return;
    launcher_model_set_captured_pad(m, button + 1);
    launcher_model_cancel_capture(m);
  } else if (e.type == SDL_CONTROLLERAXISMOTION && (e.caxis.value < -kDeadBand || e.caxis.value > kDeadBand)) {
    launcher_model_set_captured_pad(m, kPadAxisBase + e.caxis.axis * 2 + (e.caxis.value > 0 ? 1 : 0));
    launcher_model_cancel_capture(m);
  }
}

int capturing_controller(const LauncherModel* m) {
  const int p = player(m);
  if (p < 0 || p >= VANTRO_LAUNCHER_PLAYERS) return 0;
  int instance = m->pad_instance[p];
  const char* guid = m->settings.pad_guid[p];
  if (instance == 0 && m->settings.pad_source[p] == 2 && guid[0] != '\0')
    for (int i = 0; i < g_pad_count; ++i)
      if (std::strcmp(g_pads[i].guid, guid) == 0) return g_pads[i].instance_id;
  return instance;
}

void capture_binding_pad(const SDL_Event& e, LauncherModel* m) {
  const bool strict = profile_is(m, "psx") || profile_is(m, "n64");
  const int instance = capturing_controller(m);
  int which = -1;
  if (e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP) which = e.cbutton.which;
  else if (e.type == SDL_CONTROLLERAXISMOTION) which = e.caxis.which;
  else return;
  if ((strict || instance != 0) && which != instance) return;
  if (m->capture_wait_pad_release) {
    if (launcher_input_gamepad_at_rest(which) != 0) m->capture_wait_pad_release = false;
    return;
  }
  const int p = player(m) + 1;
  const bool psx = profile_is(m, "psx");
  if (e.type == SDL_CONTROLLERBUTTONDOWN) {
    const int button = e.cbutton.button;
    if (psx && m->capture_index <= 3 && button != m->capture_index + kPsxFirstDirection) return;
    if (psx && m->capture_index > 3 && button >= kPsxFirstDirection && button <= kPsxLastDirection) return;
    launcher_binds_set_pad_button(m, p, m->capture_index, kBindKindButton, button, 0);
    finish_step(m);
  } else if (e.type == SDL_CONTROLLERAXISMOTION && (e.caxis.value < -kDeadBand || e.caxis.value > kDeadBand)) {
    if (psx && e.caxis.axis <= 3 && (m->capture_index < kPsxFirstAxisIndex || m->capture_index > kPsxLastAxisIndex))
      return;
    launcher_binds_set_pad_button(m, p, m->capture_index, kBindKindAxis, e.caxis.axis, e.caxis.value < 0 ? -1 : 1);
    finish_step(m);
  }
}

void capture_route(const SDL_Event& e, LauncherModel* m) {
  if (e.type == SDL_QUIT || e.type == kCloseRequestEvent) return;
  if (!m->capture_pad) capture_keyboard(e, m);
  else if (m->binding_mode && m->assist_capture_active) capture_assist_pad(e, m);
  else capture_binding_pad(e, m);
}

void to_imgui(const SDL_Event& e) {
  if (e.type == SDL_KEYDOWN) vui::defer_key_release(e.key.keysym.scancode, true);
  if (e.type == SDL_KEYUP && vui::defer_key_release(e.key.keysym.scancode, false)) return;
  if (e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.button == SDL_CONTROLLER_BUTTON_START) vui::note_start_button();
  ImGui_ImplSDL2_ProcessEvent(&e);
}

// Mouse coordinates in logical units when the window's pixels are not its logical units.
void scale_mouse(SDL_Event& e, float scale) {
  if (e.type == SDL_MOUSEMOTION) {
    e.motion.x = static_cast<Sint32>(e.motion.x / scale);
    e.motion.y = static_cast<Sint32>(e.motion.y / scale);
    e.motion.xrel = static_cast<Sint32>(e.motion.xrel / scale);
    e.motion.yrel = static_cast<Sint32>(e.motion.yrel / scale);
  } else {
    e.button.x = static_cast<Sint32>(e.button.x / scale);
    e.button.y = static_cast<Sint32>(e.button.y / scale);
  }
}

}  // namespace

void route_event(SDL_Event& e, LauncherPlatform* platform, LauncherModel* m) {
  if (!m->capture_active) s_held_modifier = 0;
  const bool other_capture = m->hk_capture_active || m->camera_capture_active;
  const bool is_mouse = e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP;
  if (platform->pixel_ratio != 1.0f && is_mouse) scale_mouse(e, platform->pixel_ratio);
  if (e.type == SDL_QUIT || e.type == kCloseRequestEvent) platform->quit_requested = 1;
  if (is_mouse || e.type == SDL_QUIT || e.type == kCloseRequestEvent) {
    if (m->capture_active) capture_route(e, m);
    else if (!other_capture) to_imgui(e);
    return;
  }
  if (!m->capture_active && !other_capture) {
    if (e.type == SDL_JOYBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONDOWN) s_pad_nav_armed = true;
    to_imgui(e);
    return;
  }
  if (other_capture && e.type != SDL_KEYDOWN) return;
  if (e.type == SDL_KEYDOWN) {
    const SDL_Keycode key = e.key.keysym.sym;
    const int code = e.key.keysym.scancode;
    if (key == SDLK_ESCAPE) {
      // Esc also ends the controller page's Auto Map All: while a capture holds the key the page
      // never sees it, and the sequence would go on to the next button.
      s_automap_i = s_automap_player = -1;
      launcher_model_cancel_capture(m);
      launcher_model_cancel_hk_capture(m);
      launcher_model_cancel_camera_capture(m);
      return;
    }
    if (key == SDLK_BACKSPACE && e.key.repeat == 0) {
      unbind(m);
      return;
    }
    if (m->camera_capture_active) {
      launcher_binds_set_camera(m, m->camera_capture_index, code);
      launcher_model_cancel_camera_capture(m);
      return;
    }
    if (m->capture_active) {
      capture_route(e, m);
      return;
    }
    if (is_modifier(code)) return;
    if (refused(m, launcher_binds_unstorable_hotkey(static_cast<int>(key)))) return;
    // The hotkey store keeps SDL key codes (config.ini names keys by them), not scancodes.
    launcher_binds_set_hotkey(m, m->hk_capture_index, static_cast<int>(key), static_cast<int>(SDL_GetModState()));
    launcher_model_cancel_hk_capture(m);
    return;
  }
  capture_route(e, m);
}

void poll_held_capture(LauncherModel* m) {
  if (!m->capture_active || !m->capture_pad) return;
  const int p = player(m);
  const int instance = p >= 0 && p < VANTRO_LAUNCHER_PLAYERS ? m->pad_instance[p] : 0;
  if (m->capture_wait_pad_release && instance != 0 && launcher_input_gamepad_at_rest(instance) != 0)
    m->capture_wait_pad_release = false;
  if (m->capture_wait_pad_release || m->capture_index < 0 || m->capture_index > 3 || !profile_is(m, "psx") ||
      instance == 0)
    return;
  const int button = kPsxFirstDirection + m->capture_index;
  if ((launcher_input_gamepad_button_mask(instance) & (1 << button)) == 0) return;
  launcher_binds_set_pad_button(m, p + 1, m->capture_index, kBindKindButton, button, 0);
  finish_step(m);
}

}  // namespace vui_backend
