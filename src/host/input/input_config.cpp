/*
 * Builds the input bindings in layers: default_bindings fills in the built-in keys and hotkeys,
 * then load_input_config overlays the caller's assist defaults and the two ini files. One section
 * reader parses both files and hands trimmed key and value pairs to a callback for each section,
 * which writes straight into the InputBindings. A key the files do not mention keeps what it had,
 * so the defaults have to be in place before the load.
 */
#include "host/input/input_config.h"

#include <SDL.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/regular_file.h"
#include "platform/text_lines.h"

namespace gbavantro {
namespace {

constexpr std::size_t kLineBuffer = 512;
constexpr const char* kKeybindsFile = "keybinds.ini";
constexpr const char* kConfigFile = "config.ini";

struct Alias {
  const char* name;
  std::int32_t scancode;
};
// Names the launcher writes that SDL does not know; consulted after SDL, lower-cased.
constexpr Alias kAliases[] = {
    {"enter", 40}, {"return", 40},  {"space", 44},     {"tab", 43},     {"esc", 41},    {"escape", 41},
    {"backspace", 42}, {"backslash", 49}, {"lctrl", 224}, {"rctrl", 228}, {"lshift", 225}, {"rshift", 229},
    {"lalt", 226}, {"ralt", 230},
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void trim_right(std::string& s) {
  while (!s.empty() && (is_blank(s.back()) || s.back() == '\n' || s.back() == '\r')) s.pop_back();
}

// Calls on_entry(key, value) for every entry of one section (name compared ignoring case). A
// missing or unreadable file is skipped silently; a folder, FIFO, device or oversized file in
// its place is skipped with one line.
template <typename OnEntry>
void read_section(const std::string& path, const char* section, OnEntry on_entry) {
  std::string text;
  if (platform::read_outside_text("host_window:", path, platform::kMaxTextFileSize, &text) != platform::TextRead::read) {
    return;
  }
  bool inside = false;
  for (const std::string& chunk : platform::line_chunks(text, kLineBuffer - 1)) {
    const char* p = chunk.c_str();
    while (is_blank(*p)) ++p;
    // Building the string from a C pointer also ends the line at an embedded NUL.
    std::string line(p);
    trim_right(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      // For "[KeyMap]" the bracket is at 7, so six characters from 1 are taken. Without a closing
      // bracket the rest of the line is the name.
      const std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      // Set again at each header, so a section that appears twice contributes both sets of
      // entries.
      inside = strcasecmp(name.c_str(), section) == 0;
      continue;
    }
    if (!inside) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    while (!key.empty() && is_blank(key.back())) key.pop_back();
    std::size_t at = eq + 1;
    while (at < line.size() && is_blank(line[at])) ++at;
    std::string value = line.substr(at);
    // A '#' anywhere in the value starts a comment, so "X # jump" yields "X"; a ';' does so only
    // at the start of a line.
    const std::size_t hash = value.find('#');
    if (hash != std::string::npos) value.resize(hash);
    while (!value.empty() && is_blank(value.back())) value.pop_back();
    on_entry(key, value);
  }
}

void report_unknown(const std::string& path, const std::string& key, const std::string& value) {
  std::fprintf(stderr, "host_window: %s: unknown key name \"%s\" for %s; left unbound\n", path.c_str(), value.c_str(),
               key.c_str());
}

// Returns 0 both for an empty value and for a name neither SDL nor the alias table knows; callers
// use is_none to tell a deliberate unbinding from a mistake.
std::int32_t binding_scancode(const std::string& value) {
  if (value.empty()) return 0;
  const std::int32_t scancode = SDL_GetScancodeFromName(value.c_str());
  if (scancode != SDL_SCANCODE_UNKNOWN) return scancode;
  std::string lower = value;
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // bytes above 127 would be where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const Alias& alias : kAliases) {
    if (lower == alias.name) return alias.scancode;
  }
  return 0;
}

bool is_none(const std::string& value) { return value.empty() || strcasecmp(value.c_str(), "None") == 0; }

void read_keybinds(const std::string& path, InputBindings& b) {
  read_section(path, "player1", [&](const std::string& key, const std::string& value) {
    for (int bit = 0; bit < kBindCount; ++bit) {
      if (strcasecmp(key.c_str(), kBindKeys[bit]) != 0) continue;
      // Stored even when it is 0, so an unknown name removes the default binding instead of
      // keeping it. When a key is repeated, the last line wins.
      b.keys[bit] = binding_scancode(value);
      if (b.keys[bit] == 0 && !is_none(value)) report_unknown(path, key, value);
    }
  });
}

void read_keymap(const std::string& path, InputBindings& b) {
  read_section(path, "KeyMap", [&](const std::string& key, const std::string& value) {
    for (int i = 0; i < kHotkeyCount; ++i) {
      if (strcasecmp(key.c_str(), kHotkeyNames[i]) != 0) continue;
      b.hotkeys[i] = parse_hotkey(value.c_str());
      if (b.hotkeys[i].keycode == 0 && !is_none(value)) report_unknown(path, key, value);
    }
  });
}

void read_launcher(const std::string& path, InputBindings& b) {
  read_section(path, "Launcher", [&](const std::string& key, const std::string& value) {
    // Text that does not start with a number reads as 0: that turns assist_tools off, and the
    // multiplier is then clamped up to 2. Key names are matched with exact case here, unlike in
    // the other two sections.
    const int number = std::atoi(value.c_str());
    if (key == "assist_tools") b.assist_tools_enabled = number != 0;
    if (key == "assist_fast_forward_multiplier") b.fast_forward_multiplier = clamp_fast_forward_multiplier(number);
    if (key == "assist_rewind_key") b.assist_rewind_key = number;
    if (key == "assist_fast_key") b.assist_fast_key = number;
    if (key == "assist_rewind_pad") b.assist_rewind_pad = number;
    if (key == "assist_fast_pad") b.assist_fast_pad = number;
  });
}

}  // namespace

InputBindings default_bindings() {
  InputBindings b;
  std::copy(std::begin(kDefaultBindings), std::end(kDefaultBindings), b.keys.begin());
  // Hotkeys whose default text is empty come out unbound.
  for (int i = 0; i < kHotkeyCount; ++i) b.hotkeys[i] = parse_hotkey(kHotkeyDefaults[i]);
  return b;
}

Hotkey parse_hotkey(const char* text) {
  if (text == nullptr || *text == '\0') return {};
  struct Prefix {
    const char* text;
    std::uint16_t mask;
  };
  static constexpr Prefix kPrefixes[] = {{"Ctrl+", kModCtrl}, {"Alt+", kModAlt}, {"Shift+", kModShift}};
  std::uint16_t modifiers = 0;
  // Passes repeat until one strips nothing, so prefixes work in any order. "Shift+Ctrl+F" loses
  // "Shift+" in the first pass and "Ctrl+" in the second, leaving "F" with modifiers 0x00C3.
  // Prefixes are case-sensitive.
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (const Prefix& prefix : kPrefixes) {
      const std::size_t n = std::strlen(prefix.text);
      if (std::strncmp(text, prefix.text, n) == 0) {
        modifiers |= prefix.mask;
        text += n;
        stripped = true;
      }
    }
  }
  const std::int32_t keycode = *text == '\0' ? 0 : SDL_GetKeyFromName(text);
  // The modifiers are dropped along with an unknown key, so an unbound hotkey equals a default
  // Hotkey.
  if (keycode == SDLK_UNKNOWN) return {};
  return Hotkey{keycode, modifiers};
}

