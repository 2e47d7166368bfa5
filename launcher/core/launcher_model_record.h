/* LauncherModel: the launcher's one state record. Zero-filled at start, no heap members; every
 * text a fixed array written with truncation and always NUL-terminated. Pointer members point
 * into the host's configuration or static tables and are never freed here. The views read it
 * directly and change it through the launcher_model_* operations.
 *
 * The views' documents name some fields differently: region [region_text], msu1_offered
 * [offers_msu1], host_text_a [msu1_help], msu1_prompt_open [msu1_pending], msu1_patch_done
 * [msu1_done], solar_offered [offers_solar], extra_hotkeys_offered
 * [offers_open_launcher_hotkey], apply_sbi_fn [sbi_handler], gyro_offered [pad_gyro], xxx_offered
 * [offers_xxx], jobs_enabled [setup_enabled], aspect_count [aspect_name_count], aspect_flag
 * [aspect_experimental], layout_names [display_layout_names], assist_offered [assist_global],
 * binding_mode [settings_bindings], ff_multiplier_min/max [assist_multiplier_min/max],
 * max_players [player_count], bios_used [offers_system_panel], rom_label [rom_file_name],
 * rom_size_label [rom_size_text], config_page [player], pgo_confirm_open, fmv_confirm_open
 * [fmv_timing_confirm_open], setup_step [setup_page], bios_needs_regen [bios_needs_rebuild],
 * bios_confirm_open [bios_switch_open], bios_pending_path [bios_switch_path], bios_play_prompt
 * [bios_play_prompt_open], job_spinner [job_progress_idle], job_status [setup_status],
 * job_error [rom_notice], restore_defaults_confirm [restore_confirm_open], capture_active
 * [capturing], map_all_active [map_all], capture_wait_pad_release [capture_wait_release],
 * capture_mouse_ok [capture_mouse], camera_capture_active [camera_capturing],
 * assist_capture_active [capture_assist], hk_capture_active [hk_capturing], key_rows
 * [key_labels], key_rows_alt [key_labels_alt], pad_rows [pad_labels], camera_rows
 * [camera_labels], hotkey_rows [hotkey_bind_labels]. */
#ifndef GBAVANTRO_LAUNCHER_MODEL_RECORD_H
#define GBAVANTRO_LAUNCHER_MODEL_RECORD_H

#include "launcher/core/launcher_host_config.h"
#include "launcher/core/launcher_netplay_state.h"

