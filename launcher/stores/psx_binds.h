/* The PS1 profile's keyboard bindings in the runner's keybinds.ini: five players of 24 buttons,
 * each with a primary and an alternate input. Input codes: 0 unbound, 1-511 SDL scancodes,
 * 513-517 mouse buttons 1-5. Every change rewrites the whole file. */
#ifndef GBAVANTRO_LAUNCHER_PSX_BINDS_H
#define GBAVANTRO_LAUNCHER_PSX_BINDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VUI_PSX_PLAYERS 5
#define VUI_PSX_BUTTONS 24

void vui_psx_binds_init(const char* path);  /* always reloads */
int32_t vui_psx_binds_get(const char* path, int player, int button);
int32_t vui_psx_binds_get_slot(const char* path, int player, int button, int slot);  /* slot 1: alternate */
void vui_psx_binds_set(const char* path, int player, int button, int32_t code);
void vui_psx_binds_set_slot(const char* path, int player, int button, int slot, int32_t code);
void vui_psx_binds_save(const char* path);
void vui_psx_binds_reset(const char* path, int player);

/* Forgets what was loaded, so the next use loads the file again as the first one did: for tests
 * that run many cases in one process. */
void vui_psx_binds_forget_for_tests(void);

#ifdef __cplusplus
}
#endif

#endif
