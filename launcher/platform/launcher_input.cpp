// Game controllers while the launcher is open: listed every frame, opened as they appear and
// closed within one frame of disappearing. At most 8 are open at a time.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "launcher/platform/launcher_platform.h"

namespace {

// Each poll rebuilds the caller's pad list from SDL's devices and brings the s_open table into
// line with it, opening new pads and closing those no longer listed. Pads are matched by instance
// id, because device indexes shift as pads come and go. The button and rest queries look only at
// s_open, so they know a pad only after a poll has opened it. Shutdown must run while SDL's
// controller support is still up, since it closes the handles.
constexpr int kSlots = 8;
constexpr int kButtons = 21;  // SDL game-controller buttons 0..20
constexpr int kAxes = 6;
constexpr int kAxisAtRestBelow = 8000;
constexpr int kGyroValues = 3;

struct OpenPad {
  int instance_id;
  SDL_GameController* handle;  // null: the slot is free
  bool gyro_on;
};

OpenPad s_open[kSlots];

OpenPad* find(int instance_id) {
  for (OpenPad& slot : s_open) {
    // The handle is tested first because a freed slot has id 0, which is also a valid SDL instance
    // id.
    if (slot.handle != nullptr && slot.instance_id == instance_id) return &slot;
  }
  return nullptr;
}

void close_slot(OpenPad& slot) {
  if (slot.handle == nullptr) return;
  // The sensor is switched off while the handle is still valid, before the close.
  if (slot.gyro_on) SDL_GameControllerSetSensorEnabled(slot.handle, SDL_SENSOR_GYRO, SDL_FALSE);
  SDL_GameControllerClose(slot.handle);
  slot = OpenPad{};
}

void open_pad(int device, const LauncherPadInfo& info) {
  for (OpenPad& slot : s_open) {
    // With every slot taken nothing is opened. Poll closes vanished pads only after this, so a
    // replacement for one of eight pads may have to wait for the next poll.
    if (slot.handle != nullptr) continue;
    slot.instance_id = info.instance_id;
    slot.gyro_on = false;
    slot.handle = SDL_GameControllerOpen(device);
    // The null handle leaves the slot free, so the next poll tries again.
    if (slot.handle == nullptr) return;
    char* mapping = SDL_GameControllerMapping(slot.handle);
    std::fprintf(stderr, "[launcher] gamepad opened: id=%u name=\"%s\" guid=%s mapping=\"%s\"\n",
                 static_cast<unsigned>(info.instance_id), info.name[0] != '\0' ? info.name : "Gamepad",
                 info.guid[0] != '\0' ? info.guid : "unknown", mapping != nullptr ? mapping : "");
    // SDL hands over ownership of the mapping string, and SDL_free accepts null.
    SDL_free(mapping);
    return;
  }
}

void read_gyro(OpenPad& slot, bool want, LauncherPadInfo& info) {
  if (!want) {
    if (slot.gyro_on) SDL_GameControllerSetSensorEnabled(slot.handle, SDL_SENSOR_GYRO, SDL_FALSE);
    slot.gyro_on = false;
    return;
  }
  // A pad that lacks a gyro or refuses to start it keeps gyro_on false and is asked again at each
  // poll that wants gyro data.
  if (!slot.gyro_on && SDL_GameControllerHasSensor(slot.handle, SDL_SENSOR_GYRO) &&
      SDL_GameControllerSetSensorEnabled(slot.handle, SDL_SENSOR_GYRO, SDL_TRUE) == 0) {
    slot.gyro_on = true;
  }
  float values[kGyroValues] = {};
  if (slot.gyro_on && SDL_GameControllerGetSensorData(slot.handle, SDL_SENSOR_GYRO, values, kGyroValues) == 0) {
    info.has_gyro = 1;
    // The third value is the turning rate about the z axis, in radians per second.
    info.gyro_z = values[2];
  }
}

}  // namespace

extern "C" {

int launcher_input_poll(LauncherPadInfo* out, int max, int want_gyro) {
  if (out == nullptr || max < 1) return 0;
  if (max > kSlots) max = kSlots;
  // Clears entries beyond the returned count too, and leaves has_gyro at 0 unless read_gyro
  // succeeds.
  std::memset(out, 0, sizeof *out * static_cast<std::size_t>(max));
  int listed = 0;
  const int devices = SDL_NumJoysticks();
  for (int device = 0; device < devices && listed < max; ++device) {
    if (!SDL_IsGameController(device)) continue;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
    if (id < 0) continue;
    LauncherPadInfo& info = out[listed++];
    info.instance_id = id;
    const char* name = SDL_GameControllerNameForIndex(device);
    std::snprintf(info.name, sizeof info.name, "%s", name != nullptr ? name : "Gamepad");
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), info.guid, sizeof info.guid);
    if (find(id) == nullptr) open_pad(device, info);
    // The second lookup finds a pad opened just above, so its gyro is handled in the same poll. A
    // pad that failed to open is still listed.
    if (OpenPad* slot = find(id)) read_gyro(*slot, want_gyro != 0, info);
  }
  for (OpenPad& slot : s_open) {
    if (slot.handle == nullptr) continue;
    bool still_listed = false;
    // Compared with the list, not with SDL's devices, so a small max also closes pads: with max 2,
    // a third open pad is closed.
    for (int i = 0; i < listed; ++i) still_listed = still_listed || out[i].instance_id == slot.instance_id;
    if (!still_listed) close_slot(slot);
  }
  return listed;
}

int launcher_input_gamepad_at_rest(int instance_id) {
  const OpenPad* slot = find(instance_id);
  // An unknown pad counts as at rest, so waiting for release ends when the pad is unplugged.
  if (slot == nullptr) return 1;
  if (launcher_input_gamepad_button_mask(instance_id) != 0) return 0;
  for (int a = 0; a < kAxes; ++a) {
    const int v = SDL_GameControllerGetAxis(slot->handle, static_cast<SDL_GameControllerAxis>(a));
    // The six axes include the triggers. A value of 7999 is at rest, 8000 or -8000 is not.
    if (v >= kAxisAtRestBelow || v <= -kAxisAtRestBelow) return 0;
  }
  return 1;
}

int launcher_input_gamepad_button_mask(int instance_id) {
  const OpenPad* slot = find(instance_id);
  if (slot == nullptr) return 0;
  int mask = 0;
  for (int b = 0; b < kButtons; ++b) {
    // Button b sets bit b, so buttons 0 and 2 give 5. The highest, bit 20, fits in an int.
    if (SDL_GameControllerGetButton(slot->handle, static_cast<SDL_GameControllerButton>(b)) != 0) mask |= 1 << b;
  }
  return mask;
}

void launcher_input_shutdown(void) {
  // Free slots are skipped, so a second call does nothing.
  for (OpenPad& slot : s_open) close_slot(slot);
}

}  // extern "C"
