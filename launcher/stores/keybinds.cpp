/*
 * Keeps two rows of sixteen scancodes in memory and stores them as key names in an ini file.
 * vantroui_keybinds_init works out the file's path and overlays its entries on the rows, or writes
 * a new file when none exists. Setters change only memory until vantroui_keybinds_save, which
 * renders the complete file anew from the rows. vantroui_keybinds_read_player turns one row and a
 * keyboard state into a button mask and touches no file.
 */
#include "launcher/stores/keybinds.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "launcher/stores/binds_file.h"
#include "launcher/platform/launcher_sdl_names.h"
#include "launcher/core/launcher_text.h"

namespace {

constexpr const char* kFileName = "keybinds.ini";
constexpr std::size_t kPathField = 512;
// The terminator needs one more character, so 510 leaves one to spare in the 512-byte field.
// keybinds.ini takes 12 of them, so the folder with its separator may have up to 498.
constexpr std::size_t kMaxPathChars = 510;
constexpr std::size_t kLineChars = 255;

const char* const kButtonNames[VANTROUI_KEYBINDS_BUTTONS] = {
    "a", "b", "x", "y", "l", "r", "start", "select", "up", "down", "left", "right", "l2", "r2", "l3", "r3",
};

// The same defaults for both players.
//   slot    a   b   x   y   l   r   start  select  up  down left right l2  r2  l3  r3
//   key     X   Z   S   A   C   V   Return RShift  Up  Down Left Right Q   E   -   -
#define VANTROUI_KEYBINDS_DEFAULTS {27, 29, 22, 4,  6,  25, 40,    229,    82, 81,  80,  79,   20, 8,  0,  0}
// The macro initialises the rows of s_binds, which another array could not do; this copy is the
// memcpy source for later resets.
constexpr int32_t kDefaultBinds[VANTROUI_KEYBINDS_BUTTONS] = VANTROUI_KEYBINDS_DEFAULTS;

// Slot of each bit of the packed mask, SNES order: r l x a right left down up start select y b.
constexpr int kMaskSlots[] = {5, 4, 2, 0, 11, 10, 9, 8, 6, 7, 3, 1};

const char* const kHeader =
    "# Controller Keybinds\n"
    "# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
    "#\n"
    "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
    "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n"
    "#\n"
    "# Both players default to the same keys. Only a player whose Input\n"
    "# source is Keyboard reads them, so this is not a conflict unless you\n"
    "# put BOTH players on the keyboard -- rebind one if you do.\n"
    "\n";

VantroUiKeybindRow s_binds[VANTROUI_KEYBINDS_PLAYERS] = {VANTROUI_KEYBINDS_DEFAULTS, VANTROUI_KEYBINDS_DEFAULTS};
char s_ini_path[kPathField] = "";

int row_of(int player) { return player == 2 ? 1 : 0; }
bool valid_index(int index) { return index >= 0 && index < VANTROUI_KEYBINDS_BUTTONS; }

int slot_of(std::string_view key) {
  for (int i = 0; i < VANTROUI_KEYBINDS_BUTTONS; ++i) {
    if (key == kButtonNames[i]) return i;
  }
  return -1;
}

// Entries the text does not set keep what the rows hold; the rows are not put back to the defaults
// first, not even by a second init.
void parse(std::string_view text) {
  int row = -1;  // reading is off before the first [player1] or [player2]
  for (const std::string& chunk : binds_file::chunks(text, kLineChars)) {
    const std::string_view line = binds_file::trim(chunk);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      // For "[player1]" the closing bracket is at 8 and the length is 7. Without a ']' the length
      // is huge and substr cuts it to the rest, so "[player1" still gives player1.
      const std::string_view name = line.substr(1, line.find(']') - 1);
      row = name == "player1" ? 0 : (name == "player2" ? 1 : -1);
      continue;
    }
    const std::size_t eq = line.find('=');
    if (row < 0 || eq == std::string_view::npos) continue;
    const int slot = slot_of(binds_file::lower(binds_file::trim(line.substr(0, eq))));
    if (slot < 0) continue;
    s_binds[row][slot] = binds_file::scancode_from_name(binds_file::trim(line.substr(eq + 1)));
  }
}

