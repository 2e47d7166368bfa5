/*
 * Holds the N64 bindings in one static table that every get, set and reset works on. Loading fills
 * the table with the defaults and then lays the file's lines over them, one parsed line at a time.
 * The first use loads it and later uses take it from memory, while init reads the file again each
 * time. A change goes into the table first, and the file is then written from the table. Labels
 * need no table: they are made from the type and code passed in.
 */
#include "launcher/stores/n64_binds.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "launcher/stores/binds_file.h"
#include "launcher/platform/launcher_sdl_names.h"
#include "launcher/core/launcher_text.h"

namespace {

constexpr const char* kDefaultPath = "input.cfg";
// Sets both the chunk size for reading and the line buffer for writing, so the two limits stay
// equal.
constexpr std::size_t kLineChars = 255;
constexpr int kKeyboard = 0;
constexpr int kPad = 1;

// The type decides what the code means: a scancode, a button number or an axis number. An axis
// direction is part of the type, not a sign on the code.
struct Binding {
  int32_t type;
  int32_t code;
};

constexpr Binding kNone = {VUI_N64_NONE, -1};
constexpr Binding key(int32_t scancode) { return {VUI_N64_KEY, scancode}; }
constexpr Binding button(int32_t number) { return {VUI_N64_BUTTON, number}; }
constexpr Binding axis_pos(int32_t number) { return {VUI_N64_AXIS_POS, number}; }
constexpr Binding axis_neg(int32_t number) { return {VUI_N64_AXIS_NEG, number}; }

// The index is the input number callers pass and the row in kN64Defaults, so the three orders must
// agree. The strings are also the keys in the file; changing one makes existing lines for that
// input unreadable.
const char* const kN64InputKey[VUI_N64_INPUTS] = {
    "A",  "B",  "Z",    "START",  "DPAD_UP", "DPAD_DOWN", "DPAD_LEFT", "DPAD_RIGHT", "L",
    "R", "C_UP", "C_DOWN", "C_LEFT", "C_RIGHT", "STICK_UP", "STICK_DOWN", "STICK_LEFT", "STICK_RIGHT",
};

// Keyboard: SDL scancodes. Pad: SDL game-controller buttons and axes.
constexpr Binding kN64Defaults[VUI_N64_DEVICES][VUI_N64_INPUTS][VUI_N64_SLOTS] = {
    {
        {key(27), kNone},     // A: X
        {key(29), kNone},     // B: Z
        {key(225), key(44)},  // Z: Left Shift, Space
        {key(40), key(88)},   // START: Return, keypad Enter
        {key(82), kNone},     // DPAD_UP: up arrow
        {key(81), kNone},     // DPAD_DOWN: down arrow
        {key(80), kNone},     // DPAD_LEFT: left arrow
        {key(79), kNone},     // DPAD_RIGHT: right arrow
        {key(20), kNone},     // L: Q
        {key(8), kNone},      // R: E
        {key(12), kNone},     // C_UP: I
        {key(14), kNone},     // C_DOWN: K
        {key(13), kNone},     // C_LEFT: J
        {key(15), kNone},     // C_RIGHT: L
        {key(26), kNone},     // STICK_UP: W
        {key(22), kNone},     // STICK_DOWN: S
        {key(4), kNone},      // STICK_LEFT: A
        {key(7), kNone},      // STICK_RIGHT: D
    },
    {
        {button(0), kNone},         // A: A
        {button(1), kNone},         // B: B
        {axis_pos(4), axis_pos(5)}, // Z: left trigger, right trigger
        {button(6), kNone},         // START: Start
        {button(11), kNone},        // DPAD_UP: d-pad up
        {button(12), kNone},        // DPAD_DOWN
        {button(13), kNone},        // DPAD_LEFT
        {button(14), kNone},        // DPAD_RIGHT
        {button(9), kNone},         // L: left shoulder
        {button(10), kNone},        // R: right shoulder
        {axis_neg(3), kNone},       // C_UP: right stick up
        {axis_pos(3), kNone},       // C_DOWN: right stick down
        {axis_neg(2), kNone},       // C_LEFT: right stick left
        {axis_pos(2), kNone},       // C_RIGHT: right stick right
        {axis_neg(1), kNone},       // STICK_UP: left stick up
        {axis_pos(1), kNone},       // STICK_DOWN
        {axis_neg(0), kNone},       // STICK_LEFT
        {axis_pos(0), kNone},       // STICK_RIGHT
    },
};

// Field prefixes by type; the reader tells them apart by length first, as the format allows.
const char* const kFieldPrefix[] = {"", "key", "button", "axis+", "axis-", "joybtn", "joyaxis+", "joyaxis-"};
// Eight entries for types 0 to 7, with the type as index. A new type needs its prefix at the
// matching place, or it is neither read nor written.
constexpr int kFieldTypes = sizeof kFieldPrefix / sizeof kFieldPrefix[0];

const char* const kHeader =
    "# N64Vantro input bindings, written by the launcher's\n"
    "# per-controller rebinding menu. Format: <dev>.<input>.<idx>=<field>\n"
    "#   dev:   kb (keyboard) | pad (controller, shared by all gamepads)\n"
    "#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none\n";

// Indexed by SDL controller button number, like the pad defaults.
const char* const kButtonLabel[] = {"A",  "B",  "X",        "Y",          "Back",       "Guide",      "Start", "L3",
                                    "R3", "LB", "RB", "D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right"};
// Indexed by SDL axis: 0 and 1 are the left stick's X and Y, 2 and 3 the right stick's, 4 and 5
// the triggers. Positive Y points down, so axis 1 reads "L-Stick Down" here and "L-Stick Up" in
// the table below.
const char* const kAxisPosLabel[] = {"L-Stick Right", "L-Stick Down", "R-Stick Right", "R-Stick Down", "LT", "RT"};
const char* const kAxisNegLabel[] = {"L-Stick Left", "L-Stick Up", "R-Stick Left", "R-Stick Up", "LT", "RT"};

// All zero until load_file runs, so it means nothing while s_init is false.
Binding s_binds[VUI_N64_DEVICES][VUI_N64_INPUTS][VUI_N64_SLOTS];
bool s_init = false;

const char* path_or_default(const char* path) { return path != nullptr && path[0] != '\0' ? path : kDefaultPath; }

// Guards the table index for get and set; nothing further down checks it again.
bool in_range(int device, int input, int slot) {
  return device >= 0 && device < VUI_N64_DEVICES && input >= 0 && input < VUI_N64_INPUTS && slot >= 0 &&
         slot < VUI_N64_SLOTS;
}

// A decimal number filling the whole text but for white space around it.
bool whole_number(std::string_view text, int32_t* value) {
  text = binds_file::trim(text);
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  // Refuses an empty text, a lone sign and trailing characters: "-" and "12a" fail, " 7 " passes.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
  *value = binds_file::parse_int(text);
  return true;
}

// Leaves out untouched when it returns false. "axis+:4" splits at the colon into the prefix
// "axis+" and the number 4, giving type 3 with code 4.
bool parse_field(std::string_view field, Binding* out) {
  // Compared exactly, with no trimming and no change of case.
  if (field == "none") {
    *out = kNone;
    return true;
  }
  const std::size_t colon = field.find(':');
  int32_t number = 0;
  if (colon == std::string_view::npos || !whole_number(field.substr(colon + 1), &number)) return false;
  const std::string_view prefix = field.substr(0, colon);
  // Starts at 1 because type 0 has an empty prefix, which would otherwise accept a field such as
  // ":5".
  for (int type = VUI_N64_KEY; type < kFieldTypes; ++type) {
    if (prefix == kFieldPrefix[type]) {
      *out = {type, number};
      return true;
    }
  }
  return false;
}

// Takes lines such as "pad.Z.1=axis+:5", which sets device 1, input 2, slot 1 to the right
// trigger. A line that fails any check is dropped whole, leaving the table as it was.
void parse_line(std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view left = line.substr(0, eq);
  const std::size_t first_dot = left.find('.');
  const std::size_t last_dot = left.rfind('.');
  // Two dots are needed. With one dot both searches find the same place, and with none both return
  // npos.
  if (first_dot == std::string_view::npos || first_dot == last_dot) return;
  const std::string_view device_word = left.substr(0, first_dot);
  const std::string_view input_key = left.substr(first_dot + 1, last_dot - first_dot - 1);
  const int device = device_word == "kb" ? kKeyboard : (device_word == "pad" ? kPad : -1);
  int input = -1;
  for (int i = 0; i < VUI_N64_INPUTS; ++i) input = input_key == kN64InputKey[i] ? i : input;
  int32_t slot = -1;
  // The slot is checked here because it comes from the file and indexes the table directly.
  if (device < 0 || input < 0 || !whole_number(left.substr(last_dot + 1), &slot) || slot < 0 || slot >= VUI_N64_SLOTS) {
    return;
  }
  Binding binding{};
  if (!parse_field(line.substr(eq + 1), &binding)) return;
  // A file with only "kb.Z.0=key:27" leaves Z with that single key; without the clearing below,
  // the default Space would remain in slot 1. For the same reason a slot 1 line has to come after
  // its slot 0 line.
  s_binds[device][input][slot] = binding;
  // The writer puts slot 0 first; a slot-0 line starts the input afresh.
  if (slot == 0) s_binds[device][input][1] = kNone;
}

void load_file(const char* path) {
  for (int d = 0; d < VUI_N64_DEVICES; ++d) {
    for (int i = 0; i < VUI_N64_INPUTS; ++i) {
      // Defaults go in first, so an input the file does not mention keeps its default bindings.
      for (int s = 0; s < VUI_N64_SLOTS; ++s) s_binds[d][i][s] = kN64Defaults[d][i][s];
    }
  }
  std::string text;
  if (binds_file::read_whole(path, &text) == binds_file::ReadStatus::kOk) {
    // Line endings come off before parsing; a '\r' left behind would make "none" fail its exact
    // comparison.
    for (std::string& chunk : binds_file::chunks(text, kLineChars)) {
      while (!chunk.empty() && (chunk.back() == '\r' || chunk.back() == '\n')) chunk.pop_back();
      if (chunk.empty() || chunk.front() == '#') continue;
      parse_line(chunk);
    }
  }
  // Set even when the file could not be read, so the defaults then count as loaded and later calls
  // do not try again.
  s_init = true;
}

void ensure_loaded(const char* path) {
  // The path matters only for the first load. A later call with another path still sees the table
  // already in memory.
  if (!s_init) load_file(path);
}

void save_file(const char* path) {
  std::string out = kHeader;
  char line[kLineChars + 1];
  for (int d = 0; d < VUI_N64_DEVICES; ++d) {
    for (int i = 0; i < VUI_N64_INPUTS; ++i) {
      // Slots go out in ascending order because parse_line clears slot 1 when it meets slot 0.
      for (int s = 0; s < VUI_N64_SLOTS; ++s) {
        const Binding b = s_binds[d][i][s];
        if (b.type == VUI_N64_NONE) continue;
        char field[32] = "none";
        // The range check keeps the index inside kFieldPrefix, as set accepts any type. A type
        // outside 1 to 7 is written as "none".
        if (b.type > VUI_N64_NONE && b.type < kFieldTypes) std::snprintf(field, sizeof field, "%s:%d", kFieldPrefix[b.type], b.code);
        // The longest line fits easily: "pad.STICK_RIGHT.1=joyaxis+:-2147483648" and its newline
        // take 39 characters.
        std::snprintf(line, sizeof line, "%s.%s.%d=%s\n", d == kKeyboard ? "kb" : "pad", kN64InputKey[i], s, field);
        out += line;
      }
    }
  }
  binds_file::write_whole(path, out);
}

template <std::size_t N>
const char* table_or(const char* const (&table)[N], int32_t index, const char* fallback) {
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one.
  return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : fallback;
}

}  // namespace

