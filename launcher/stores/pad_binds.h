/* The generic gamepad binding store of input.ini: the layout of every controller the player has
 * used, keyed by its SDL joystick GUID, for the consoles whose runners read that file. Everything
 * console-specific comes from a constant pad spec; the PS1 and N64 wrappers bind it to theirs.
 *
 * Every operation takes the pad spec and the file path (null: "input.ini" in the working folder),
 * opens the store first, and each change rewrites the whole file. Text results are copied with
 * truncation and always terminated; a null destination or a size of 0 or less is left alone. */
#ifndef GBAVANTRO_LAUNCHER_PAD_BINDS_H
#define GBAVANTRO_LAUNCHER_PAD_BINDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VUI_PAD_MAX_STORES 4
#define VUI_PAD_MAX_MAPS 16
#define VUI_PAD_MAX_BUTTONS 24

typedef struct VuiPadSpec {
  const char* const* names;     /* count lower-case button keys */
  const char* const* defaults;  /* count default sources; null entries have none */
  int32_t count;                /* at most VUI_PAD_MAX_BUTTONS count */
  int32_t cardinal_count;       /* d-pad directions the repair looks at */
  int32_t default_deadzone;     /* percent */
  int32_t key_width;            /* 0 or less: the longest key, at least 11 */
  const char* seed;             /* the top of a new file */
  const char* const* legacy_probes;  /* null-terminated; a file without them is rewritten */
  int32_t cardinal_first;
} VuiPadSpec;

void vui_pad_binds_init(const VuiPadSpec* spec, const char* path);
void vui_pad_binds_remember(const VuiPadSpec* spec, const char* path, const char* guid, const char* sdl_name,
                            int deadzone);
void vui_pad_binds_save_profile(const VuiPadSpec* spec, const char* path, const char* guid, const char* name,
                                int name_custom, int deadzone);
void vui_pad_binds_rename(const VuiPadSpec* spec, const char* path, const char* guid, const char* name);
void vui_pad_binds_delete(const VuiPadSpec* spec, const char* path, const char* guid);
/* kind 1: SDL controller button `code`; kind 2: SDL controller axis `code`, direction by sign;
 * any other kind unbinds. */
void vui_pad_binds_set(const VuiPadSpec* spec, const char* path, const char* guid, int button, int kind, int code,
                       int sign);
void vui_pad_binds_reset(const VuiPadSpec* spec, const char* path, const char* guid);
void vui_pad_binds_label(const VuiPadSpec* spec, const char* path, const char* guid, int button, char* dst,
                         int size);
int vui_pad_binds_known_count(const VuiPadSpec* spec, const char* path);
int vui_pad_binds_known_at(const VuiPadSpec* spec, const char* path, int index, char* guid_dst, int guid_size,
                           char* name_dst, int name_size);
void vui_pad_binds_name(const VuiPadSpec* spec, const char* path, const char* guid, char* dst, int size);
int vui_pad_binds_name_is_custom(const VuiPadSpec* spec, const char* path, const char* guid);
int vui_pad_binds_deadzone(const VuiPadSpec* spec, const char* path, const char* guid);

/* file_name in the folder of reference (up to its last '/' or '\'), or alone when the reference
 * has none. A result that does not fit the destination gives "": a cut path would name another
 * file. */
void vui_pad_binds_sibling_path(const char* reference, const char* file_name, char* dst, int size);

/* Every store freed, as at start: for tests that run many cases in one process. */
void vui_pad_binds_forget_for_tests(void);

#ifdef __cplusplus
}
#endif

#endif
