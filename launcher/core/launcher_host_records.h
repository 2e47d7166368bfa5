/* The small records the launcher shares with its host and with the window layer: host
 * callbacks and their answer records, the per-system profile, disc rows, the window, textures
 * and listed controllers. Plain C99 as well as C++: every host table crosses this boundary as
 * data, and SDL and OpenGL handles stay opaque so that no caller needs their headers. */
#ifndef GBAVANTRO_LAUNCHER_HOST_RECORDS_H
#define GBAVANTRO_LAUNCHER_HOST_RECORDS_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct SDL_Window;
struct LauncherPrepJob;
struct VantroLauncherCSettings;
/* Host tables that no host of this program supplies; the launcher only keeps their pointers. */
struct VantroLauncherCNetplayCallbacks;
struct VantroLauncherCModCallbacks;

/* Answer of the host BIOS verifier; zero-filled by the launcher before each call. */
typedef struct VantroLauncherCBiosVerify {
  int32_t verified;      /* non-zero: an acceptable BIOS */
  int32_t notice;        /* non-zero: show the message in the notice colour */
  char message[160];     /* for the player, zero-terminated, at most 159 characters */
  int32_t needs_rebuild; /* valid BIOS the build cannot use until it is regenerated */
} VantroLauncherCBiosVerify;

/* Answer of the host disc identification, zero-filled before the call. status: 0 none,
 * 1 accepted, 3 not accepted. */
typedef struct VantroLauncherCDiscIdentity {
  char serial[16];
  char region[8];
  int32_t identified;
  int32_t status;
  int32_t info_a;
  int32_t info_b;
  char title[65];
  char message[163];
  int32_t info_c;
} VantroLauncherCDiscIdentity;

/* Answer of the host memory-card inspection. */
typedef struct VantroLauncherCMemcardInfo {
  uint32_t formatted;
  uint32_t field;
  uint8_t blocks_in_use[15];
} VantroLauncherCMemcardInfo;

/* Answer of the host transfer-pak inspection: the cartridge's title and save size as the host
 * reads them. */
typedef struct VantroLauncherCTpakInfo {
  char title[32];
  int32_t save_size;
  int32_t valid;
} VantroLauncherCTpakInfo;

typedef int (*VantroLauncherBiosVerifyFn)(const char* path, VantroLauncherCBiosVerify* out);
typedef int (*VantroLauncherIdentifyDiscFn)(const char* path, VantroLauncherCDiscIdentity* out);
typedef int (*VantroLauncherApplySbiFn)(const char* disc_path, const char* sbi_path, char* out_path,
                                        int out_size, char* error, int error_size);
typedef int (*VantroLauncherMemcardInspectFn)(const char* path, VantroLauncherCMemcardInfo* out);
typedef int (*VantroLauncherTpakInspectFn)(const char* rom_path, const char* save_path,
                                           VantroLauncherCTpakInfo* out);
typedef int (*VantroLauncherPersistGameFn)(void* user_data, const char* game_path, const char* bios_path);
typedef int (*VantroLauncherPersistDiscsFn)(void* user_data, const char* const* disc_paths, int count,
                                            const char* bios_path);
/* Job progress: progress 0..1 or -1 for indeterminate, status may be null. */
typedef void (*VantroLauncherProgressFn)(struct LauncherPrepJob* job, float progress, const char* status);
typedef int (*VantroLauncherPrepareFn)(const char* input, char* output, int output_size, char* error,
                                       int error_size);
typedef int (*VantroLauncherJobFn)(const char* input, char* output, int output_size, char* error,
                                   int error_size, VantroLauncherProgressFn progress,
                                   struct LauncherPrepJob* job);
/* mode: 0 install from the zip, 1 install by download, 2 update by download. */
typedef int (*VantroLauncherToolchainEnsureFn)(int mode, const char* zip_path, char* error, int error_size,
                                               VantroLauncherProgressFn progress, struct LauncherPrepJob* job);