typedef struct LauncherModel {
  /* Host configuration copy (written only at initialisation). */
  const char* title;
  const char* region;
  const char* system_name;
  const char* rom_cfg_name;
  bool widescreen_offered;
  bool msu1_offered;
  const char* host_text_a;
  const char* msu1_patch_path;
  bool msu1_prompt_open;
  bool msu1_patch_done;
  bool has_save_path;
  const char* save_path;
  char save_error[160];       /* why the last save import or clear failed; empty after success */
  bool solar_offered;
  bool in_game;
  bool extra_hotkeys_offered;
  bool integer_scale_offered;
  bool hdpack_offered;
  const char* password_text_path;
  const char* password_label_a;
  const char* password_save_path;
  const char* password_label_b;
  int32_t password_offset;
  int32_t password_file_size;
  char password_text[128];
  bool zapper_offered;
  bool zapper_mouse;
  bool zapper_crosshair;
  uint16_t memcard_block_mask[2];
  bool memcard_fresh[2];
  bool memcard_formatted[2];
  bool memcard_inspected[2];
  VantroLauncherIdentifyDiscFn identify_disc_fn;
  VantroLauncherApplySbiFn apply_sbi_fn;
  VantroLauncherMemcardInspectFn inspect_memcard_fn;
  VantroLauncherBiosVerifyFn bios_verify_fn;
  VantroLauncherPersistGameFn persist_game_fn;
  VantroLauncherPersistDiscsFn persist_discs_fn;
  void* user_data;
  VantroLauncherPrepareFn prepare_fn;
  VantroLauncherJobFn prepare_progress_fn;
  VantroLauncherJobFn rebuild_fn;
  VantroLauncherJobFn pgo_fn;
  VantroLauncherJobFn fmv_timing_fn;
  const char* setup_text_a;
  const char* setup_text_b;
  const char* setup_text_c;
  const char* prepare_status_text;
  const char* disc_ready_text;
  const char* rebuild_status_text;
  const char* build_done_text;
  const char* pgo_status_text;
  const char* pgo_done_text;
  const char* fmv_status_text;
  const char* fmv_done_text;
  bool setup_needs_media;
  bool auto_rebuild_after_disc;
  bool relaunch_after_build;
  bool setup_wizard_offered;
  bool toolchain_step;
  VantroLauncherToolchainCheckFn toolchain_check_fn;
  VantroLauncherToolchainEnsureFn toolchain_ensure_fn;
  VantroLauncherToolchainVersionFn toolchain_version_fn;
  bool media_prepared;
  char build_output_path[512];
  const char* host_ptr_frame; /* box art */
  int32_t tpak_port_count;    /* 0..4 */
  VantroLauncherTpakInspectFn inspect_tpak_fn;
  VantroLauncherCTpakInfo tpak_info[4];
  bool tpak_ok[4];
  const char* const* audio_device_names;
  int32_t audio_device_count;
  const char* const* renderer_labels;
  int32_t renderer_count;
  const char* const* renderer_ids;
  const char* renderer_note;
  bool controller_view_flag;
  bool mouse_offered;
  bool gyro_offered;
  bool sharp_filter_offered;
  bool affine_filter_offered;
  bool frame_blend_offered;
  bool run_ahead_offered;
  bool shader_offered;
  bool netplay_enabled;
  const char* const* netplay_list;
  int32_t netplay_count;      /* 0..16 */
  bool jobs_enabled;
  struct VantroLauncherCNetplayCallbacks* netplay;
  struct VantroLauncherCModCallbacks* mods;
  int32_t mod_feature_selected; /* mods view state */
  int32_t mod_package_selected;
  bool mod_show_packages;
  char mod_error[256];  /* the mods status line: last failure or confirmation */
  char mod_search[96];  /* search text shared by both mods views */
  bool rom_patch_offered;
  const char* rom_patch_text;
  const char* patch_cache_dir;
  const char* patch_expected_sha1;
  char patch_status[256];
  char effective_rom_path[512];
  char patched_sha1_hex[41];
  const char* const* aspect_names;
  int32_t aspect_count;
  bool aspect_flag;
  const char* aspect_label;
  const char* aspect_tooltip;
  bool adaptive_offered;
  const char* const* layout_names;
  int32_t layout_count;
  bool assist_offered;
  const char* assist_help;
  bool stylus_offered;
  bool binding_mode;
  const char* assist_table;   /* credits text */
  int32_t assist_count;       /* 0..8 */
  const char* const* assist_table_b;
  int32_t ff_multiplier_min;
  int32_t ff_multiplier_max;
  int32_t assist_default_keys[8];
  int32_t assist_default_pads[8];
  int32_t max_players;        /* 1..8 */
  uint32_t expected_crc32;
  int32_t has_crc32;
  const uint8_t (*sha256_list)[32];
  size_t sha256_count;
  const char* const* sha1_list;
  size_t sha1_count;
  /* Capability flags, one per host capability int, in the host's order. */
  bool player_sources_offered;
  bool pad_modes_offered;
  int32_t analog_multitap_mode; /* 0..2 */
  bool controller_option_offered;
  int32_t aspect_mask;          /* bit 1 offers 16:9, bit 2 offers 21:9 */
  bool window_size_offered;
  bool renderer_offered;
  bool supersampling_offered;
  bool display_option_a_offered;
  bool texture_filter_offered;
  bool fmv_filter_offered;
  bool screen_kind_offered;
  bool scanlines_offered;
  bool frame_interp_offered;
  bool audio_option_offered;
  bool rewind_offered;
  bool vsync_offered;
  bool display_option_b_offered;
  bool display_option_c_offered;
  bool reserved_capability;
  bool bios_used;               /* the system uses a BIOS */
  bool deadzone_offered;
  bool identity_offered;
  const char* reserved_pointer; /* identity note */
  const char* media_noun;
  const char* const* language_names;
  int32_t language_count;
  const LauncherSystemProfile* profile;

  /* Game, disc and identity state. */
  bool rom_chosen;
  char rom_path[512];
  char rom_sha1_hex[41];
  char rom_label[128];
  char rom_size_label[48];
  bool crc_ok;
  bool sha256_ok;
  bool sha1_ok;
  bool rom_checking;     /* a picked file is being identified in the background */
  const LauncherDiscSlot* discs;
  int32_t disc_count;    /* 0..8 */
  int32_t disc_selected; /* -1 without discs */
  char disc_paths[8][512];
  char disc_labels[8][32];
  char disc_serial[16];
  char disc_region[8];
  bool disc_identified;
  int32_t disc_status;   /* 0 none, 1 accepted, 3 not accepted */
  int32_t disc_info_a;
  int32_t disc_info_b;
  char disc_title[65];
  char disc_message[160];
  int32_t disc_info_c;

  VantroLauncherCSettings settings;
  VantroLauncherCSettings defaults;
  bool defaults_available;

  /* View and launch state. */
  int32_t view;          /* 0 dashboard .. 9 sign-in */
  int32_t result;        /* set by the views to end the window */
  int32_t config_page;   /* 0..7: the player on the controller page */
  bool skip_confirm_open;
  bool pgo_confirm_open;
  bool fmv_confirm_open;
  bool setup_open;
  int32_t setup_step;
  bool toolchain_auto_download;
  bool toolchain_installed;
  bool toolchain_update_available;
  bool toolchain_keep_current;
  char toolchain_version[64];
  char toolchain_latest[64];
  char toolchain_zip_path[512];
  bool bios_verified;
  bool bios_notice;
  bool bios_needs_regen;
  char bios_message[256];
  bool bios_refused;           /* bios_message answers a refused choice; the chosen BIOS stays */
  char bios_refused_name[256]; /* the refused file's name; empty for the built-in BIOS */
  bool bios_confirm_open;
  char bios_pending_path[512];
  bool bios_regen_requested;
  bool bios_swap_active;
  char bios_previous_path[512];
  bool bios_play_prompt;
  bool job_running;
  float job_spinner;     /* 0..1 */
  float job_progress;    /* -1 indeterminate */
  char job_title[128];
  char job_status[256];
  char job_error[256];
  /* Online-play state of the netplay views. */
  char name_edit[64];
  char lobby_url[256];
  char lobby_name[96];
  char host_port[16];
  char join_port[16];
  char host_ip[64];
  char join_ip[64];
  char netplay_status[160];
  int32_t lobby_seats;
  int32_t host_max_players;
  bool online_page_open;   /* the online page was entered (cleared on leaving view 3) */
  LauncherNetplayState np; /* the rest of the netplay views' state */
  bool restore_defaults_confirm;

  /* Controller and capture state. */
  int32_t pad_instance[8];
  char pad_name[8][64];
  bool capture_active;
  int32_t capture_index;
  int32_t capture_slot;
  bool capture_pad;
  bool map_all_active;
  bool capture_wait_pad_release;
  int32_t map_all_step;  /* 0..23 */
  bool capture_mouse_ok;
  bool camera_capture_active;
  int32_t camera_capture_index;
  bool assist_capture_active;
  bool hk_capture_active;
  int32_t hk_capture_index;
  char capture_notice[128]; /* why the running capture refused the last key; empty: none */
  /* Binding display rows, at most 31 characters each. */
  char key_rows[8][24][32];
  char key_rows_alt[8][24][32];
  char pad_rows[8][24][32];
  char camera_rows[12][32];
  char hotkey_rows[18][32];
} LauncherModel;

#endif
