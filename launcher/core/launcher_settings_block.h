/* The settings block the host passes into the launcher and gets back: one fixed layout, no
 * pointers, every text a NUL-terminated array filled with truncation. The launcher model keeps
 * a live copy that its operations change in place.
 *
 * Other names the launcher core's own documents use for these fields: output_method
 * [shader_mode], sample_rate [audio_rate], pad_source [player_source], pad_deadzone
 * [deadzone_pct], antialiasing [msaa], screen [screen_kind], language_index [language],
 * mouse_source [keyboard_mouse], mouse_binds [mouse_bind], netplay_name [online player name],
 * netplay_start [online scratch block], multitap [multitap_enabled], key_codes [key_binding],
 * pad_codes [pad_binding], assist_multiplier [ff_multiplier], assist_keys [assist_key],
 * assist_pads [assist_pad], patched_rom_sha1 [rom_patch_sha1], patched_rom_crc32
 * [rom_patch_crc32], pad_device [pad_slot], scanline_strength [scanline_pct], netplay_view
 * [lobby_index]. */
#ifndef GBAVANTRO_LAUNCHER_SETTINGS_BLOCK_H
#define GBAVANTRO_LAUNCHER_SETTINGS_BLOCK_H

#include <stdint.h>

#define VANTRO_LAUNCHER_PLAYERS 8
#define VANTRO_LAUNCHER_BUTTONS 24
#define VANTRO_LAUNCHER_PATH 512
#define VANTRO_LAUNCHER_ASSISTS 8
#define VANTRO_LAUNCHER_NETPLAY_START_BYTES 236

typedef struct VantroLauncherCSettings {
  int32_t output_method;      /* presentation method 0..2 */
  int32_t scale;              /* window scale 1..6 */
  int32_t fullscreen;         /* 0 off, 1 borderless, 2 exclusive */
  int32_t ignore_aspect_ratio;
  int32_t linear_filter;
  int32_t widescreen;
  int32_t audio_enabled;
  int32_t sample_rate;        /* Hz */
  int32_t volume;             /* 0..100 */
  int32_t pad_source[VANTRO_LAUNCHER_PLAYERS];   /* 0 none, 1 keyboard, 2 gamepad */
  int32_t pad_deadzone[VANTRO_LAUNCHER_PLAYERS]; /* percent 0..100 */
  int32_t skip_launcher;
  int32_t msu1_enabled;
  char msu1_dir[VANTRO_LAUNCHER_PATH];
  int32_t pad_mode[VANTRO_LAUNCHER_PLAYERS];
  int32_t aspect_index;
  int32_t window_width;
  int32_t renderer_index;
  int32_t supersampling;
  int32_t antialiasing;
  int32_t texture_filter;
  int32_t screen;             /* index into the profile's screen kinds */
  int32_t frame_interp;
  int32_t interp_fps;
  int32_t spu_hq;
  int32_t skip_fmv;
  int32_t turbo_loads;
  int32_t language_index;
  char bios_path[VANTRO_LAUNCHER_PATH];
  char memcard_path[2][VANTRO_LAUNCHER_PATH];
  int32_t memcard_enabled[2];
  char audio_device[128];     /* empty: the system default */
  char tpak_rom_path[4][VANTRO_LAUNCHER_PATH];
  char tpak_save_path[4][VANTRO_LAUNCHER_PATH];
  int32_t tpak_enabled[4];    /* positive on, negative off, 0 follows the ROM path */
  int32_t mouse_source;       /* player 1 uses keyboard and mouse */
  float mouse_sensitivity;    /* 0.01..0.5 */
  int32_t mouse_invert_x;
  int32_t mouse_invert_y;
  int32_t mouse_binds[3];     /* action per left, right, middle button; -1 none */
  int32_t integer_scale;
  int32_t hdpack_enabled;
  char hdpack_dir[VANTRO_LAUNCHER_PATH];
  int32_t ws_cells;
  int32_t adaptive_view;
  char netplay_name[64];
  uint8_t netplay_start[VANTRO_LAUNCHER_NETPLAY_START_BYTES];
  char pad_guid[VANTRO_LAUNCHER_PLAYERS][40]; /* empty: no controller chosen */
  float gyro_sensitivity;     /* 0.25..4.0 */
  int32_t sharp_filter;
  int32_t affine_filter;
  char solar_zip[16];
  char solar_country[8];
  int32_t solar_source;       /* 0 live, 1 manual */
  int32_t solar_manual_step;  /* 0..8 */
  int32_t solar_full_sun;     /* 300..1200 W/m2 */
  int32_t display_layout;
  int32_t geometry_correction;
  int32_t perspective_texturing;
  int32_t multitap;
  int32_t multitap_analog;
  int32_t assist_tools;
  int32_t key_codes[VANTRO_LAUNCHER_PLAYERS][VANTRO_LAUNCHER_BUTTONS]; /* SDL scancodes */
  int32_t pad_codes[VANTRO_LAUNCHER_PLAYERS][VANTRO_LAUNCHER_BUTTONS]; /* pad codes */
  int32_t assist_multiplier;
  int32_t assist_keys[VANTRO_LAUNCHER_ASSISTS];
  int32_t assist_pads[VANTRO_LAUNCHER_ASSISTS];
  int32_t rewind_depth;
  int32_t rewind_interval;
  char player_name[64];
  char shader_path[VANTRO_LAUNCHER_PATH];
  int32_t fmv_filter;
  int32_t vsync_mode;         /* 1 on, 2 off, 3 adaptive */
  int32_t rom_patch_enabled;
  char rom_patch_path[VANTRO_LAUNCHER_PATH];
  char rom_patch_source[VANTRO_LAUNCHER_PATH];
  char patched_rom_sha1[41];  /* lower-case hex, empty without a patch */
  char patched_rom_crc32[9];  /* "%08x", empty without a patch */
  int32_t rewind_enabled;
  int32_t disc_number;
  int32_t virtual_stylus;     /* negative off */
  int32_t frame_blend;
  int32_t run_ahead;          /* 0..4 frames */
  char renderer_id[64];
  int32_t pad_device[VANTRO_LAUNCHER_PLAYERS]; /* controller instance + 1, 0 none */
  int32_t scanlines;
  int32_t scanline_strength;
  int32_t netplay_view;
} VantroLauncherCSettings;

#endif
