/* The GB and GBC profiles' keyboard bindings in the runner's runtime_prefs.ini: two keys for
 * each of the eight buttons. A key lives on one slot only. The store replaces or appends its own
 * sixteen lines and keeps every other preference. A null path keeps the store in memory only. */
#ifndef GBAVANTRO_LAUNCHER_GB_BINDS_H
#define GBAVANTRO_LAUNCHER_GB_BINDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VUI_GB_ACTIONS 8 /* up down left right a b start select */
#define VUI_GB_SLOTS 2

void vui_gb_binds_init(const char* path);  /* always reloads; a missing file is not created */
int32_t vui_gb_binds_get_slot(const char* path, int action, int slot);
int32_t vui_gb_binds_get(const char* path, int action);
/* Codes are scancodes below 512 (0 unbinds the slot); anything else is refused. */
void vui_gb_binds_set_slot(const char* path, int action, int slot, int32_t code);
void vui_gb_binds_set(const char* path, int action, int32_t code);
void vui_gb_binds_reset(const char* path);

/* Forgets what was loaded, so the next use loads the file again as the first one did: for tests
 * that run many cases in one process. */
void vui_gb_binds_forget_for_tests(void);

#ifdef __cplusplus
}
#endif

#endif
