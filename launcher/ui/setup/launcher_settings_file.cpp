// Reading and writing the SUPER NINTENDO profile's settings file.
#include "launcher/ui/setup/launcher_settings_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/stores/launcher_ini_write.h"
#include "platform/regular_file.h"
#include "platform/text_lines.h"

namespace {

using launcher_settings_file::kSettingRowCount;
using launcher_settings_file::kSettings;
using launcher_settings_file::SettingRow;
using launcher_settings_file::ValueType;

// Longest line in characters that the loader still reads. The test is "greater than", so a line of
// exactly 2047 characters is read.
constexpr size_t kLineChars = 2047;
// A longer section name is cut to this length. The names in kSettings are far shorter, so a cut
// name matches no row.
constexpr size_t kSectionChars = 63;
// Room for a number or token with its terminator. The longest int32 in decimal, -2147483648, takes
// 12 bytes.
constexpr size_t kValueChars = 32;

// Load and save both take the path from here, so they work on the same file. A null and an empty
// config_path count alike, and the result is borrowed from config or a literal.
const char* file_path(const VantroLauncherCConfig* config) {
  return (config->config_path != nullptr && config->config_path[0] != '\0') ? config->config_path : "config.ini";
}

// The null test has to come first, because a null member pointer must not be followed. Load and
// save both ask here, so a row with a closed gate is neither read nor written.
bool takes_part(const SettingRow& row, const VantroLauncherCConfig* config) {
  return row.gate == nullptr || config->*row.gate != 0;
}

// Compares the characters directly, so the answer depends on neither the locale nor the sign of
// char.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Works on the half-open range [begin, end). Text that is all blanks gives an empty string, and
// blanks inside stay: " a b " becomes "a b".
std::string trimmed(const char* begin, const char* end) {
  while (begin < end && blank(*begin)) ++begin;
  while (end > begin && blank(end[-1])) --end;
  return std::string(begin, end);
}

// Section and key match in any letter case, so "vsync" under "[graphics]" finds the VSync row. An
// unknown key and a key whose gate is closed both give nullptr, and the caller then drops the
// line.
const SettingRow* find_row(const std::string& section, const std::string& key, const VantroLauncherCConfig* config) {
  for (const SettingRow& row : kSettings)
    if (launcher_settings_file::equal(row.section, section.c_str()) != 0 &&
        launcher_settings_file::equal(row.key, key.c_str()) != 0 && takes_part(row, config))
      return &row;
  return nullptr;
}

void apply(const SettingRow& row, const std::string& value, VantroLauncherCSettings* settings) {
  // The row knows its field only as a byte offset, so values are moved with memcpy rather than
  // through a typed member.
  char* field = reinterpret_cast<char*>(settings) + row.offset;
  if (row.type == ValueType::kText) {
    // A '#' or ';' inside a path is part of it; a value that does not fit is not cut.
    if (value.size() < row.size) std::memcpy(field, value.c_str(), value.size() + 1);
    return;
  }
  // In the other types a comment ends the value: "2 ; big" gives "2". A value that starts with '#'
  // leaves empty text, which does not parse, so the field stays as it was.
  const size_t comment = value.find_first_of("#;");
  const std::string text = comment == std::string::npos ? value : trimmed(value.data(), value.data() + comment);
  int32_t v = 0;
  if (launcher_settings_file::parse_value(row, text.c_str(), &v)) std::memcpy(field, &v, sizeof v);
}

// Takes one line already trimmed. The section is carried from call to call through the pointer, so
// lines must come in file order.
void read_line(const std::string& line, std::string* section, VantroLauncherCSettings* settings,
               const VantroLauncherCConfig* config) {
  if (line.empty() || line[0] == '#' || line[0] == ';') return;
  if (line[0] == '[') {
    // "[Sound] ; note" gives "Sound". A header without ']' empties the section, so the keys below
    // it match no row until the next header.
    const size_t close = line.find(']');
    *section = close == std::string::npos ? std::string() : trimmed(line.data() + 1, line.data() + close);
    if (section->size() > kSectionChars) section->resize(kSectionChars);
    return;
  }
  // The first '=' splits the line, so a path may hold more of them: "Shader = a=b" gives the value
  // "a=b".
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return;
  const std::string key = trimmed(line.data(), line.data() + eq);
  const SettingRow* row = find_row(*section, key, config);
  // Values are applied as they are read, so of two usable lines for the same key the later one
  // wins.
  if (row != nullptr) apply(*row, trimmed(line.data() + eq + 1, line.data() + line.size()), settings);
}

// A text field's length when its terminator lies within the field, else -1.
long text_length(const char* field, size_t size) {
  const void* nul = std::memchr(field, '\0', size);
  return nul == nullptr ? -1 : static_cast<const char*>(nul) - field;
}

void save_row(const SettingRow& row, const VantroLauncherCSettings* current, const VantroLauncherCSettings* snapshot,
              const char* path) {
  const char* now = reinterpret_cast<const char*>(current) + row.offset;
  const char* before = reinterpret_cast<const char*>(snapshot) + row.offset;
  if (row.type == ValueType::kText) {
    const long n = text_length(now, row.size);
    // Both terminators must be known to lie inside their fields before strcmp may run over them.
    if (n < 0 || text_length(before, row.size) < 0 || std::strcmp(now, before) == 0) return;
    // A line break would end the key's line and start one the reader takes for another key.
    if (std::memchr(now, '\r', static_cast<size_t>(n)) != nullptr ||
        std::memchr(now, '\n', static_cast<size_t>(n)) != nullptr)
      return;
    launcher_ini_kv_write(path, row.section, row.key, now);
    return;
  }
  int32_t v = 0, old = 0;
  std::memcpy(&v, now, sizeof v);
  std::memcpy(&old, before, sizeof old);
  // A value outside the row's range is not written and the file keeps its old text; a Volume of
  // 101, for example, is dropped.
  if (v == old || v < row.min || v > row.max) return;
  char text[kValueChars];
  launcher_settings_file::format_value(row, v, text, sizeof text);
  launcher_ini_kv_write(path, row.section, row.key, text);
}

}  // namespace

