/* The Genesis profile's bindings in the input sections of the runner's settings.ini: for four
 * players one key and one gamepad input per button. Only the changed player's "key." and "pad."
 * lines are rewritten; every other line of the file stays as it is. */
#ifndef GBAVANTRO_LAUNCHER_GENESIS_BINDS_H
#define GBAVANTRO_LAUNCHER_GENESIS_BINDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VUI_GENESIS_PLAYERS 4
#define VUI_GENESIS_BUTTONS 12 /* Up Down Left Right A B C Start X Y Z Mode */

/* Gamepad kinds: 0 none, 1 controller button, 2 controller axis (sign -1 or +1). */
void vui_genesis_binds_init(const char* path);  /* always reloads; a missing file is not created */
int32_t vui_genesis_binds_get_key(const char* path, int player, int button);
int32_t vui_genesis_binds_get_pad(const char* path, int player, int button, int32_t* kind, int32_t* index,
                                  int32_t* sign);
void vui_genesis_binds_set_key(const char* path, int player, int button, int32_t code);
void vui_genesis_binds_set_pad(const char* path, int player, int button, int32_t kind, int32_t index, int32_t sign);
void vui_genesis_binds_reset(const char* path, int player);

/* Forgets what was loaded, so the next use loads the file again as the first one did: for tests
 * that run many cases in one process. */
void vui_genesis_binds_forget_for_tests(void);

#ifdef __cplusplus
}
#endif

#endif