typedef int (*VantroLauncherToolchainCheckFn)(void);
/* Fills current and latest (64 characters each); non-zero when an update is available. */
typedef int (*VantroLauncherToolchainVersionFn)(char* current, char* latest);
typedef const char* (*VantroLauncherTextFn)(void);

/* One disc of a multi-disc game (24 bytes; the path is the third member). */
typedef struct LauncherDiscSlot {
  int32_t number;           /* disc number shown; 0 or less means slot index + 1 */
  const char* label;
  const char* default_path;
} LauncherDiscSlot;

/* One controller button of a profile, in display order. */
typedef struct LauncherPadButton {
  const char* name;
  int32_t id; /* binding id */
} LauncherPadButton;

/* One pad type a player can choose (Genesis "3-Button" of 8 buttons, "6-Button" of 12). */
typedef struct LauncherPadMode {
  int32_t id;
  int32_t flag;
  const char* label;
  int32_t button_count;
} LauncherPadMode;

typedef int (*LauncherMemcardProbeFn)(const char* path);

/* Static, read-only description of one console the launcher serves. The views' own names in
 * brackets: pad_buttons [buttons], pad_button_count [button_count], pad_image_alt
 * [pad_image_analog], pad_image_alt2 [pad_image_digital], hotkey_mask [feature_mask],
 * screen_kinds [screen_kind_names], picker_filter [file_filter_label], audio_flag
 * [sample_rate_fixed], save_slots [save_media, memcard_slots]. */
typedef struct LauncherSystemProfile {
  const char* id;
  const char* display_name;
  const char* binds_id;
  const char* media_noun;
  const LauncherPadButton* pad_buttons;
  int32_t pad_button_count;
  const char* pad_image;
  const char* pad_image_alt;
  const char* pad_image_alt2;
  int32_t player_count;
  int32_t bind_slots;      /* keyboard binding slots per button */
  int32_t multitap_offered;
  int32_t pad_image_count;
  int32_t analog_offered;
  const LauncherPadMode* pad_modes;
  int32_t pad_mode_count;
  int32_t has_pad_bindings;
  const int32_t* pad_bind_order;
  int32_t pad_bind_columns;
  int32_t pad_bind_rows;
  int32_t pak_ports_follow_players;
  int32_t save_media;     /* 1 battery save, 2 memory cards */
  int32_t memcard_slots;
  LauncherMemcardProbeFn memcard_probe;
  int32_t view_switches[16];
  int32_t ws_cells_offered;
  int32_t disc_media;     /* 1: the medium is a disc; no hashing, disc identity applies */
  VantroLauncherIdentifyDiscFn identify_disc;
  int32_t hotkey_mask;    /* bit i: hotkey i of kHotkeyNames is offered */
  const char* const* dashboard_panels;  /* null-terminated */
  const char* const* settings_panels;
  const char* const* controller_panels;
  const char* const* screen_kinds;
  int32_t screen_kind_count;
  const char* const* file_patterns;
  int32_t file_pattern_count;
  const char* picker_filter;
  const char* const* renderer_labels;  /* two entries, or null */
  int32_t audio_flag;
  const char* brand_image;
  const char* wordmark_image;
} LauncherSystemProfile;

/* The launcher window; the frame loop owns it. [content_scale] = ui_scale, [mouse_scale] =
 * pixel_ratio, [quit] = quit_requested in the views' words. */
typedef struct LauncherPlatform {
  struct SDL_Window* window;
  void* gl_context; /* SDL_GLContext */
  int32_t width;
  int32_t height;
  int32_t drawable_width;
  int32_t drawable_height;
  float ui_scale;
  float pixel_ratio;
  uint8_t quit_requested;
} LauncherPlatform;

/* An OpenGL texture; all three are 0 when loading failed. */
typedef struct LauncherTexture {
  uint32_t id;
  int32_t width;
  int32_t height;
} LauncherTexture;

/* One listed game controller. */
typedef struct LauncherPadInfo {
  int32_t instance_id;
  char name[64];
  char guid[40];
  int32_t has_gyro; /* 1 when a gyro reading was taken this poll */
  float gyro_z;
} LauncherPadInfo;

#ifdef __cplusplus
}
#endif

#endif
