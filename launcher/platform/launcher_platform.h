/* The launcher's window layer over SDL2 and OpenGL 3.3 core: the window and its metrics,
 * presentation, the icon, textures and decoded images, the listed game controllers, the
 * desktop file pickers and the script player with its window capture. Main thread only. */
#ifndef GBAVANTRO_LAUNCHER_PLATFORM_H
#define GBAVANTRO_LAUNCHER_PLATFORM_H

#include "launcher/core/launcher_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Window. open returns 1 when window and context are ready, 0 on failure. width or height of 0
 * or less skips fitting and placement. A null title is "Launcher". */
int launcher_platform_open(LauncherPlatform* platform, const char* title, int width, int height);
void launcher_platform_refresh_metrics(LauncherPlatform* platform);
void launcher_platform_present(LauncherPlatform* platform);
void launcher_platform_close(LauncherPlatform* platform);
void launcher_platform_set_icon(LauncherPlatform* platform, const char* path);
/* Whether closing the window (or a failed open) shuts SDL down; 1 at start. */
void launcher_platform_set_quit_sdl(int quit);

/* Textures need the window's context current. A threshold below 0 counts as 0. */
LauncherTexture* launcher_texture_load(LauncherTexture* out, const char* path);
LauncherTexture* launcher_texture_load_colorkey(LauncherTexture* out, const char* path, int threshold);
void launcher_texture_free(LauncherTexture* texture);
/* RGBA, 8 bits a channel, rows top to bottom; null on failure. */
unsigned char* launcher_image_load_rgba(const char* path, int* width, int* height);
void launcher_image_free(unsigned char* pixels);

/* Game controllers, listed and opened once per frame (at most 8). */
int launcher_input_poll(LauncherPadInfo* out, int max, int want_gyro);
int launcher_input_gamepad_at_rest(int instance_id);
int launcher_input_gamepad_button_mask(int instance_id);
void launcher_input_shutdown(void);

/* Desktop pickers. The try forms: -1 when no desktop picker can run or it could not show its
 * dialog (the caller's own browser takes over), or out is null or size 0; 0 cancelled or
 * refused; 1 with the path in out. */
int launcher_native_file_picker_available(void);
int launcher_try_pick_file(const char* title, const char* const* patterns, int count, const char* description,
                           char* out, int size);
int launcher_pick_file(const char* title, const char* const* patterns, int count, const char* description, char* out,
                       int size);
int launcher_try_pick_save_file(const char* title, const char* const* patterns, int count, const char* description,
                                char* out, int size);
int launcher_pick_save_file(const char* title, const char* const* patterns, int count, const char* description,
                            char* out, int size);
int launcher_try_pick_folder(const char* title, char* out, int size);
int launcher_pick_folder(const char* title, char* out, int size);
int launcher_pick_rom(char* out, int size);
int launcher_file_picker_selftest(void);
/* 1 when the last try-pick answered 0 because the chosen path did not fit the buffer. */
int launcher_pick_path_too_long(void);
/* Why the last try-pick answered -1 ("" when it did not): one line for the diagnostics. */
const char* launcher_pick_failure_reason(void);
/* That whole path, until the next try-pick; "" when the last one did not refuse for length. */
const char* launcher_pick_long_path(void);

/* Script player (LNG_SCRIPT) and window capture. */
void launcher_debug_init(void);
int launcher_debug_active(void);
void launcher_debug_step(LauncherPlatform* platform, LauncherModel* model);
int launcher_capture_png(const char* path, int width, int height);

#ifdef __cplusplus
}
#endif

#endif
