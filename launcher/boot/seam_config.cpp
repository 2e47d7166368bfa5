/*
 * Loads and saves the launcher's own section of the settings file. Tables tie integer key names to
 * fields, and reading and writing both walk them, so each of those names is spelled in one place.
 * A load overwrites the caller's record line by line, applies the hand-written skip setting, then
 * clamps. A save reads the file again first, because the other sections are taken from disk, and
 * puts a newly built section after them.
 */
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "launcher/boot/seam_config.h"
#include "launcher/boot/seam_text.h"
#include "platform/printable_text.h"

namespace gbavantro_seam {
namespace {

// Matched as the start of a line. The closing bracket is part of the match, so "[Launcher2]" is a
// different section.
constexpr std::string_view kHeader = "[Launcher]";
// The skip dialog tells the player to set "SkipLauncher = 0" here, the name the launcher's own
// settings use; the writer keeps the setting as skip_launcher. Only a person writes this name, so
// it is that person's latest word: wherever it stands in the section it wins over skip_launcher,
// and the next save folds it into skip_launcher.
constexpr std::string_view kSkipLauncherAlias = "SkipLauncher";

constexpr std::int32_t kScaleMin = 1;
constexpr std::int32_t kScaleMax = 8;
constexpr std::int32_t kVolumeMax = 100;
constexpr std::int32_t kFullscreenMax = 2;
constexpr float kGyroMin = 0.25f;
constexpr float kGyroMax = 4.0f;

// A key name with a pointer to its member, so one loop can read or write fields by table. A new
// integer setting needs a row in just one table, and the row's place decides where it is written.
struct IntKey {
  const char* key;
  std::int32_t SeamConfig::*field;
};

// The integer keys before and after the three keys of other kinds; the writer's order is
// kLeadingKeys, screen, kMiddleKeys, gyro_sensitivity, kTrailingKeys, rom_patch_path.
constexpr IntKey kLeadingKeys[] = {
    {"scale", &SeamConfig::scale},
    {"fullscreen", &SeamConfig::fullscreen},
    {"linear_filter", &SeamConfig::linear_filter},
    {"sharp_filter", &SeamConfig::sharp_filter},
    {"affine_filter", &SeamConfig::affine_filter},
};
constexpr IntKey kMiddleKeys[] = {
    {"volume", &SeamConfig::volume},
    {"skip_launcher", &SeamConfig::skip_launcher},
    {"widescreen", &SeamConfig::widescreen},
    {"aspect_index", &SeamConfig::aspect_index},
    {"adaptive_view", &SeamConfig::adaptive_view},
    {"netplay_view", &SeamConfig::netplay_view},
};
constexpr IntKey kTrailingKeys[] = {
    {"assist_tools", &SeamConfig::assist_tools},
    {"assist_fast_forward_multiplier", &SeamConfig::assist_fast_forward_multiplier},
    {"assist_rewind_key", &SeamConfig::assist_rewind_key},
    {"assist_fast_key", &SeamConfig::assist_fast_key},
    {"assist_rewind_pad", &SeamConfig::assist_rewind_pad},
    {"assist_fast_pad", &SeamConfig::assist_fast_pad},
    {"rom_patch_enabled", &SeamConfig::rom_patch_enabled},
};

// Returns whether the table holds the key, which lets assign try the tables in turn and stop at
// the first match.
template <std::size_t N>
bool assign_int(const IntKey (&keys)[N], std::string_view key, std::string_view value, SeamConfig* config) {
  for (const IntKey& k : keys) {
    if (key == k.key) {
      config->*k.field = leading_int(value);
      return true;
    }
  }
  return false;
}

// Tokens only, with case: digits and unknown words read as raw.
std::int32_t screen_from_token(std::string_view value) {
  // Index 0 is left out because it is also the fallback: "raw" and an unknown word both end at 0.
  for (int i = 1; i < kScreenTokenCount; ++i) {
    if (value == kScreenTokens[i]) return i;
  }
  return 0;
}

// A key that matches nothing here is ignored without a message.
void assign(std::string_view key, std::string_view value, SeamConfig* config) {
  if (assign_int(kLeadingKeys, key, value, config) || assign_int(kMiddleKeys, key, value, config) ||
      assign_int(kTrailingKeys, key, value, config)) {
    return;
  }
  if (key == "screen") {
    config->screen = screen_from_token(value);
  } else if (key == "gyro_sensitivity") {
    config->gyro_sensitivity = leading_float(value);
  } else if (key == "rom_patch_path") {
    config->rom_patch_path.assign(value);
  }
}

void clamp_loaded(SeamConfig* c) {
  c->scale = std::clamp(c->scale, kScaleMin, kScaleMax);
  c->volume = std::clamp(c->volume, 0, kVolumeMax);
  // Screen and fullscreen are choices, not amounts, so a bad value goes back to 0 instead of the
  // nearest limit: fullscreen 7 becomes 0, while scale 12 becomes 8.
  if (c->screen < 0 || c->screen >= kScreenTokenCount) c->screen = 0;
  if (c->fullscreen < 0 || c->fullscreen > kFullscreenMax) c->fullscreen = 0;
  c->gyro_sensitivity = std::clamp(c->gyro_sensitivity, kGyroMin, kGyroMax);
  c->assist_tools = std::clamp(c->assist_tools, -1, 1);
  // Depends on two keys, so it has to wait until all lines are read. Any nonzero value becomes 1,
  // but only when a patch path is present.
  c->rom_patch_enabled = (c->rom_patch_enabled != 0 && !c->rom_patch_path.empty()) ? 1 : 0;
}

template <std::size_t N>
void write_ints(const IntKey (&keys)[N], const SeamConfig& config, std::string* out) {
  for (const IntKey& k : keys) *out += std::string(k.key) + " = " + std::to_string(config.*k.field) + "\n";
}

std::string section_text(const SeamConfig& config) {
  std::string out = std::string(kHeader) + "\n";
  write_ints(kLeadingKeys, config, &out);
  const int screen = config.screen >= 0 && config.screen < kScreenTokenCount ? config.screen : 0;
  out += std::string("screen = ") + kScreenTokens[screen] + "\n";
  write_ints(kMiddleKeys, config, &out);
  char gyro[32];
  // Up to six significant digits without trailing zeros: 1.0 is written as "1" and 0.25 as "0.25".
  std::snprintf(gyro, sizeof gyro, "%g", static_cast<double>(config.gyro_sensitivity));
  out += std::string("gyro_sensitivity = ") + gyro + "\n";
  write_ints(kTrailingKeys, config, &out);
  out += "rom_patch_path = " + config.rom_patch_path + "\n";
  return out;
}

}  // namespace

void seam_config_load(const std::string& path, SeamConfig* config) {
  std::string text;
  if (config == nullptr || read_settings_file(path, &text) != FileRead::kRead) return;
  std::optional<std::int32_t> skip_by_hand;
  for_each_section_entry(text, kHeader, [config, &skip_by_hand](std::string_view key, std::string_view value) {
    if (key == kSkipLauncherAlias) {
      skip_by_hand = leading_int(value);
    } else {
      assign(key, value, config);
    }
  });
  // Held back until the walk has ended, so a skip_launcher line further down cannot overwrite it.
  if (skip_by_hand) config->skip_launcher = *skip_by_hand;
  clamp_loaded(config);
}

void seam_config_save(const std::string& path, const SeamConfig& config) {
  std::string text;
  const FileRead read = read_settings_file(path, &text);
  // A missing file is not a failure: the text stays empty and the save goes on to write a file
  // with this section alone.
  if (read == FileRead::kUnreadable) {
    std::fprintf(stderr, "[gbavantro:launcher] %s left as it is: it cannot be read whole\n",
                 gbavantro::platform::printable(path).c_str());
    return;
  }
  std::vector<std::string> outside;
  std::vector<std::string> own;
  // The old lines in own are not used again: section_text writes every key from config, so
  // comments and unknown keys inside the section do not survive a save.
  split_out_section(text, kHeader, &outside, &own);
  write_settings_file(path, join_with_section(outside, section_text(config)));
}

}  // namespace gbavantro_seam
