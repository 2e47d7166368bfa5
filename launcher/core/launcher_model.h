/* Operations on the launcher model: the game file and its identity, the disc slots, the BIOS
 * status with the Play gates, and the background jobs. Callable from C. A null model is ignored
 * (gates and getters answer 0, "" or -1). */
#ifndef GBAVANTRO_LAUNCHER_MODEL_H
#define GBAVANTRO_LAUNCHER_MODEL_H

#include "launcher/core/launcher_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Game file. set_rom chooses (null or "" clears) and identifies the file; returns the new
 * msu1_prompt_open. */
int launcher_model_set_rom(LauncherModel* model, const char* path);
/* The same for a file the player picked in the window: the digests are computed off the
 * launcher thread (rom_checking is set meanwhile) and taken by poll_rom_check, once per frame.
 * A later choice of the game file supersedes a check still running; stop_rom_check abandons it
 * and ends the worker (at the window's close). */
void launcher_model_pick_rom(LauncherModel* model, const char* path);
void launcher_model_poll_rom_check(LauncherModel* model);
void launcher_model_stop_rom_check(LauncherModel* model);
const char* launcher_model_rom_path(LauncherModel* model);
const char* launcher_model_effective_rom_path(LauncherModel* model);
int launcher_model_rom_verified(const LauncherModel* model);

/* Disc slots of a multi-disc game. */
int launcher_model_disc_count(const LauncherModel* model);
int launcher_model_disc_selected(const LauncherModel* model);
int launcher_model_disc_number(const LauncherModel* model, int index);
const char* launcher_model_disc_label(LauncherModel* model, int index);
const char* launcher_model_disc_path(const LauncherModel* model, int index);
const char* launcher_model_disc_suggested_name(const LauncherModel* model, int index);
int launcher_model_disc_ready(const LauncherModel* model, int index);
int launcher_model_discs_ready_count(const LauncherModel* model);
void launcher_model_select_disc(LauncherModel* model, int index);
void launcher_model_set_disc_path(LauncherModel* model, int index, const char* path);
int launcher_model_autofill_sibling_discs(LauncherModel* model);

/* BIOS status and the BIOS-switch confirmation. */
void launcher_model_refresh_bios_status(LauncherModel* model);
void launcher_model_set_bios_path(LauncherModel* model, const char* path);
void launcher_model_request_bios_path(LauncherModel* model, const char* path);
void launcher_model_bios_confirm_cancel(LauncherModel* model);
void launcher_model_bios_confirm_accept(LauncherModel* model);
int launcher_model_bios_blocks_play(const LauncherModel* model);
void launcher_model_bios_play_prompt(LauncherModel* model);
void launcher_model_bios_play_cancel(LauncherModel* model);
void launcher_model_bios_play_use_openbios(LauncherModel* model);
void launcher_model_bios_play_generate(LauncherModel* model);

/* Gates. */
int launcher_model_can_launch(const LauncherModel* model);
int launcher_model_netplay_disc_ok(const LauncherModel* model);
int launcher_model_setup_media_confirm_only(const LauncherModel* model);
int launcher_model_setup_needs_bios_regen(const LauncherModel* model);
const char* launcher_model_setup_bios_regen_blocker(const LauncherModel* model);
int launcher_model_can_start_bios_regen(const LauncherModel* model);
int launcher_model_can_finish_setup(const LauncherModel* model);
void launcher_model_finish_setup(LauncherModel* model);
int launcher_model_can_advance_toolchain(const LauncherModel* model);
void launcher_model_skip_toolchain_update(LauncherModel* model);

/* Background jobs: one at a time, polled once per frame. */
void launcher_model_start_prepare_disc(LauncherModel* model, const char* path);
void launcher_model_start_rebuild(LauncherModel* model);
void launcher_model_request_pgo_optimize(LauncherModel* model);
void launcher_model_pgo_confirm_cancel(LauncherModel* model);
void launcher_model_pgo_confirm_accept(LauncherModel* model);
void launcher_model_request_fmv_timing_optimize(LauncherModel* model);
void launcher_model_fmv_timing_confirm_cancel(LauncherModel* model);
void launcher_model_fmv_timing_confirm_accept(LauncherModel* model);
void launcher_model_start_ensure_toolchain(LauncherModel* model);
void launcher_model_setup_start_bios_regen(LauncherModel* model);
void launcher_model_poll_prepare_disc(LauncherModel* model);

#ifdef __cplusplus
}
#endif

#endif
