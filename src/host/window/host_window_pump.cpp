// The event pump: lifecycle events, hotkeys and slot keys from key presses, the keypad from the
// keyboard state and the controller, mouse steering, the gyro, fast-forward and rewind holds;
// also the background handshake, the controller and rumble.
#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstdio>

#include "host/window/host_window.h"
#include "host/touch/touch_policy.h"
#include "host/window/window_backend.h"

namespace gbavantro {
namespace {

// Gathers the host input for one game frame into a HostInput. pump() drains the event queue first,
// which also brings SDL's keyboard state up to date, and then samples the held inputs: keypad,
// mouse, gyro, fast-forward and rewind. One-shot actions such as quit, slots and hotkeys come from
// events, held ones from the sampled state. The Backend keeps the open devices and the repeat,
// background and report flags between calls. Once the background has been reported,
// wait_for_foreground() blocks until the app returns or ends, and clears the flag for the next
// time.
std::atomic<bool> g_settings_menu_requested{false};

constexpr std::int32_t kMaxAssistScancode = 511;
constexpr std::uint32_t kRewindRepeatMs = 500;
constexpr float kSensorDeadZone = 0.025f;      // rad/s, standalone gyro
constexpr float kControllerDeadZone = 0.035f;  // rad/s, controller gyro
constexpr int kPadButtonLast = 21;             // pad codes 1..21: controller buttons
constexpr int kPadAxisFirst = 100;             // pad codes 100..111: axis halves
constexpr int kPadAxisLast = 111;
constexpr Sint16 kPadAxisThreshold = 15999;
constexpr int kSlotKeys = 9;  // F1..F9

// Controller button per KEYINPUT bit.
constexpr SDL_GameControllerButton kPadButtons[kKeyinputBits] = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,         SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_UP,    SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER};

bool assist_pad_down(SDL_GameController* controller, int code) {
  if (controller == nullptr || SDL_GameControllerGetAttached(controller) != SDL_TRUE) return false;
  if (code >= 1 && code <= kPadButtonLast) {
    return SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(code - 1)) != 0;
  }
  if (code < kPadAxisFirst || code > kPadAxisLast) return false;
  // Each axis takes two codes, even for the negative half and odd for the positive. Code 103 gives
  // axis (103 - 100) / 2 = 1 and is down when the value exceeds 15999.
  const Sint16 v = SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>((code - kPadAxisFirst) / 2));
  return (code & 1) != 0 ? v > kPadAxisThreshold : v < -kPadAxisThreshold;
}

// Scancode 0, negative codes and codes past SDL's array read as up, so a bad binding does not
// index outside it.
bool scancode_down(const Uint8* keys, int numkeys, std::int32_t scancode) {
  return scancode > 0 && scancode < numkeys && keys[scancode] != 0;
}

void fire_hotkeys(const HostWindow::Backend& b, const SDL_Keysym& key, HostInput& in) {
  // The order must follow the hotkey indices, because entry i of this table answers hotkeys[i].
  // Turbo has a null because sample_holds() reads it as a held key.
  bool* const pulses[kHotkeyCount] = {&in.fullscreen,  &in.pause,          nullptr /* Turbo is held */,
                                      &in.window_bigger, &in.window_smaller, &in.volume_up,
                                      &in.volume_down, &in.fps_readout,     &in.solar_brighter,
                                      &in.solar_dimmer, &in.solar_live};
  for (int i = 0; i < kHotkeyCount; ++i) {
    const Hotkey& h = b.input.hotkeys[i];
    if (h.keycode == 0 || h.keycode != key.sym || !modifiers_match(key.mod, h.modifiers)) continue;
    if (pulses[i] != nullptr) *pulses[i] = true;
    if (i == kHotkeySolarLive) break;
  }
}

