/*
 * Keeps the NES keyboard, Zapper and camera bindings in static arrays and mirrors them to an INI
 * file. A load sets the defaults, lays the file's values over them, and then either seeds an
 * absent file or adds the camera keys a readable one lacks. Getters load on first use and answer
 * from memory; setters change memory and then write the affected keys alone. The loaded flag does
 * not record a path, so callers need to pass the same path until the next init.
 */
#include "launcher/stores/nes_binds.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "launcher/stores/binds_file.h"
#include "launcher/stores/launcher_ini_write.h"

namespace {

constexpr std::size_t kLineChars = 255;
constexpr std::size_t kFlagChars = 15;

const char* const kNesKbKeyName[VUI_NES_BUTTONS] = {"up", "down", "left", "right", "a", "b", "start", "select"};
// The seed lists a player's buttons in the runner's order.
constexpr int kRunnerOrder[VUI_NES_BUTTONS] = {4, 5, 7, 6, 0, 1, 2, 3};  // a b select start up down left right

//                                                          up  down left right a   b   start select
constexpr int32_t kNesDefaultsP1[VUI_NES_BUTTONS] = {82, 81, 80, 79, 29, 27, 40, 49};   // arrows Z X Return Backslash
// Players 3 and 4 have no table: set_player_defaults gives them code 0, which is also what the
// getters return for an index out of range.
constexpr int32_t kNesDefaultsP2[VUI_NES_BUTTONS] = {26, 22, 4, 7, 14, 15, 49, 229};   // W S A D K L Backslash RShift

const char* const kNesCameraKeyName[VUI_NES_CAMERA_ACTIONS] = {
    "look_up", "look_down", "look_left", "look_right", "roll_left", "roll_right",
    "zoom_in", "zoom_out",  "sprite_smaller", "sprite_larger", "reset", "toggle",
};
// The numeric keypad: 8 2 4 6 7 9 + - 1 3 5 0.
constexpr int32_t kNesCameraDefaults[VUI_NES_CAMERA_ACTIONS] = {96, 90, 92, 94, 95, 97, 87, 86, 89, 91, 93, 98};

const char* const kSeedTop =
    "# NES Controller Keybinds\n"
    "# Edit key names to customize. Use SDL key names.\n"
    "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right\n"
    "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift\n"
    "\n";

const char* const kSeedGamepadNotes =
    "# Gamepad bindings (SDL game-controller button names).\n"
    "# A value may list several buttons separated by commas, e.g. a = a,b\n"
    "# Valid names: a b x y back start guide leftshoulder rightshoulder\n"
    "# leftstick rightstick dpup dpdown dpleft dpright; none unbinds.\n"
    "# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.\n"
    "# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).\n"
    "\n";

// Text for the seed alone. The loader here knows no gamepad section and skips these lines when it
// reads the file back.
const char* const kSeedGamepad =
    "a = a,b\nb = x,y\nselect = back\nstart = start\nup = dpup\ndown = dpdown\nleft = dpleft\nright = dpright\n"
    "deadzone = 16000\nanalog = true\n\n";

int32_t s_nes_binds[VUI_NES_PLAYERS][VUI_NES_BUTTONS];
int32_t s_nes_camera_binds[VUI_NES_CAMERA_ACTIONS];
// Marks the camera keys found during the current load, so that load can tell a missing line from
// one that repeats the default.
bool s_nes_camera_seen[VUI_NES_CAMERA_ACTIONS];
int s_nes_zapper_mouse = 1;
int s_nes_zapper_crosshair = 1;
// One flag covers all the arrays above. While it is false their contents do not count, because the
// next load resets them.
bool s_nes_binds_init = false;

enum class Section : std::uint8_t { kNone, kPlayer, kZapper, kCamera };

// Players count from 0 in code and from 1 in the file: player 0 is "player1".
std::string player_section(int player) { return "player" + std::to_string(player + 1); }

void set_player_defaults(int player) {
  for (int b = 0; b < VUI_NES_BUTTONS; ++b) {
    s_nes_binds[player][b] = player == 0 ? kNesDefaultsP1[b] : (player == 1 ? kNesDefaultsP2[b] : 0);
  }
}

template <std::size_t N>
int index_of(const char* const (&names)[N], std::string_view key) {
  // The position in the name table doubles as the index into the bind arrays, so the order of the
  // names must match the VUI_NES index order. An unknown key gives -1.
  for (std::size_t i = 0; i < N; ++i) {
    if (key == names[i]) return static_cast<int>(i);
  }
  return -1;
}

bool flag_on(std::string_view value) {
  // Case does not matter: "Yes" is on. Any word outside the three below, "on" included, counts as
  // off.
  const std::string v = binds_file::lower(binds_file::cut(value, kFlagChars));
  return v == "true" || v == "1" || v == "yes";
}

void nes_kb_load_ini(std::string_view text) {
  // Lines before the first header belong to no section and are ignored.
  Section section = Section::kNone;
  int player = 0;
  for (const std::string& chunk : binds_file::chunks(text, kLineChars)) {
    const std::string_view line = binds_file::trim(chunk);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::string_view inner = line.substr(1);
      // Without a closing bracket, find gives npos and the rest of the line is the name. Section
      // names are compared as written, whereas keys are lower-cased.
      const std::string_view name = inner.substr(0, inner.find(']'));
      // Cleared first, so that the lines of an unknown section such as [gamepad1] do not fall into
      // the section before it.
      section = Section::kNone;
      for (int p = 0; p < VUI_NES_PLAYERS; ++p) {
        if (name == player_section(p)) section = Section::kPlayer, player = p;
      }
      if (name == "zapper") section = Section::kZapper;
      if (name == "camera") section = Section::kCamera;
      continue;
    }
    // The split is at the first '=', so the value may hold one itself: "a = =" gives key "a" and
    // value "=".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key = binds_file::lower(binds_file::trim_right(line.substr(0, eq)));
    const std::string_view value = binds_file::trim(line.substr(eq + 1));
    if (section == Section::kPlayer) {
      // Unknown keys are skipped, and when a key appears twice the later line wins.
      if (const int b = index_of(kNesKbKeyName, key); b >= 0) s_nes_binds[player][b] = binds_file::scancode_from_name(value);
    } else if (section == Section::kCamera) {
      if (const int a = index_of(kNesCameraKeyName, key); a >= 0) {
        s_nes_camera_binds[a] = binds_file::scancode_from_name(value);
        s_nes_camera_seen[a] = true;
      }
    } else if (section == Section::kZapper) {
      if (key == "mouse") s_nes_zapper_mouse = flag_on(value) ? 1 : 0;
      if (key == "crosshair") s_nes_zapper_crosshair = flag_on(value) ? 1 : 0;
    }
  }
}

