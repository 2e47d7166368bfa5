/*
 * Translates between SDL's numeric codes and its names for keys, controller buttons and axes. Each
 * lookup checks its argument's range first, then asks SDL and turns a null answer into "", so
 * callers can use the returned text without a null check.
 */
#include "launcher/platform/launcher_sdl_names.h"

#include <SDL.h>

// Breaks the build if the header's own count ever drifts from SDL's, since users of that header
// cannot see SDL's value.
static_assert(VANTRO_SDL_SCANCODE_COUNT == SDL_NUM_SCANCODES, "the stores' scancode range is SDL's");

namespace {

// SDL reports an out-of-range code through SDL_SetError and a shared error slot; the codes are
// checked here so that no store depends on that.
bool in_range(int32_t value, int32_t count) { return value >= 0 && value < count; }

const char* or_empty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

extern "C" {

const char* vantro_sdl_scancode_name(int32_t scancode) {
  if (!in_range(scancode, SDL_NUM_SCANCODES)) return "";
  return or_empty(SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode)));
}

int32_t vantro_sdl_scancode_from_name(const char* name) {
  if (name == nullptr || name[0] == '\0') return 0;
  const SDL_Scancode code = SDL_GetScancodeFromName(name);
  return in_range(code, SDL_NUM_SCANCODES) ? static_cast<int32_t>(code) : 0;
}

const char* vantro_sdl_key_name(int32_t keycode) {
  if (keycode < 0) return "";
  // Keys without a character carry their scancode under the mask bit. 0x40000200 holds 512, one
  // past the last scancode, and gets "".
  if ((keycode & SDLK_SCANCODE_MASK) != 0 && !in_range(keycode & ~SDLK_SCANCODE_MASK, SDL_NUM_SCANCODES)) return "";
  return or_empty(SDL_GetKeyName(static_cast<SDL_Keycode>(keycode)));
}

const char* vantro_sdl_controller_button_name(int32_t button) {
  if (!in_range(button, SDL_CONTROLLER_BUTTON_MAX)) return "";
  return or_empty(SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button)));
}

const char* vantro_sdl_controller_axis_name(int32_t axis) {
  if (!in_range(axis, SDL_CONTROLLER_AXIS_MAX)) return "";
  return or_empty(SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(axis)));
}

}  // extern "C"
