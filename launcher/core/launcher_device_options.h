/* Per-system device options of the launcher model (memory cards, multitap, transfer paks,
 * stylus, MSU-1, integer scaling, HD packs, solar sensor, audio device) and the battery-save
 * import and clear of the dashboard's save row. Callable from C. Each option does nothing while
 * its capability is off; a null model is ignored. */
#ifndef GBAVANTRO_LAUNCHER_DEVICE_OPTIONS_H
#define GBAVANTRO_LAUNCHER_DEVICE_OPTIONS_H

#include "launcher/core/launcher_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Battery save. Both return 1 on success and 0 on failure, with the reason in save_error; a
 * failure leaves the save file byte for byte as it was. The previous save is kept as
 * "<save>.bak". */
int launcher_model_import_sram(LauncherModel* model, const char* path);
int launcher_model_clear_sram(LauncherModel* model);

void launcher_model_set_audio_device(LauncherModel* model, const char* name);
const char* launcher_model_audio_device_label(LauncherModel* model);

/* Memory cards, slots 0 and 1. */
void launcher_model_set_memcard_path(LauncherModel* model, int slot, const char* path);
void launcher_model_toggle_memcard(LauncherModel* model, int slot);
void launcher_model_new_memcard(LauncherModel* model, int slot, const char* path);
int launcher_model_memcard_blocks_used(LauncherModel* model, int slot);

/* Multitap and visible players. */
int launcher_model_multitap_available(const LauncherModel* model);
int launcher_model_multitap_enabled(const LauncherModel* model);
void launcher_model_toggle_multitap(LauncherModel* model);
int launcher_model_visible_player_count(const LauncherModel* model);
int launcher_model_multitap_analog_available(const LauncherModel* model);
int launcher_model_multitap_analog_enabled(const LauncherModel* model);
void launcher_model_toggle_multitap_analog(LauncherModel* model);

/* Transfer paks. */
int launcher_model_pak_ports(const LauncherModel* model);
void launcher_model_set_tpak_rom(LauncherModel* model, int port, const char* path);
void launcher_model_set_tpak_save(LauncherModel* model, int port, const char* path);
void launcher_model_clear_tpak(LauncherModel* model, int port);
int launcher_model_tpak_enabled(const LauncherModel* model, int port);
void launcher_model_toggle_tpak(LauncherModel* model, int port);

/* Stylus, MSU-1, integer scale, HD pack. */
int launcher_model_virtual_stylus_available(const LauncherModel* model);
int launcher_model_virtual_stylus_enabled(const LauncherModel* model);
void launcher_model_toggle_virtual_stylus(LauncherModel* model);
void launcher_model_toggle_msu1(LauncherModel* model);
void launcher_model_set_msu1_dir(LauncherModel* model, const char* dir);
void launcher_model_toggle_integer_scale(LauncherModel* model);
void launcher_model_toggle_hdpack(LauncherModel* model);
void launcher_model_set_hdpack_dir(LauncherModel* model, const char* dir);

/* Solar sensor. */
void launcher_model_set_solar_zip(LauncherModel* model, const char* text);
void launcher_model_set_solar_country(LauncherModel* model, const char* text);
void launcher_model_set_solar_source(LauncherModel* model, int value);
void launcher_model_set_solar_manual_step(LauncherModel* model, int value);
void launcher_model_set_solar_full_sun(LauncherModel* model, int value);

#ifdef __cplusplus
}
#endif

#endif
