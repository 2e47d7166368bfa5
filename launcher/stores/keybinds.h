/* The keyboard binding store of the profiles without a store of their own (this program's Game
 * Boy Advance profile among them): two players of 16 buttons, SDL scancodes, kept in
 * keybinds.ini. The game window reads the [player1] section of the same file. */
#ifndef GBAVANTRO_LAUNCHER_KEYBINDS_H
#define GBAVANTRO_LAUNCHER_KEYBINDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VANTROUI_KEYBINDS_PLAYERS 2
#define VANTROUI_KEYBINDS_BUTTONS 16

typedef int32_t VantroUiKeybindRow[VANTROUI_KEYBINDS_BUTTONS];

/* Player 2 selects the second row; any other number the first. */
void vantroui_keybinds_init(const char* path);  /* keybinds.ini in the folder of path */
VantroUiKeybindRow* vantroui_keybinds_get(void);  /* the two rows */
int vantroui_keybinds_button_count(void);
const char* vantroui_keybinds_button_name(int index);  /* "?" past the table */
int32_t vantroui_keybinds_get_button(int player, int index);
void vantroui_keybinds_set_button(int player, int index, int32_t code);  /* memory only */
void vantroui_keybinds_reset_player(int player);                        /* memory only */
void vantroui_keybinds_save(void);
/* Buttons held in an SDL keyboard state (one byte per scancode, 512 entries), packed in SNES
 * order: bit 0 r, 1 l, 2 x, 3 a, 4 right, 5 left, 6 down, 7 up, 8 start, 9 select, 10 y, 11 b. */
uint32_t vantroui_keybinds_read_player(const uint8_t* keyboard_state, int player);

/* Both rows back to the defaults and no file remembered, as at start: for tests that run many
 * cases in one process. */
void vantroui_keybinds_forget_for_tests(void);

#ifdef __cplusplus
}
#endif

#endif