std::string key_line(const char* key, int32_t code) { return std::string(key) + " = " + binds_file::scancode_name_or_none(code) + "\n"; }

// Writes out the values in memory, so the defaults must be in place before the call. Only players
// 1 and 2 get a section, although four players can be bound.
std::string seed_text() {
  std::string out = kSeedTop;
  for (int p = 0; p < 2; ++p) {
    out.append("[").append(player_section(p)).append("]\n");
    for (int b : kRunnerOrder) out += key_line(kNesKbKeyName[b], s_nes_binds[p][b]);
    out += "\n";
  }
  out += "[zapper]\n";
  out += "# Mouse as the Zapper light gun (default on for Zapper games):\n";
  out += "# left click = trigger, mouse position = aim.  Set false to disable.\n";
  out += std::string("mouse = ") + (s_nes_zapper_mouse != 0 ? "true" : "false") + "\n";
  out += "# Show a crosshair at the aim point (and hide the OS cursor).\n";
  out += std::string("crosshair = ") + (s_nes_zapper_crosshair != 0 ? "true" : "false") + "\n\n";
  out += "[camera]\n";
  out += "# Optional Voxel/3D camera keys. Gamepad look defaults to the right stick.\n";
  for (int a = 0; a < VUI_NES_CAMERA_ACTIONS; ++a) out += key_line(kNesCameraKeyName[a], s_nes_camera_binds[a]);
  out += "\n";
  out += kSeedGamepadNotes;
  for (int g = 1; g <= 2; ++g) out.append("[gamepad").append(std::to_string(g)).append("]\n").append(kSeedGamepad);
  return out;
}

void write_key(const char* path, const std::string& section, const char* key, int32_t code) {
  launcher_ini_kv_write(path, section.c_str(), key, binds_file::scancode_name_or_none(code).c_str());
}

