/* Key and controller names as SDL spells them, behind a small C interface so that the binding
 * stores include no SDL header. None of these needs SDL_Init or a display: SDL answers them from
 * its own constant tables. Codes outside SDL's tables (mouse codes 513 to 517 among them) answer
 * "" or 0 instead of reaching SDL. */
#ifndef GBAVANTRO_LAUNCHER_SDL_NAMES_H
#define GBAVANTRO_LAUNCHER_SDL_NAMES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Scancodes run 0..511; 0 is "unknown" and has no name. */
#define VANTRO_SDL_SCANCODE_COUNT 512

/* SDL's name of the scancode ("Return", "Right Shift"); "" when SDL has none. */
const char* vantro_sdl_scancode_name(int32_t scancode);
/* The scancode whose SDL name equals the text (SDL compares ignoring case); 0 when none does. */
int32_t vantro_sdl_scancode_from_name(const char* name);
/* SDL's name of a key code (a layout's key, not a scancode); "" for negative codes. */
const char* vantro_sdl_key_name(int32_t keycode);
/* Game-controller button and axis names ("a", "dpup", "lefty"); "" outside SDL's tables. */
const char* vantro_sdl_controller_button_name(int32_t button);
const char* vantro_sdl_controller_axis_name(int32_t axis);

#ifdef __cplusplus
}
#endif

#endif
