/* The N64 profile's bindings in the runner's input.cfg: two slots per input for the keyboard
 * and for the pad (one layout shared by every gamepad). Every change rewrites the whole file. */
#ifndef GBAVANTRO_LAUNCHER_N64_BINDS_H
#define GBAVANTRO_LAUNCHER_N64_BINDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VUI_N64_DEVICES 2 /* 0 keyboard, 1 pad */
#define VUI_N64_INPUTS 18
#define VUI_N64_SLOTS 2

/* Binding types: 0 none (code -1), 1 key (SDL scancode), 2 controller button, 3 controller axis
 * +, 4 controller axis -, 5 joystick button, 6 joystick axis +, 7 joystick axis -. */
enum {
  VUI_N64_NONE = 0,
  VUI_N64_KEY = 1,
  VUI_N64_BUTTON = 2,
  VUI_N64_AXIS_POS = 3,
  VUI_N64_AXIS_NEG = 4,
  VUI_N64_JOY_BUTTON = 5,
  VUI_N64_JOY_AXIS_POS = 6,
  VUI_N64_JOY_AXIS_NEG = 7,
};

/* A null or empty path means "input.cfg". */
void vui_n64_binds_init(const char* path);  /* always reloads; a missing file is not created */
void vui_n64_binds_get(const char* path, int device, int input, int slot, int32_t* type, int32_t* code);
void vui_n64_binds_set(const char* path, int device, int input, int slot, int32_t type, int32_t code);
void vui_n64_binds_reset_device(const char* path, int device);
/* The text the controller page shows for a binding. */
void vui_n64_binds_label(int32_t type, int32_t code, char* dst, int size);

/* Forgets what was loaded, so the next use loads the file again as the first one did: for tests
 * that run many cases in one process. */
void vui_n64_binds_forget_for_tests(void);

#ifdef __cplusplus
}
#endif

#endif
