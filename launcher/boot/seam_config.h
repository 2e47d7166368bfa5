// The launcher's settings in config.ini: the section [Launcher] (display, audio, boot and
// assist choices) and, for cartridges with a solar sensor, the section [Solar]. Each writer
// replaces only its own section, keeps every other line of the file in its order and puts its
// section last; the rewrite goes through the atomic writer.
#pragma once

#include <cstdint>
#include <string>

namespace gbavantro_seam {

inline constexpr int kScreenTokenCount = 5;
// The "--screen" tokens by index of SeamConfig::screen.
inline constexpr const char* kScreenTokens[kScreenTokenCount] = {"raw", "unlit", "frontlit", "backlit", "classic"};

// The default assist bindings: SDL scancodes of the top-row keys 1 and 2, and the pad codes
// of the left and right trigger pressed (100 + 2 * axis + 1 for the positive side).
inline constexpr std::int32_t kDefaultRewindKey = 30;
inline constexpr std::int32_t kDefaultFastKey = 31;
inline constexpr std::int32_t kDefaultRewindPad = 109;
inline constexpr std::int32_t kDefaultFastPad = 111;

// [Launcher]; the initialisers are the defaults a missing key keeps. -1 in sharp_filter,
// affine_filter and assist_tools means "not chosen yet": the glue takes the game's default.
struct SeamConfig {
  std::int32_t scale = 3;
  std::int32_t fullscreen = 0;  // 0 windowed, 1 borderless, 2 exclusive
  std::int32_t linear_filter = 0;
  std::int32_t sharp_filter = -1;
  std::int32_t affine_filter = -1;
  std::int32_t screen = 0;  // index into kScreenTokens
  std::int32_t volume = 100;
  std::int32_t skip_launcher = 0;
  std::int32_t widescreen = 0;
  std::int32_t aspect_index = 0;
  std::int32_t adaptive_view = 0;
  std::int32_t netplay_view = 0;  // carried through the file; nothing here reads it
  float gyro_sensitivity = 1.0f;
  std::int32_t assist_tools = -1;
  std::int32_t assist_fast_forward_multiplier = 0;
  std::int32_t assist_rewind_key = kDefaultRewindKey;
  std::int32_t assist_fast_key = kDefaultFastKey;
  std::int32_t assist_rewind_pad = kDefaultRewindPad;
  std::int32_t assist_fast_pad = kDefaultFastPad;
  std::int32_t rom_patch_enabled = 0;
  std::string rom_patch_path;
};

// [Solar].
struct SeamSolar {
  std::string zip;
  std::string country = "us";
  std::int32_t source = 0;  // 0 live, 1 manual
  std::int32_t manual_step = 0;
  std::int32_t full_sun = 900;  // W/m2 read as a full gauge
};

// Replaces the fields whose keys the [Launcher] sections of the file hold, then clamps. A file
// that cannot be read (missing, unreadable, over 1 MiB) changes nothing and clamps nothing.
// Where a key appears more than once, its last line counts. "SkipLauncher", the name the skip
// dialog gives, sets skip_launcher too and wins over skip_launcher lines wherever it stands.
void seam_config_load(const std::string& path, SeamConfig* config);
// Rewrites the file with one [Launcher] section at its end. A file that exists but cannot be
// read whole is left untouched (its other sections would be lost); a failed write keeps the
// old file and prints one line.
void seam_config_save(const std::string& path, const SeamConfig& config);

void seam_solar_load(const std::string& path, SeamSolar* solar);
// Rewrites the file with one [Solar] section at its end: the five owned keys, then the other
// key lines of the old [Solar] sections in their order.
void seam_solar_save(const std::string& path, const SeamSolar& solar);

}  // namespace gbavantro_seam
