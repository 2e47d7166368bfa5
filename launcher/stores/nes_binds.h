/* The NES profile's keyboard bindings in the runner's keybinds.ini: four players, the Zapper
 * options and the optional camera keys. Single keys are changed in place through the INI key
 * writer, so the runner's own sections (the gamepads) stay as they are. */
#ifndef GBAVANTRO_LAUNCHER_NES_BINDS_H
#define GBAVANTRO_LAUNCHER_NES_BINDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VUI_NES_PLAYERS 4
#define VUI_NES_BUTTONS 8 /* up down left right a b start select */
#define VUI_NES_CAMERA_ACTIONS 12

void vui_nes_binds_init(const char* path);  /* always reloads; a missing file gets the seed */
int32_t vui_nes_binds_get(const char* path, int player, int button);
void vui_nes_binds_set(const char* path, int player, int button, int32_t code);
void vui_nes_binds_reset(const char* path, int player);
void vui_nes_zapper_get(const char* path, int* mouse, int* crosshair);
void vui_nes_zapper_set(const char* path, int mouse, int crosshair);  /* does not load first */
int32_t vui_nes_camera_bind_get(const char* path, int action);
void vui_nes_camera_bind_set(const char* path, int action, int32_t code);
void vui_nes_camera_bind_reset(const char* path);

/* Forgets what was loaded, so the next use loads the file again as the first one did: for tests
 * that run many cases in one process. */
void vui_nes_binds_forget_for_tests(void);

#ifdef __cplusplus
}
#endif

#endif
