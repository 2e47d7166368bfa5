/*
 * Reads and rewrites one section of an INI file. Reading cuts the text into line pieces and runs
 * each through scan_line, which remembers whether the wanted section is open and passes key and
 * value to a callback that fills TouchPadState. Saving goes the other way: the present file is
 * read, its old section is filtered out, a new one built from the state goes at the end, and the
 * result replaces the file. No state is kept here between calls.
 */
#include "host/touch/touch_config.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/text_lines.h"

namespace gbavantro {
namespace {

constexpr std::size_t kIniLineBuffer = 512;  // longer lines are read in pieces
constexpr const char* kTouchSection = "Touch";
constexpr std::string_view kTouchHeader = "[Touch]";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void trim_trailing(char* text, const char* drop) {
  std::size_t n = std::strlen(text);
  while (n > 0 && std::strchr(drop, text[n - 1]) != nullptr) text[--n] = '\0';
}

// Handles one line of an INI file; *in_section tracks whether the wanted section is open.
void scan_line(char* line, const char* section, bool* in_section,
               const std::function<void(const char*, const char*)>& handler) {
  while (is_blank(*line)) ++line;
  // Trimming before the tests below makes a line of nothing but blanks count as empty.
  trim_trailing(line, "\t\n\r ");
  if (*line == '\0' || *line == '#' || *line == ';') return;
  if (*line == '[') {
    char* name = line + 1;
    // Text after the bracket is ignored, and without a closing bracket the rest of the line is the
    // name, so "[Touch" opens the section too.
    if (char* close = std::strchr(name, ']')) *close = '\0';
    *in_section = strcasecmp(name, section) == 0;
    return;
  }
  // Entries ahead of the first header are dropped here, because the flag starts out false.
  if (!*in_section) return;
  char* equals = std::strchr(line, '=');
  if (equals == nullptr) return;
  *equals = '\0';
  trim_trailing(line, " \t");
  char* value = equals + 1;
  while (is_blank(*value)) ++value;
  // A trailing remark is cut from the value: "1 # shown" becomes "1" after the trim below. A
  // semicolon starts a comment only at the beginning of a line.
  if (char* hash = std::strchr(value, '#')) *hash = '\0';
  trim_trailing(value, " \t");
  // Both pointers lead into the caller's line buffer, so a handler that wants to keep the text
  // must copy it.
  handler(line, value);
}

// Clamps to 0..1: "1.5" gives 1, "-0.2" gives 0, and text without a leading number gives 0 because
// atof does.
float unit_fraction(const char* text) {
  const float v = static_cast<float>(std::atof(text));
  if (v > 1.0f) return 1.0f;
  return v >= 0.0f ? v : 0.0f;  // a negative value, or one that is not a number, reads as 0
}

std::string config_path(const std::string& folder) { return folder + "/config.ini"; }

bool starts_section(const std::string& line) {
  const auto first = line.find_first_not_of(" \t");
  return first != std::string::npos && line[first] == '[';
}

bool is_touch_header(const std::string& line) {
  const auto first = line.find_first_not_of(" \t");
  return first != std::string::npos && line.compare(first, kTouchHeader.size(), kTouchHeader) == 0;
}

}  // namespace

bool ini_scan_section(const std::string& path, const char* section,
                      const std::function<void(const char* key, const char* value)>& handler) {
  std::string text;
  if (platform::read_outside_text("host_window:", path, platform::kMaxTextFileSize, &text) != platform::TextRead::read) {
    return false;
  }
  // Declared outside the loop because a header governs all the lines after it, up to the next
  // header.
  bool in_section = false;
  for (std::string& chunk : platform::line_chunks(text, kIniLineBuffer - 1)) {
    // scan_line writes terminators into the text it parses, which is why the loop takes each chunk
    // by mutable reference.
    scan_line(chunk.data(), section, &in_section, handler);
  }
  return true;
}

void read_touch_config(const std::string& folder, TouchPadState& state) {
  ini_scan_section(config_path(folder), kTouchSection, [&state](const char* key, const char* value) {
    if (strcasecmp(key, "pad_visible") == 0) {
      state.visibility_saved = true;
      // The saved value counts only while the pad is enabled, so pad_enabled must be set before
      // the file is read.
      state.pad_visible = state.pad_enabled && std::atoi(value) != 0;
    } else if (strcasecmp(key, "toggle_x") == 0) {
      state.toggle_x = unit_fraction(value);
      // Either coordinate alone marks the toggle as placed; the other then keeps the value the
      // state already had.
      state.toggle_placed = true;
    } else if (strcasecmp(key, "toggle_y") == 0) {
      state.toggle_y = unit_fraction(value);
      state.toggle_placed = true;
    }
  });
}

std::string touch_config_text(std::string_view existing, const TouchPadState& state) {
  std::vector<std::string> kept;
  std::istringstream in{std::string(existing)};
  std::string line;
  bool dropping = false;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    // This test has to come before starts_section, which is also true for a Touch header and would
    // end the dropping at once.
    if (is_touch_header(line)) {
      dropping = true;
      continue;
    }
    if (starts_section(line)) dropping = false;
    if (!dropping) kept.push_back(line);
  }
  while (!kept.empty() && kept.back().empty()) kept.pop_back();

  std::string out;
  for (const std::string& k : kept) out += k + "\n";
  // Trailing empty lines were removed above and exactly one is put back, so repeated saves do not
  // make the file grow.
  if (!kept.empty()) out += "\n";
  out += "[Touch]\n";
  // A setting that was neither read nor chosen is left out, so the file does not pin a default.
  if (state.visibility_saved) out += state.pad_visible ? "pad_visible = 1\n" : "pad_visible = 0\n";
  if (state.toggle_placed) {
    char values[96];
    // %g writes up to six significant digits, so one third is stored as 0.333333. Two such lines
    // fit easily in the 96 bytes.
    std::snprintf(values, sizeof values, "toggle_x = %g\ntoggle_y = %g\n", static_cast<double>(state.toggle_x),
                  static_cast<double>(state.toggle_y));
    out += values;
  }
  return out;
}

bool save_touch_config(const TouchPadState& state) {
  if (state.config_dir.empty()) return false;
  const std::string path = config_path(state.config_dir);
  std::string existing;
  platform::ReadFailure failure;
  // A missing file is no obstacle: the save goes on and creates it. Any other read failure stops
  // here.
  if (!platform::read_regular_text(path, platform::kMaxTextFileSize, &existing, &failure) &&
      !platform::is_missing(failure)) {
    // Rewriting from an unread file would lose the launcher's sections.
    std::fprintf(stderr, "host_window: touch config not saved: %s could not be read: %s\n", path.c_str(),
                 failure.reason.c_str());
    return false;
  }
  std::string error;
  if (!platform::write_file_atomic(path, touch_config_text(existing, state), &error)) {
    std::fprintf(stderr, "host_window: touch config not saved: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace gbavantro
