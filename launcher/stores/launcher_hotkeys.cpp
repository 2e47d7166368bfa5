// The launcher's hotkey map in config.ini [KeyMap]. The game window reads the same section with
// a reader of its own that cuts a value at '#'; this reader does the same, so a key whose name
// is "#" cannot be stored as a hotkey that either side reads back.
#include <cstring>
#include <string>
#include <string_view>

#include "launcher/stores/binds_file.h"
#include "launcher/stores/launcher_binds.h"
#include "launcher/stores/launcher_binds_internal.h"
#include "launcher/stores/launcher_ini_write.h"
#include "launcher/platform/launcher_sdl_names.h"
#include "launcher/core/launcher_text.h"

extern "C" {
// Fills the hotkey rows from the built-in defaults and then lets config.ini replace them line by
// line, so the last line for a key wins. The key names, the defaults and the model's hotkey_rows
// share one index, and the two tables must keep the same order. An edit takes the opposite path:
// it builds a text such as "Ctrl+R", writes that one key through the INI writer and updates the
// row directly.
const char* const kHotkeyKey[LAUNCHER_HOTKEY_COUNT] = {
    "Fullscreen",  "Reset",         "Pause",          "PauseDimmed",  "Turbo",     "WindowBigger",
    "WindowSmaller", "VolumeUp",    "VolumeDown",     "DisplayPerf",  "ToggleRenderer", "SolarBrighter",
    "SolarDimmer", "SolarLive",     "Rewind",         "SaveStateMenu", "OpenLauncher", "TurboToggle"};
// Entry i is the default of kHotkeyKey[i]: index 14 pairs Rewind with F8, and index 17 pairs
// TurboToggle with F9.
const char* const kHotkeyDef[LAUNCHER_HOTKEY_COUNT] = {
    "Alt+Return", "Ctrl+R", "Shift+P", "P",  "Tab", "",   "",   "Keypad +", "Keypad -",
    "F",          "R",      "",        "",   "",    "F8", "F7", "Ctrl+L",   "F9"};
}

namespace launcher_binds {
namespace {

// SDL's modifier bits (SDL_Keymod), fixed by its interface.
constexpr int kModLeftShift = 0x0001;
constexpr int kModRightShift = 0x0002;
constexpr int kModLeftCtrl = 0x0040;
constexpr int kModRightCtrl = 0x0080;
constexpr int kModLeftAlt = 0x0100;
constexpr int kModRightAlt = 0x0200;
// Limit for the text written to the file. The row on screen is cut further, to 31 characters.
constexpr std::size_t kHotkeyTextChars = 63;

// Folds ASCII letters alone, so the result does not depend on the locale; other bytes must match
// exactly.
bool equal_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

int hotkey_index(std::string_view key) {
  for (int i = 0; i < LAUNCHER_HOTKEY_COUNT; ++i) {
    if (equal_ci(key, kHotkeyKey[i])) return i;
  }
  return -1;
}

// Splits at the first '=', so "Turbo = Tab # note" gives the key "Turbo" and the value "Tab".
// Lines without '=' or with an unknown key leave the rows alone.
void read_keymap_line(LauncherModel* m, std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  std::string_view key = line.substr(0, eq);
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
  const int index = hotkey_index(key);
  if (index < 0) return;
  std::string_view value = line.substr(eq + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  // Without a '#', find gives npos and substr keeps the whole value. The trailing blanks are
  // trimmed after this cut, which can expose new ones.
  value = value.substr(0, value.find('#'));
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  // An entry that is present but empty, or that says it is unbound, replaces the default instead
  // of falling back to it.
  if (value.empty() || equal_ci(value, "None") || equal_ci(value, kUnbound)) {
    set_row(m->hotkey_rows[index], kUnbound);
  } else {
    set_row(m->hotkey_rows[index], std::string(value).c_str());
  }
}

std::string_view trim_line(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

// The defaults go in first, so a config file that is absent or cannot be read leaves a complete
// set of rows.
void load_hotkey_rows(LauncherModel* m) {
  for (int i = 0; i < LAUNCHER_HOTKEY_COUNT; ++i) set_row(m->hotkey_rows[i], kHotkeyDef[i]);
  std::string text;
  if (binds_file::read_whole(config_path(), &text) != binds_file::ReadStatus::kOk) return;
  bool in_keymap = false;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    const std::string_view raw = rest.substr(0, nl);
    // The last line may lack a line feed; rest then becomes empty, which ends the loop.
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    // A NUL byte ends the line as a C reader sees it.
    const std::string_view line = trim_line(raw.substr(0, raw.find('\0')));
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // For "[KeyMap]" the bracket is at 7, so 6 characters from position 1 give "KeyMap". Without
      // a closing bracket the rest of the line is the name.
      const std::string_view name = line.substr(1, line.find(']') == std::string_view::npos ? std::string_view::npos
                                                                                             : line.find(']') - 1);
      // Set anew at each header, so another section ends the key map and a second [KeyMap] resumes
      // it.
      in_keymap = equal_ci(name, "KeyMap");
      continue;
    }
    if (in_keymap) read_keymap_line(m, line);
  }
}

}  // namespace launcher_binds

using namespace launcher_binds;

// Key 0 clears the hotkey, and a key without a name does the same.
extern "C" void launcher_binds_set_hotkey(LauncherModel* m, int index, int key, int mods) {
  if (m == nullptr || index < 0 || index >= LAUNCHER_HOTKEY_COUNT) return;
  std::string text;
  if (key != 0) {
    const char* name = vantro_sdl_key_name(key);
    if (!launcher_text::empty(name)) {
      // Left and right modifiers give the same prefix, in the fixed order Ctrl, Alt, Shift: mods
      // 0x0041 gives "Ctrl+Shift+" before the key name.
      if ((mods & (kModLeftCtrl | kModRightCtrl)) != 0) text += "Ctrl+";
      if ((mods & (kModLeftAlt | kModRightAlt)) != 0) text += "Alt+";
      if ((mods & (kModLeftShift | kModRightShift)) != 0) text += "Shift+";
      text += name;
      if (text.size() > kHotkeyTextChars) text.resize(kHotkeyTextChars);
    }
  }
  // "None" is written rather than leaving the key out, because a missing line would bring the
  // default back at the next load.
  launcher_ini_kv_write(config_path(), "KeyMap", kHotkeyKey[index], text.empty() ? "None" : text.c_str());
  set_row(m->hotkey_rows[index], text.empty() ? kUnbound : text.c_str());
}