void load(const char* path) {
  // Everything goes back to its default before the file is read, because the parser touches only
  // the keys it finds; otherwise values from an earlier load would survive a reload.
  for (int p = 0; p < VUI_NES_PLAYERS; ++p) set_player_defaults(p);
  std::memcpy(s_nes_camera_binds, kNesCameraDefaults, sizeof kNesCameraDefaults);
  std::memset(s_nes_camera_seen, 0, sizeof s_nes_camera_seen);
  s_nes_zapper_mouse = 1;
  s_nes_zapper_crosshair = 1;
  std::string text;
  switch (binds_file::read_whole(path, &text)) {
    case binds_file::ReadStatus::kOk:
      nes_kb_load_ini(text);
      // Files from before the camera keys gain the lines they lack.
      for (int a = 0; a < VUI_NES_CAMERA_ACTIONS; ++a) {
        // Only the missing keys are written, each with the default still in memory, so camera
        // lines the player has edited stay as they are.
        if (!s_nes_camera_seen[a]) write_key(path, "camera", kNesCameraKeyName[a], s_nes_camera_binds[a]);
      }
      break;
    case binds_file::ReadStatus::kAbsent: binds_file::write_whole(path, seed_text()); break;
    case binds_file::ReadStatus::kUnreadable: break;  // defaults in memory; the file stays
  }
  // Set after all three outcomes. An unreadable file therefore leaves the defaults in use, and is
  // not tried again until init or the forget call.
  s_nes_binds_init = true;
}

void ensure_loaded(const char* path) {
  if (!s_nes_binds_init) load(path);
}

}  // namespace

extern "C" {

// Loads even when data is already in memory, which picks up changes made to the file by others.
void vui_nes_binds_init(const char* path) { load(path); }

int32_t vui_nes_binds_get(const char* path, int player, int button) {
  ensure_loaded(path);
  if (player < 0 || player >= VUI_NES_PLAYERS || button < 0 || button >= VUI_NES_BUTTONS) return 0;
  return s_nes_binds[player][button];
}

void vui_nes_binds_set(const char* path, int player, int button, int32_t code) {
  if (player < 0 || player >= VUI_NES_PLAYERS || button < 0 || button >= VUI_NES_BUTTONS) return;
  // Loading must come before the assignment: a first load afterwards would reset the arrays and
  // lose the new code.
  ensure_loaded(path);
  s_nes_binds[player][button] = code;
  write_key(path, player_section(player), kNesKbKeyName[button], code);
}

void vui_nes_binds_reset(const char* path, int player) {
  if (player < 0 || player >= VUI_NES_PLAYERS) return;
  ensure_loaded(path);
  set_player_defaults(player);
  // Writes all eight keys of this player, changed or not; the other players' lines are left alone.
  for (int b = 0; b < VUI_NES_BUTTONS; ++b) write_key(path, player_section(player), kNesKbKeyName[b], s_nes_binds[player][b]);
}

void vui_nes_zapper_get(const char* path, int* mouse, int* crosshair) {
  ensure_loaded(path);
  if (mouse != nullptr) *mouse = s_nes_zapper_mouse;
  if (crosshair != nullptr) *crosshair = s_nes_zapper_crosshair;
}

void vui_nes_zapper_set(const char* path, int mouse, int crosshair) {
  // Any non-zero argument is stored as 1. If nothing is loaded yet, these two values last in
  // memory only until the first load, which resets them and takes what the file says.
  s_nes_zapper_mouse = mouse != 0 ? 1 : 0;
  s_nes_zapper_crosshair = crosshair != 0 ? 1 : 0;
  launcher_ini_kv_write(path, "zapper", "mouse", s_nes_zapper_mouse != 0 ? "true" : "false");
  launcher_ini_kv_write(path, "zapper", "crosshair", s_nes_zapper_crosshair != 0 ? "true" : "false");
}

int32_t vui_nes_camera_bind_get(const char* path, int action) {
  ensure_loaded(path);
  return action >= 0 && action < VUI_NES_CAMERA_ACTIONS ? s_nes_camera_binds[action] : 0;
}

void vui_nes_camera_bind_set(const char* path, int action, int32_t code) {
  // Runs before the range check, so even a call with a bad action can load the file or create it
  // from the seed.
  ensure_loaded(path);
  if (action < 0 || action >= VUI_NES_CAMERA_ACTIONS) return;
  s_nes_camera_binds[action] = code;
  write_key(path, "camera", kNesCameraKeyName[action], code);
}

void vui_nes_camera_bind_reset(const char* path) {
  ensure_loaded(path);
  // Restores all twelve actions at once; there is no reset for a single camera key.
  std::memcpy(s_nes_camera_binds, kNesCameraDefaults, sizeof kNesCameraDefaults);
  for (int a = 0; a < VUI_NES_CAMERA_ACTIONS; ++a) write_key(path, "camera", kNesCameraKeyName[a], s_nes_camera_binds[a]);
}

void vui_nes_binds_forget_for_tests(void) {
  // Dropping the flag is enough, since load resets every array and option itself.
  s_nes_binds_init = false;
}

}  // extern "C"
