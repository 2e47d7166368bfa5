/* The PS1 profile's gamepad layouts in input.ini: the generic gamepad store bound to the PS1
 * pad spec. Each wrapper forwards its arguments unchanged. */
#ifndef GBAVANTRO_LAUNCHER_PSX_PAD_BINDS_H
#define GBAVANTRO_LAUNCHER_PSX_PAD_BINDS_H

#include "launcher/stores/pad_binds.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The extern matters: a const at namespace scope is otherwise local to its own file in C++, and
   the definition would not link from elsewhere. */
extern const VuiPadSpec kPsxPadSpec;

void vui_psx_pad_binds_init(const char* path);
/* The button is an index into the PS1 tables, 0 to 23: 0 is up, 4 triangle, 14 start, 23 the right
   stick pushed right. */
void vui_psx_pad_binds_label(const char* path, const char* guid, int button, char* dst, int size);
void vui_psx_pad_binds_set(const char* path, const char* guid, int button, int kind, int code, int sign);
void vui_psx_pad_binds_reset(const char* path, const char* guid);
void vui_psx_pad_binds_remember(const char* path, const char* guid, const char* sdl_name, int deadzone);
void vui_psx_pad_binds_save_profile(const char* path, const char* guid, const char* name, int name_custom,
                                    int deadzone);
void vui_psx_pad_binds_rename(const char* path, const char* guid, const char* name);
void vui_psx_pad_binds_delete(const char* path, const char* guid);
int vui_psx_pad_binds_known_count(const char* path);
/* Each destination is followed by its own size, GUID first and name second; a swapped pair would
   still compile. */
int vui_psx_pad_binds_known_at(const char* path, int index, char* guid_dst, int guid_size, char* name_dst,
                               int name_size);
void vui_psx_pad_binds_name(const char* path, const char* guid, char* dst, int size);
int vui_psx_pad_binds_name_is_custom(const char* path, const char* guid);
int vui_psx_pad_binds_deadzone(const char* path, const char* guid);

#ifdef __cplusplus
}
#endif

#endif
