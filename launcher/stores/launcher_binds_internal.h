// State and helpers the dispatcher's files share: the remembered paths, the pad-file buffers,
// the profile test and the row writers.
#pragma once

#include <string>

#include "launcher/core/launcher_records.h"

namespace launcher_binds {

inline constexpr int kRowChars = 32;
inline constexpr const char* kUnbound = "(unbound)";
inline constexpr int kGamepadSource = 2;
inline constexpr int kKeyboardSource = 1;

bool is(const LauncherModel* m, const char* id);  // the active profile's id equals id
const char* profile_id(const LauncherModel* m);    // "" without a profile

// config.ini as remembered ("config.ini" when none); the bindings path as remembered (null when
// none, so each store takes its own default).
const char* config_path();
const char* bindings_path();
// input.ini beside the bindings path (the PS1 pad file) and the N64 pad file.
const char* psx_pad_file();
const char* n64_pad_file();

void set_row(char* row, const char* text);  // cut to 31 characters
void set_code_row(char* row, int code);
const char* guid_of(const LauncherModel* m, int index);  // "" without one
bool uses_gamepad(const LauncherModel* m, int index);
// "Controller <guid>", "Controller …<last 8>" or "Controller".
std::string fallback_pad_name(const char* guid);
bool placeholder_name(const char* name);  // empty or "Gamepad"

// Hotkeys: rows from kHotkeyDef, then config.ini [KeyMap].
void load_hotkey_rows(LauncherModel* m);

// SNES gamepad map in config.ini [GamepadMap].
void snes_refresh_pad_rows(LauncherModel* m, int index);
void snes_set_pad_button(LauncherModel* m, int index, int button, int kind, int code, int direction);
void snes_reset_pad(int index);

}  // namespace launcher_binds