extern "C" {

void vui_n64_binds_init(const char* path) { load_file(path_or_default(path)); }

void vui_n64_binds_get(const char* path, int device, int input, int slot, int32_t* type, int32_t* code) {
  // Indices out of range report type 0 and code -1 without loading anything. Either output pointer
  // may be null.
  Binding b = kNone;
  if (in_range(device, input, slot)) {
    ensure_loaded(path_or_default(path));
    b = s_binds[device][input][slot];
  }
  if (type != nullptr) *type = b.type;
  if (code != nullptr) *code = b.code;
}

void vui_n64_binds_set(const char* path, int device, int input, int slot, int32_t type, int32_t code) {
  if (!in_range(device, input, slot)) return;
  // Loading has to come before the change: save_file writes the whole table, so an unloaded one
  // would lose the other bindings.
  ensure_loaded(path_or_default(path));
  s_binds[device][input][slot] = {type, code};
  save_file(path_or_default(path));
}

void vui_n64_binds_reset_device(const char* path, int device) {
  if (device < 0 || device >= VUI_N64_DEVICES) return;
  // The other device's bindings are loaded too, because they are written back with the reset ones.
  ensure_loaded(path_or_default(path));
  for (int i = 0; i < VUI_N64_INPUTS; ++i) {
    for (int s = 0; s < VUI_N64_SLOTS; ++s) s_binds[device][i][s] = kN64Defaults[device][i][s];
  }
  save_file(path_or_default(path));
}

void vui_n64_binds_label(int32_t type, int32_t code, char* dst, int size) {
  // The size is the full size of dst in bytes; a null or zero-sized buffer is left alone.
  if (dst == nullptr || size <= 0) return;
  const auto n = static_cast<std::size_t>(size);
  switch (type) {
    case VUI_N64_KEY: {
      const char* name = vantro_sdl_scancode_name(code);
      if (name[0] != '\0') {
        launcher_text::copy(dst, n, name);
      } else {
        // A scancode without a name is shown by number, so code 500 would read "Key 500" if
        // unnamed.
        launcher_text::format(dst, n, "Key %d", code);
      }
      return;
    }
    case VUI_N64_BUTTON: launcher_text::copy(dst, n, table_or(kButtonLabel, code, "Button")); return;
    case VUI_N64_AXIS_POS: launcher_text::copy(dst, n, table_or(kAxisPosLabel, code, "Axis+")); return;
    case VUI_N64_AXIS_NEG: launcher_text::copy(dst, n, table_or(kAxisNegLabel, code, "Axis-")); return;
    // Joystick buttons and axes have no common layout to name them by, so the raw number is shown,
    // as in "Axis 2+".
    case VUI_N64_JOY_BUTTON: launcher_text::format(dst, n, "Btn %d", code); return;
    case VUI_N64_JOY_AXIS_POS: launcher_text::format(dst, n, "Axis %d+", code); return;
    case VUI_N64_JOY_AXIS_NEG: launcher_text::format(dst, n, "Axis %d-", code); return;
    default: launcher_text::copy(dst, n, "\xe2\x80\x94"); return;  // an em dash
  }
}

void vui_n64_binds_forget_for_tests(void) {
  // The table keeps its old contents, which load_file overwrites in full on the next use.
  s_init = false;
}

}  // extern "C"
