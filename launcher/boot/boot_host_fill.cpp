/*
 * Translates between the saved settings and the two plain C records the launcher window works on.
 * On the way in, fill_launcher_host clears both records, copies the settings by value, then
 * describes the game in the configuration, mostly as borrowed pointers into the host record, the
 * inputs, the run options and the constant tables here. On the way out, copy_back_settings runs
 * after Play and brings the edited block back into range before it is saved. The host, inputs and
 * options must therefore stay alive and unmoved while the window runs.
 */
#include "launcher/boot/boot_host_fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "launcher/boot/retail_bios.h"

namespace gbavantro_seam {
namespace {

constexpr int kNativeWidth = 240;
constexpr std::int32_t kOutputMethodOpenGl = 2;
constexpr std::int32_t kSampleRate = 32768;
constexpr std::int32_t kSourceKeyboard = 1;
constexpr int kAssistActions = 2;
constexpr std::int32_t kMultiplierMin = 2;
constexpr std::int32_t kMultiplierMax = 10;
constexpr std::int32_t kFullscreenMax = 2;
constexpr float kGyroMin = 0.25f;
constexpr float kGyroMax = 4.0f;
constexpr std::int32_t kFullSunDefault = 900;
constexpr const char* kDefaultCountry = "us";
constexpr const char* kUntitled = "GBA cartridge";
constexpr const char* kAssistDescription =
    "Rewind returns to a recent point kept in memory. Fast-forward runs without the normal frame limiter. "
    "Keyboard and controller controls can be changed below.";

// Assist actions and their default bindings; eight entries, as the launcher reads them.
const char* const kAssistBindings[kAssistActions] = {"Rewind", "Fast-forward"};
// The initialisers cover the first two entries; the rest of each array is zero.
constexpr std::int32_t kAssistDefaultKeys[VANTRO_LAUNCHER_ASSISTS] = {kDefaultRewindKey, kDefaultFastKey};
constexpr std::int32_t kAssistDefaultPads[VANTRO_LAUNCHER_ASSISTS] = {kDefaultRewindPad, kDefaultFastPad};

// Truncated to the field, always terminated.
template <std::size_t N>
void copy_text(char (&field)[N], const char* text) {
  // One byte is kept for the terminator, so a field of 8 bytes takes at most 7 characters and
  // longer text loses its tail silently. text must not be null.
  const std::size_t n = std::min(std::strlen(text), N - 1);
  std::memcpy(field, text, n);
  field[n] = '\0';
}

std::int32_t as_flag(std::int32_t value) { return value != 0 ? 1 : 0; }

bool non_empty(const char* text) { return text != nullptr && text[0] != '\0'; }

// Relies on the caller having zeroed the block, since several fields are left alone here. The
// patch source and patched digests, for instance, start out empty, which hand_off reads as no
// patched ROM.
void fill_settings(VantroLauncherCSettings* s, const SeamConfig& c, const SeamSolar& solar, const BootInputs& in,
                   const gbavantro::RunOptions& o) {
  s->output_method = kOutputMethodOpenGl;
  s->scale = c.scale;
  s->fullscreen = c.fullscreen;
  s->linear_filter = c.linear_filter;
  s->widescreen = c.widescreen;
  s->volume = c.volume;
  s->skip_launcher = c.skip_launcher;
  s->adaptive_view = c.adaptive_view;
  s->screen = c.screen;
  s->aspect_index = c.aspect_index;
  s->audio_enabled = 1;
  s->sample_rate = kSampleRate;
  s->pad_source[0] = kSourceKeyboard;
  // Without a sensor the solar fields stay zero, and copy_back_settings ignores them under the
  // same condition.
  if (o.solar_sensor) {
    copy_text(s->solar_zip, solar.zip.c_str());
    copy_text(s->solar_country, solar.country.c_str());
    s->solar_source = solar.source;
    s->solar_manual_step = solar.manual_step;
    s->solar_full_sun = solar.full_sun;
  }
  s->assist_tools = c.assist_tools;
  s->assist_multiplier = c.assist_fast_forward_multiplier;
  s->assist_keys[0] = c.assist_rewind_key;
  s->assist_keys[1] = c.assist_fast_key;
  s->assist_pads[0] = c.assist_rewind_pad;
  s->assist_pads[1] = c.assist_fast_pad;
  s->rom_patch_enabled = c.rom_patch_enabled;
  copy_text(s->rom_patch_path, c.rom_patch_path.c_str());
  s->gyro_sensitivity = c.gyro_sensitivity;
  // A negative value means the player has not chosen yet and would become 1 here, so
  // apply_game_defaults has to settle both filters beforehand.
  s->sharp_filter = as_flag(c.sharp_filter);
  s->affine_filter = as_flag(c.affine_filter);
  // A cut path would name another file: one that does not fit stays out (fill_launcher_host
  // hands it over as refused).
  if (in.bios_path.size() < sizeof s->bios_path) copy_text(s->bios_path, in.bios_path.c_str());
}

void fill_view_rows(VantroLauncherCConfig* k, const gbavantro::RunOptions& o) {
  // A view must be wider than the native 240 pixels to count: a width of 240 offers nothing, 241
  // does.
  k->offers_widescreen = o.widescreen_offered && o.widescreen_width > kNativeWidth;
  k->offers_adaptive_view =
      o.adaptive_view_offered && o.resize_view_capable && o.resize_view_max_width > kNativeWidth;
  if (o.widescreen_offered && o.aspect_count > 0 && o.aspect_names != nullptr) {
    k->aspect_names = o.aspect_names;
    k->aspect_name_count = o.aspect_count;
    k->aspect_experimental = 1;
    // A list of aspects replaces the plain widescreen switch, even where the width test above had
    // offered it.
    k->offers_widescreen = 0;
  }
}

void fill_assist(VantroLauncherCConfig* k, const gbavantro::RunOptions& o) {
  k->assist_global = o.assist_offered ? 1 : 0;
  k->assist_count = o.assist_offered ? kAssistActions : 0;
  k->assist_default_keys = kAssistDefaultKeys;
  k->assist_default_pads = kAssistDefaultPads;
  k->assist_multiplier_min = kMultiplierMin;
  k->assist_multiplier_max = kMultiplierMax;
  k->assist_names = kAssistBindings;
  k->assist_description = kAssistDescription;
}

}  // namespace

void fill_launcher_host(LauncherHost* host, const SeamConfig& c, const SeamSolar& solar, const BootInputs& in,
                        const gbavantro::RunOptions& o) {
  // Only the two C records may be cleared bytewise; the host's strings are C++ objects that this
  // would corrupt.
  std::memset(&host->settings, 0, sizeof host->settings);
  std::memset(&host->config, 0, sizeof host->config);
  fill_settings(&host->settings, c, solar, in, o);

  VantroLauncherCConfig* k = &host->config;
  // Applied to the zeroed record first, so the assignments that follow win over anything it sets
  // in the same fields.
  launcher_profile_apply(k);
  host->title = non_empty(o.title) ? o.title : kUntitled;
  // The pointer is taken after the title has its final text, because changing the string later
  // could leave it dangling.
  k->title = host->title.c_str();
  k->region = o.region;
  // The launcher's own digest wins whenever it is not null. An empty one does not fall back to the
  // expected ROM digest; it leaves the list without an entry.
  const char* sha1 = o.launcher_rom_sha1 != nullptr ? o.launcher_rom_sha1 : o.expected_rom_sha1;
  if (non_empty(sha1)) {
    host->expected_sha1[0] = sha1;
    k->expected_sha1 = host->expected_sha1;
    k->expected_sha1_count = 1;
  }
  fill_view_rows(k, o);
  k->offers_solar = o.solar_sensor ? 1 : 0;
  k->config_path = in.config_ini.c_str();
  k->keybinds_path = in.keybinds_ini.c_str();
  fill_assist(k, o);
  k->boxart_path = o.boxart;
  k->bios_verify = verify_retail_gba_bios;
  // The exact opposite of the test in fill_settings: in a field of N bytes a path of N - 1
  // characters is copied, while one of N is passed here instead, leaving no room for a terminator.
  if (in.bios_path.size() >= sizeof host->settings.bios_path) k->bios_path_overlong = in.bios_path.c_str();
  // The folder is also empty when it could not be created, which withdraws the offer.
  k->offers_rom_patch = o.patch_support && !in.patch_cache_dir.empty();
  k->rom_patch_note = o.rom_patch_note;
  k->rom_patch_cache_dir = in.patch_cache_dir.c_str();
  k->patched_rom_sha1 = o.patched_rom_sha1;
  k->offers_gyro = o.gyro_row;
  k->offers_sharp_filter = o.sharp_filter_row;
  k->offers_affine_filter = o.affine_filter_row;
  if (non_empty(o.default_save_path)) {
    host->save_path = o.default_save_path;
  } else if (!in.rom_path.empty()) {
    // The save sits beside the ROM under the same name: "games/demo.gba" gives "games/demo.sav".
    host->save_path = std::filesystem::path(in.rom_path).replace_extension(".sav").string();
  }
  if (!host->save_path.empty()) k->save_path = host->save_path.c_str();
}

// Updates the loaded record in place, so whatever is not assigned here keeps its value for the
// next save. solar may be null.
void copy_back_settings(const VantroLauncherCSettings& s, const gbavantro::RunOptions& o, SeamConfig* c,
                        SeamSolar* solar) {
  // A scale of zero or less keeps the previous one instead of falling back to a default.
  if (s.scale > 0) c->scale = s.scale;
  c->fullscreen = (s.fullscreen >= 0 && s.fullscreen <= kFullscreenMax) ? s.fullscreen : 0;
  c->linear_filter = as_flag(s.linear_filter);
  c->sharp_filter = as_flag(s.sharp_filter);
  c->affine_filter = as_flag(s.affine_filter);
  c->skip_launcher = as_flag(s.skip_launcher);
  c->widescreen = as_flag(s.widescreen);
  c->adaptive_view = as_flag(s.adaptive_view);
  c->assist_tools = as_flag(s.assist_tools);
  c->rom_patch_enabled = as_flag(s.rom_patch_enabled);
  c->screen = (s.screen >= 0 && s.screen < kScreenTokenCount) ? s.screen : 0;
  c->volume = s.volume;
  // With three aspects, indexes 0 to 2 are kept and 3 becomes 0; without a list the result is 0
  // whatever the block holds.
  c->aspect_index = (o.aspect_count > 0 && s.aspect_index >= 0 && s.aspect_index < o.aspect_count) ? s.aspect_index : 0;
  // A value that is not finite would survive the clamp; it reads as 1 as in the file.
  c->gyro_sensitivity = std::isfinite(s.gyro_sensitivity) ? std::clamp(s.gyro_sensitivity, kGyroMin, kGyroMax) : 1.0f;
  // Out-of-range values move to the nearest end: 1 becomes 2 and 12 becomes 10.
  c->assist_fast_forward_multiplier = std::clamp(s.assist_multiplier, kMultiplierMin, kMultiplierMax);
  c->assist_rewind_key = s.assist_keys[0];
  c->assist_fast_key = s.assist_keys[1];
  c->assist_rewind_pad = s.assist_pads[0];
  c->assist_fast_pad = s.assist_pads[1];
  c->rom_patch_path = field_text(s.rom_patch_path);
  if (o.solar_sensor && solar != nullptr) {
    solar->zip = field_text(s.solar_zip);
    solar->country = field_text(s.solar_country);
    if (solar->country.empty()) solar->country = kDefaultCountry;
    solar->source = as_flag(s.solar_source);
    solar->manual_step = s.solar_manual_step;
    // Zero and negative readings become 900; there is no upper limit.
    solar->full_sun = s.solar_full_sun < 1 ? kFullSunDefault : s.solar_full_sun;
  }
}

}  // namespace gbavantro_seam