// Escape and F1 to F9 are handled before the configurable hotkeys, so a hotkey bound to one of
// them does not fire. Auto-repeat is dropped: a held key acts once.
void on_key_down(const HostWindow::Backend& b, const SDL_KeyboardEvent& e, HostInput& in) {
  if (e.repeat != 0) return;
  const SDL_Keycode sym = e.keysym.sym;
  if (sym == SDLK_ESCAPE) {
    in.quit = true;
    return;
  }
  if (sym >= SDLK_F1 && sym < SDLK_F1 + kSlotKeys) {
    // F3 gives slot 3: a save with Shift held, a load without.
    const int slot = sym - SDLK_F1 + 1;
    ((e.keysym.mod & KMOD_SHIFT) != 0 ? in.save_slot : in.load_slot) = slot;
    return;
  }
  fire_hotkeys(b, e.keysym, in);
}

void on_controller_removed(HostWindow::Backend& b, SDL_JoystickID which) {
  // A removal event carries the instance id, whereas an added event carries a device index; only
  // the id tells whether the controller in use has gone.
  if (b.controller == nullptr || which != b.controller_instance) return;
  close_game_controller(b);
  open_first_game_controller(b);
}

void handle_event(HostWindow::Backend& b, const SDL_Event& e, HostInput& in) {
  // The back keys, emulated mouse taps and fingers belong to touch.
  if (handle_touch_event(b, e)) return;
  // Exposed, resized, moved, shown: whatever the window went through, draw the picture again.
  if (e.type == SDL_WINDOWEVENT || e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) {
    redraw_next_present(b);
  }
  switch (e.type) {
    case SDL_QUIT: in.quit = true; break;
    case SDL_APP_TERMINATING:
      in.terminating = true;
      in.quit = true;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      // Entering the background can deliver both events; the flag lets it be reported once, until
      // wait_for_foreground() clears it.
      if (!b.background_entered) {
        b.background_entered = true;
        in.background = true;
      }
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) in.quit = true;
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (b.controller == nullptr && e.cdevice.which >= 0 && SDL_IsGameController(e.cdevice.which)) {
        open_game_controller(b, e.cdevice.which);
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED: on_controller_removed(b, e.cdevice.which); break;
    case SDL_KEYDOWN: on_key_down(b, e.key, in); break;
    default: break;  // mouse buttons and fingers belong to touch emulation and the touch hub
  }
}

void sample_gyro(HostWindow::Backend& b, HostInput& in) {
  float data[3] = {};
  if (b.gyro != nullptr && SDL_SensorGetData(b.gyro, data, 3) == 0) {
    in.gyro_z = std::fabs(data[2]) >= kSensorDeadZone ? data[2] : 0.0f;
    if (in.gyro_z != 0.0f && !b.gyro_reported) {
      b.gyro_reported = true;
      std::fprintf(stderr, "host_window: device gyro input active z=%.3f rad/s\n", static_cast<double>(in.gyro_z));
    }
  }
  // A successful controller reading replaces the device's, even when its dead zone turns it into
  // 0: device 0.1 and controller 0.01 give 0. If the read fails, the device value stands.
  if (b.controller_gyro && SDL_GameControllerGetSensorData(b.controller, SDL_SENSOR_GYRO, data, 3) == 0) {
    in.gyro_z = std::fabs(data[2]) >= kControllerDeadZone ? data[2] : 0.0f;
  }
}

