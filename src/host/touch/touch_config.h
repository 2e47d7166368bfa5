// The pad's settings in the [Touch] section of config.ini (the launcher owns the file's other
// sections): whether the pad is shown and where the toggle sits.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/touch/touch_pad.h"

namespace gbavantro {

// Calls handler(key, value) for each entry of one section (name compared case-insensitively).
// False when the file cannot be read (a folder, FIFO, device or file over 1 MiB in its place is
// named in one stderr line). Malformed lines are skipped.
bool ini_scan_section(const std::string& path, const char* section,
                      const std::function<void(const char* key, const char* value)>& handler);

// Reads folder/config.ini [Touch] into the state; a missing file changes nothing.
void read_touch_config(const std::string& folder, TouchPadState& state);

// The file's new text: every line but the [Touch] sections, then a fresh [Touch] section.
std::string touch_config_text(std::string_view existing, const TouchPadState& state);

// Rewrites config_dir/config.ini with the current [Touch] values, replacing the file whole so a
// failed write leaves the old one as it was (and one stderr line names it). Nothing happens
// without a folder. True when written.
bool save_touch_config(const TouchPadState& state);

}  // namespace gbavantro
