/* The host's launch configuration: zero-filled by the host, then filled with what it offers; a
 * field left zero means off, none or the default. The launcher only reads it. Texts are host-
 * owned NUL-terminated strings (null counts as absent), every flag is an int read as true when
 * non-zero. The fields marked (setup) count only with offers_setup_jobs. */
#ifndef GBAVANTRO_LAUNCHER_HOST_CONFIG_H
#define GBAVANTRO_LAUNCHER_HOST_CONFIG_H

#include "launcher/core/launcher_host_records.h"
#include "launcher/core/launcher_settings_block.h"

typedef struct VantroLauncherCConfig {
  const char* title;                 /* null: "Unknown Game" */
  const char* region;
  uint32_t expected_crc32;
  int32_t has_expected_crc32;
  const uint8_t (*expected_sha256)[32];
  size_t expected_sha256_count;
  const char* const* expected_sha1;  /* 40 hex digits each */
  size_t expected_sha1_count;
  int32_t offers_widescreen;
  int32_t player_count;              /* 0 means 2, else clamped to 1..8 */
  int32_t offers_msu1;
  const char* msu1_help;
  const char* msu1_patch_path;
  const char* save_path;
  const char* system_name;           /* selects the system profile */
  const char* system_id;
  const char* config_path;
  const char* keybinds_path;
  /* Capability ints, in the model's order of capability flags. */
  int32_t offers_pad_mode;           /* [player sources] */
  int32_t offers_pad_mode_row;       /* [pad modes] */
  int32_t host_pad_mode;             /* [analog multitap mode] 0..2 */
  int32_t hide_controller_panel;     /* [controller option] */
  int32_t aspect_mask;               /* bit 1 16:9, bit 2 21:9 */
  int32_t offers_window_size;
  int32_t offers_renderer;
  int32_t offers_supersampling;
  int32_t offers_antialiasing;       /* [display option a] */
  int32_t offers_texture_filter;
  int32_t offers_screen_kind;
  int32_t offers_frame_interp;
  int32_t offers_spu_hq;             /* [audio option] */
  int32_t offers_skip_fmv;           /* [display option b] */
  int32_t reserved_capability;
  int32_t offers_system_panel;       /* [BIOS used]: the BIOS takes part in the launch gates */
  int32_t offers_deadzone;
  const char* media_noun;            /* null: "ROM" */
  const char* const* language_names;
  int32_t language_count;
  VantroLauncherIdentifyDiscFn identify_disc;
  VantroLauncherMemcardInspectFn memcard_inspect;
  const char* boxart_path;
  const char* const* aspect_names;
  int32_t aspect_name_count;
  int32_t aspect_experimental;
  const char* const* audio_devices;
  int32_t audio_device_count;
  const char* const* renderer_labels;
  int32_t renderer_count;
  const char* const* renderer_ids;
  const char* renderer_note;
  int32_t pak_port_limit;            /* 0..4 */
  VantroLauncherTpakInspectFn tpak_inspect;
  int32_t hide_bindings;             /* [controller-view flag] */
  int32_t offers_mouse;
  int32_t offers_integer_scale;
  int32_t offers_hdpack;
  const char* password_file;
  const char* password_caption;
  const char* password_save_file;
  const char* password_label;
  int32_t password_save_size;        /* 2048 when not positive */
  int32_t password_offset;
  int32_t offers_zapper;
  int32_t offers_solar;
  int32_t offers_adaptive_view;
  int32_t netplay_enabled;
  struct VantroLauncherCNetplayCallbacks* netplay;
  int32_t netplay_return_to_lobby;
  const char* netplay_lan_address;
  int32_t force_setup_wizard;        /* (setup) */
  VantroLauncherBiosVerifyFn bios_verify;
  VantroLauncherPrepareFn prepare_disc;          /* (setup) */
  const char* setup_text_a;                      /* (setup) */
  const char* setup_text_b;                      /* (setup) */
  const char* rom_cache_name;                    /* null or empty: "rom.cfg" */
  VantroLauncherPersistGameFn persist_game_path;
  void* persist_user_data;
  int32_t offers_gyro;
  int32_t offers_sharp_filter;
  int32_t offers_affine_filter;
  const char* const* display_layout_names;
  int32_t display_layout_count;
  int32_t setup_needs_media;                     /* (setup) */
  const char* setup_text_c;                      /* (setup) */
  const char* prepare_status_text;               /* (setup) */
  const char* disc_ready_text;                   /* (setup) */
  VantroLauncherJobFn prepare_disc_progress;     /* (setup) */
  VantroLauncherJobFn rebuild_game;              /* (setup) */
  int32_t auto_rebuild_after_disc;               /* (setup) */
  int32_t relaunch_after_build;                  /* (setup) */
  const char* rebuild_status_text;               /* (setup) */
  const char* build_done_text;                   /* (setup) */
  VantroLauncherJobFn pgo_optimize;
  const char* pgo_status_text;
  const char* pgo_done_text;
  VantroLauncherJobFn fmv_timing_optimize;
  const char* fmv_status_text;
  const char* fmv_done_text;
  int32_t offers_setup_wizard;                   /* (setup) */
  int32_t offers_toolchain_step;                 /* (setup) */
  VantroLauncherToolchainCheckFn toolchain_ready;
  VantroLauncherToolchainEnsureFn ensure_toolchain;
  int32_t offers_perspective_textures;           /* [display option c] */
  int32_t offers_rewind;
  int32_t offers_vsync;
  int32_t offers_setup_jobs;
  VantroLauncherToolchainVersionFn toolchain_version; /* (setup) */
  VantroLauncherTextFn startup_notice;           /* [toolchain hint], at most 255 kept */
  const char* aspect_label;
  const char* aspect_tooltip;
  const struct VantroLauncherCSettings* default_settings;
  int32_t assist_global;
  const char* assist_description;
  const char* credits_text;
  int32_t settings_bindings;         /* [binding mode] */
  const char* const* assist_names;
  int32_t assist_count;              /* 0..8 */
  int32_t offers_identity_panel;
  const char* identity_note;
  int32_t offers_shader;
  int32_t offers_fmv_filter;
  const int32_t* assist_default_keys; /* 8 entries */
  const int32_t* assist_default_pads; /* 8 entries */
  int32_t assist_multiplier_min;     /* 2 when not positive */
  int32_t assist_multiplier_max;     /* raised to the minimum */
  int32_t offers_rom_patch;
  const char* rom_patch_note;
  const char* rom_patch_cache_dir;
  const char* patched_rom_sha1;
  const LauncherDiscSlot* discs;
  int32_t disc_count;
  const char* icon_path;
  VantroLauncherPersistDiscsFn persist_disc_paths;
  int32_t offers_virtual_stylus;
  VantroLauncherApplySbiFn sbi_handler;
  int32_t offers_frame_blend;
  int32_t offers_run_ahead;
  int32_t offers_display_aspect_ini;
  int32_t in_game;
  int32_t offers_open_launcher_hotkey; /* [extra hotkeys] */
  int32_t offers_scanlines;
  const char* const* netplay_view_names;
  int32_t netplay_view_name_count;   /* 0..16 */
  /* A remembered BIOS whose path does not fit the settings block's bios_path (which then stays
   * empty): the launcher shows it as a refused choice. Null or empty: none. */
  const char* bios_path_overlong;
} VantroLauncherCConfig;

#endif