void sample_holds(HostWindow::Backend& b, const Uint8* keys, int numkeys, HostInput& in) {
  const InputBindings& bind = b.input;
  const Hotkey& turbo = bind.hotkeys[kHotkeyTurbo];
  const auto assist_key_down = [&](std::int32_t sc) { return sc >= 1 && sc <= kMaxAssistScancode && scancode_down(keys, numkeys, sc); };
  in.fast_forward = (turbo.keycode != 0 && scancode_down(keys, numkeys, SDL_GetScancodeFromKey(turbo.keycode)) &&
                     modifiers_match(SDL_GetModState(), turbo.modifiers)) ||
                    assist_key_down(bind.assist_fast_key) || assist_pad_down(b.controller, bind.assist_fast_pad);
  const bool rewind_held = assist_key_down(bind.assist_rewind_key) || assist_pad_down(b.controller, bind.assist_rewind_pad);
  if (!rewind_held) {
    b.rewind_held = false;
    b.next_rewind_ms = 0;
    return;
  }
  const std::uint32_t now = SDL_GetTicks();
  // The signed difference keeps working across a wrap of the tick counter. Held from 1000 ms,
  // rewind fires at once, is held back at 1200 (1500 - 1200 = 300) and fires again at 1500.
  if (b.rewind_held && static_cast<std::int32_t>(b.next_rewind_ms - now) > 0) return;
  in.rewind = true;
  b.rewind_held = true;
  b.next_rewind_ms = now + kRewindRepeatMs;
}

}  // namespace

HostInput HostWindow::pump() {
  HostInput in;
  if (!is_open()) {
    in.quit = true;
    return in;
  }
  Backend& b = *backend_;
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) handle_event(b, e, in);
  advance_touch_timers(b);
  g_settings_menu_requested.exchange(false);

  int numkeys = 0;
  const Uint8* keys = SDL_GetKeyboardState(&numkeys);
  for (int bit = 0; bit < kKeyinputBits; ++bit) {
    // KEYINPUT is active low: a pressed key clears its bit, so bit 3 down clears 0x0008. Keyboard,
    // controller and touch pad each only clear bits, which makes a key pressed on one of them
    // count as pressed.
    if (scancode_down(keys, numkeys, b.input.keys[bit])) in.keyinput &= static_cast<std::uint16_t>(~(1u << bit));
  }
  if (b.controller != nullptr && SDL_GameControllerGetAttached(b.controller) == SDL_TRUE) {
    for (int bit = 0; bit < kKeyinputBits; ++bit) {
      if (SDL_GameControllerGetButton(b.controller, kPadButtons[bit]) != 0) {
        in.keyinput &= static_cast<std::uint16_t>(~(1u << bit));
      }
    }
  }
  in.keyinput &= static_cast<std::uint16_t>(~touch_pad_keys(b));
  int dx = 0;
  // Read on each pump, steering or not, so motion made with the button up is not added to the next
  // steering delta.
  const Uint32 buttons = SDL_GetRelativeMouseState(&dx, nullptr);  // also restarts the motion
  // The mouse steers only while no touch feature claims it.
  if ((buttons & SDL_BUTTON_LMASK) != 0 && !touch_features_on(b.touch)) {
    in.mouse_steer = true;
    in.mouse_dx = dx;
  }
  sample_gyro(b, in);
  sample_holds(b, keys, numkeys, in);
  return in;
}

void HostWindow::load_input_config(const char* dir, bool assist_default, int fast_forward_default) {
  if (is_open()) gbavantro::load_input_config(dir, assist_default, fast_forward_default, backend_->input);
}

void HostWindow::service_events() {
  // SDL_PumpEvents only fills the queue; pump() still finds the events there.
  if (is_open()) SDL_PumpEvents();
}

// Blocks the calling thread until the app is back in front (true) or is to end (false). False also
// covers a failed wait, so the loop does not spin on an SDL error.
bool HostWindow::wait_for_foreground() {
  if (!is_open()) return false;
  Backend& b = *backend_;
  std::fprintf(stderr, "host_window: background \xE2\x80\x94 emulation suspended\n");
  b.audio.suspend();
  cancel_touches(b);  // no finger stays down, no pad key stays pressed
  SDL_Event e;
  for (;;) {
    if (SDL_WaitEvent(&e) == 0 || e.type == SDL_QUIT || e.type == SDL_APP_TERMINATING) {
      b.background_entered = false;
      std::fprintf(stderr, "host_window: %s\n", "terminated while suspended");
      return false;
    }
    if (e.type == SDL_APP_DIDENTERFOREGROUND) {
      b.background_entered = false;
      // The guest frame may be the same as before, and present() would then skip drawing it.
      redraw_next_present(b);
      b.audio.resume();
      std::fprintf(stderr, "host_window: %s\n", "foreground \xE2\x80\x94 emulation resumed");
      return true;
    }
  }
}