int launcher_settings_supported(const VantroLauncherCConfig* config) {
  return (config != nullptr && launcher_settings_file::equal(config->system_name, "SUPER NINTENDO") != 0) ? 1 : 0;
}

// Fields keep the values they had on entry when the file cannot be read, the key is missing or its
// value is refused, so the caller must fill in defaults first.
void launcher_settings_load(VantroLauncherCSettings* settings, const VantroLauncherCConfig* config) {
  if (settings == nullptr || launcher_settings_supported(config) == 0) return;
  std::string text;
  if (gbavantro::platform::read_outside_text("[gbavantro:launcher]", file_path(config),
                                             gbavantro::platform::kMaxTextFileSize,
                                             &text) != gbavantro::platform::TextRead::read) {
    return;
  }
  // Starts empty, so keys above the first header match no row.
  std::string section;
  for (std::string_view line : gbavantro::platform::text_lines(text)) {
    // A line longer than kLineChars is skipped whole.
    if (line.size() > kLineChars) continue;
    // Cuts the line at an embedded zero byte, since later steps use c_str() and would stop there.
    // Without one, find gives npos and the whole line stays.
    line = line.substr(0, line.find('\0'));
    read_line(trimmed(line.data(), line.data() + line.size()), &section, settings, config);
  }
}

void launcher_settings_save(const VantroLauncherCSettings* current, const VantroLauncherCSettings* snapshot,
                            const VantroLauncherCConfig* config) {
  if (current == nullptr || snapshot == nullptr || launcher_settings_supported(config) == 0) return;
  const char* path = file_path(config);
  for (int i = 0; i < kSettingRowCount; ++i)
    if (takes_part(kSettings[i], config)) save_row(kSettings[i], current, snapshot, path);
  // The pad source also switches the file's own gamepad flag of that player.
  static const char* const kEnableKeys[] = {"EnableGamepad1", "EnableGamepad2"};
  constexpr int32_t kSourceGamepad = 2;
  // A change of player 1 from 2 to 0 writes EnableGamepad1 as false. An unchanged source leaves
  // the flag in the file alone.
  for (int p = 0; p < 2; ++p)
    if (current->pad_source[p] != snapshot->pad_source[p])
      launcher_ini_kv_write(path, "GamepadMap", kEnableKeys[p],
                            current->pad_source[p] == kSourceGamepad ? "true" : "false");
}