bool modifiers_match(std::uint16_t held, std::uint16_t required) {
  for (const std::uint16_t mask : {kModCtrl, kModAlt, kModShift}) {
    // Each mask covers the left and right key, and both sides are reduced to a yes or no first:
    // left Shift alone (0x0001) satisfies a required 0x0003. An extra Ctrl makes Shift+P fail.
    if (((held & mask) != 0) != ((required & mask) != 0)) return false;
  }
  return true;
}

std::int32_t clamp_fast_forward_multiplier(std::int32_t value) {
  return std::clamp(value, kMinFastForwardMultiplier, kMaxFastForwardMultiplier);
}

void load_input_config(const char* dir, bool assist_default, int fast_forward_default, InputBindings& bindings) {
  // A null folder leaves the bindings untouched; the two assist defaults are not applied either.
  if (dir == nullptr) return;
  // These go in before the files are read so that a [Launcher] entry can override them.
  bindings.assist_tools_enabled = assist_default;
  bindings.fast_forward_multiplier = clamp_fast_forward_multiplier(fast_forward_default);
  const std::string folder(dir);
  read_keybinds(folder + "/" + kKeybindsFile, bindings);
  const std::string config = folder + "/" + kConfigFile;
  read_keymap(config, bindings);
  read_launcher(config, bindings);
}

}  // namespace gbavantro