void HostWindow::haptic_pulse(int ms, float strength) {
  if (!is_open() || ms <= 0) return;
  Backend& b = *backend_;
  if (!b.haptic_probed) {
    // Set before the attempt, so a missing device is looked for once and not on every pulse.
    b.haptic_probed = true;
    if (SDL_WasInit(SDL_INIT_HAPTIC) != 0 || SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0) {
      if (SDL_NumHaptics() > 0) {
        b.haptic = SDL_HapticOpen(0);
        // A device without simple rumble is closed and nulled, since the play call below takes a
        // non-null handle as ready.
        if (b.haptic != nullptr && SDL_HapticRumbleInit(b.haptic) != 0) {
          SDL_HapticClose(b.haptic);
          b.haptic = nullptr;
        }
      }
    }
    std::fprintf(stderr, "host_window: haptics %s\n", b.haptic != nullptr ? "available" : "unavailable");
  }
  if (b.haptic != nullptr) SDL_HapticRumblePlay(b.haptic, std::fmin(std::fmax(strength, 0.0f), 1.0f), static_cast<Uint32>(ms));
}

void host_haptic_pulse(int ms, float strength) {
  if (g_haptic_window != nullptr) g_haptic_window->haptic_pulse(ms, strength);
}

void host_request_settings_menu() { g_settings_menu_requested.exchange(true); }

// Callers must have no controller open, as the old handle would be overwritten unclosed.
// controller_gyro becomes true only when the sensor exists and could be switched on, which
// sample_gyro() relies on.
bool open_game_controller(HostWindow::Backend& b, int device_index) {
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (controller == nullptr) return false;
  b.controller = controller;
  SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
  b.controller_instance = joystick != nullptr ? SDL_JoystickInstanceID(joystick) : -1;
  b.controller_gyro = SDL_GameControllerHasSensor(controller, SDL_SENSOR_GYRO) == SDL_TRUE &&
                      SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_GYRO, SDL_TRUE) == 0;
  const char* name = SDL_GameControllerName(controller);
  std::fprintf(stderr, "host_window: controller=%s id=%d gyro=%s\n", name != nullptr ? name : "unknown",
               b.controller_instance, b.controller_gyro ? "enabled" : "unavailable");
  return true;
}

void open_first_game_controller(HostWindow::Backend& b) {
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    if (SDL_IsGameController(i) && open_game_controller(b, i)) return;
  }
}

void close_game_controller(HostWindow::Backend& b) {
  if (b.controller == nullptr) return;
  if (b.controller_gyro) SDL_GameControllerSetSensorEnabled(b.controller, SDL_SENSOR_GYRO, SDL_FALSE);
  SDL_GameControllerClose(b.controller);
  b.controller = nullptr;
  b.controller_instance = -1;
  // sample_gyro() uses the controller on this flag alone, without a null check, so it must drop
  // together with the handle.
  b.controller_gyro = false;
}

void open_gyro_sensor(HostWindow::Backend& b) {
  const int count = SDL_NumSensors();
  for (int i = 0; i < count; ++i) {
    if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_GYRO) continue;
    b.gyro = SDL_SensorOpen(i);
    // A sensor that cannot be opened leaves gyro null and the search moves on; the first one that
    // opens is kept.
    if (b.gyro == nullptr) continue;
    const char* name = SDL_SensorGetName(b.gyro);
    std::fprintf(stderr, "host_window: device gyro=%s\n", name != nullptr ? name : "available");
    return;
  }
}

}  // namespace gbavantro
