/* The SUPER NINTENDO profile keeps part of its settings block in config.ini sections of its own
 * ([Graphics], [Sound], [General], [Rewind], [Controller], [GamepadMap]). The entry function reads
 * them before the launcher starts and writes back only what the player changed. Every other
 * profile has no such file: both operations return at once for them. */
#ifndef GBAVANTRO_LAUNCHER_SETTINGS_FILE_H
#define GBAVANTRO_LAUNCHER_SETTINGS_FILE_H

#include <cstddef>
#include <cstdint>

#include "launcher/core/launcher_host_config.h"

/* 1 when the configuration's system name is "SUPER NINTENDO" ignoring letter case, else 0. */
int launcher_settings_supported(const VantroLauncherCConfig* config);
/* Reads config_path (or "config.ini") into settings; a key that does not parse leaves its field. */
void launcher_settings_load(VantroLauncherCSettings* settings, const VantroLauncherCConfig* config);
/* Writes, key by key through the launcher's INI writer, the rows whose value differs from snapshot. */
void launcher_settings_save(const VantroLauncherCSettings* current, const VantroLauncherCSettings* snapshot,
                            const VantroLauncherCConfig* config);

namespace launcher_settings_file {

// 1 when the two texts are equal ignoring ASCII letter case, else 0.
int equal(const char* a, const char* b);

enum class ValueType { kInteger, kBoolean, kText, kOutputMethod, kVsync, kDisplayAspect };

// One INI key and the settings field it stands for. A row with a gate takes part only while that
// flag of the host configuration is non-zero.
struct SettingRow {
  const char* section;
  const char* key;
  size_t offset;  // into VantroLauncherCSettings
  size_t size;    // field size in bytes
  int32_t VantroLauncherCConfig::*gate;
  ValueType type;
  int32_t min;
  int32_t max;
};

inline constexpr int kSettingRowCount = 26;
extern const SettingRow kSettings[kSettingRowCount];

// The value a non-text row's INI text gives, or false when it does not parse or lies outside the
// row's range. The text is already cut at a comment and trimmed.
bool parse_value(const SettingRow& row, const char* text, int32_t* out);
// The INI text of a non-text row's value: a token for the token types, else decimal.
void format_value(const SettingRow& row, int32_t value, char* out, size_t out_size);

}  // namespace launcher_settings_file

#endif
