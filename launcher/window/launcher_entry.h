/* The launcher library's entry function, for C and C++ hosts. */
#ifndef GBAVANTRO_LAUNCHER_ENTRY_H
#define GBAVANTRO_LAUNCHER_ENTRY_H

#include <stddef.h>

#include "launcher/core/launcher_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of vantro_launcher_run_window. */
enum {
  VANTRO_LAUNCHER_PLAY = 0,
  VANTRO_LAUNCHER_CLOSED = 1,
  VANTRO_LAUNCHER_NO_WINDOW = 2, /* the window failed to open, or the picker self-test ran */
  VANTRO_LAUNCHER_RELAUNCH = 3
};

/* Runs the launcher window until the player plays, closes it or asks for a relaunch. settings
 * is read at start and written back at the end; the chosen game file lands in out_path
 * (truncated to out_size with its terminator). reserved is ignored. */
int vantro_launcher_run_window(const char* title, VantroLauncherCSettings* settings, const VantroLauncherCConfig* config,
                               const void* reserved, const char* game_path, char* out_path, size_t out_size);

/* When preserve is non-zero, closing the launcher window leaves SDL initialised for the host. */
void vantro_launcher_set_preserve_sdl(int preserve);
/* Copies the executable path of the last relaunch request into buffer (truncated to size) and
 * returns 1; returns 0 and writes nothing without a buffer, size or recorded path. */
int vantro_launcher_relaunch_exe(char* buffer, size_t size);

#ifdef __cplusplus
}
#endif

#endif