std::string render() {
  std::string out = kHeader;
  char line[kLineChars + 1];
  for (int row = 0; row < VANTROUI_KEYBINDS_PLAYERS; ++row) {
    std::snprintf(line, sizeof line, "[%s]\n", row == 0 ? "player1" : "player2");
    out += line;
    for (int i = 0; i < VANTROUI_KEYBINDS_BUTTONS; ++i) {
      const std::string name = binds_file::scancode_name_or_none(s_binds[row][i]);
      std::snprintf(line, sizeof line, "%-7s = %s\n", kButtonNames[i], name.c_str());
      out += line;
    }
    out += "\n";
  }
  return out;
}

bool write_file() {
  if (!binds_file::write_whole(s_ini_path, render())) return false;
  std::printf("[Keybinds] Wrote %s\n", s_ini_path);
  return true;
}

void set_path_beside(const char* path) {
  // The bare name, relative to the working directory, stands when there is no path, no separator
  // in it, or the result is too long.
  launcher_text::copy(s_ini_path, sizeof s_ini_path, kFileName);
  if (path == nullptr) return;
  const std::string_view reference(path);
  const std::size_t sep = reference.find_last_of("/\\");
  if (sep == std::string_view::npos) return;
  // Keeps the separator: "games/rom.gba" gives "games/keybinds.ini".
  const std::string full = std::string(reference.substr(0, sep + 1)) + kFileName;
  if (full.size() > kMaxPathChars) return;
  launcher_text::copy(s_ini_path, sizeof s_ini_path, full.c_str());
}

}  // namespace

extern "C" {

void vantroui_keybinds_init(const char* path) {
  set_path_beside(path);
  std::string text;
  switch (binds_file::read_whole(s_ini_path, &text)) {
    case binds_file::ReadStatus::kOk:
      parse(text);
      std::printf("[Keybinds] Loaded %s\n", s_ini_path);
      break;
    case binds_file::ReadStatus::kAbsent:
      // Gives the player a file to edit, with whatever the rows hold now; at start those are the
      // defaults.
      write_file();
      break;
    case binds_file::ReadStatus::kUnreadable:
      // Something is there that we could not read: the player's file is never replaced by the
      // defaults, and the rows stay as they are.
      break;
  }
}

// The live rows, not a copy: writing through the pointer changes the bindings at once, but the
// file only at the next save.
VantroUiKeybindRow* vantroui_keybinds_get(void) { return s_binds; }

int vantroui_keybinds_button_count(void) { return VANTROUI_KEYBINDS_BUTTONS; }

const char* vantroui_keybinds_button_name(int index) { return valid_index(index) ? kButtonNames[index] : "?"; }

int32_t vantroui_keybinds_get_button(int player, int index) {
  return valid_index(index) ? s_binds[row_of(player)][index] : 0;
}

void vantroui_keybinds_set_button(int player, int index, int32_t code) {
  if (valid_index(index)) s_binds[row_of(player)][index] = code;
}

void vantroui_keybinds_reset_player(int player) {
  std::memcpy(s_binds[row_of(player)], kDefaultBinds, sizeof kDefaultBinds);
}

void vantroui_keybinds_save(void) {
  // Without an earlier init there is no path yet, so the file goes to the working directory.
  if (s_ini_path[0] == '\0') launcher_text::copy(s_ini_path, sizeof s_ini_path, kFileName);
  write_file();
}

uint32_t vantroui_keybinds_read_player(const uint8_t* keyboard_state, int player) {
  if (keyboard_state == nullptr) return 0;
  const VantroUiKeybindRow& row = s_binds[row_of(player)];
  uint32_t mask = 0;
  for (unsigned bit = 0; bit < sizeof kMaskSlots / sizeof kMaskSlots[0]; ++bit) {
    // With the defaults and X (27) held, bit 3 reads slot 0, finds 27 and sets 8 in the mask.
    const int32_t code = row[kMaskSlots[bit]];
    // The state has one byte per scancode; mouse codes (513-517) and anything else outside the
    // scancodes are never held here.
    if (code > 0 && code < VANTRO_SDL_SCANCODE_COUNT && keyboard_state[code] != 0) mask |= 1u << bit;
  }
  return mask;
}

void vantroui_keybinds_forget_for_tests(void) {
  for (VantroUiKeybindRow& row : s_binds) std::memcpy(row, kDefaultBinds, sizeof kDefaultBinds);
  s_ini_path[0] = '\0';
}

}  // extern "C"
