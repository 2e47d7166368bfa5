// The SNES profile's gamepad map in config.ini [GamepadMap] and its per-controller profiles in
// [Controller.<guid>] sections. Both readers are bounded: the file is read whole up to the
// binding files' cap, every value is cut to its buffer.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "launcher/stores/binds_file.h"
#include "launcher/stores/launcher_binds.h"
#include "launcher/stores/launcher_binds_internal.h"
#include "launcher/core/launcher_capture.h"
#include "launcher/stores/launcher_ini_write.h"
#include "launcher/core/launcher_text.h"

namespace launcher_binds {
namespace {

// A map has one token for each of twelve SNES inputs, and the index into it is always the map
// position, not the launcher row.
constexpr int kSlots = 12;
constexpr std::size_t kTokenChars = 47;
// Counts characters without a terminator, which is why callers of profile_get pass kMapChars + 1
// as the capacity.
constexpr std::size_t kMapChars = 767;
constexpr std::size_t kSectionChars = 95;
constexpr int kDefaultDeadzone = 10;
constexpr int kMaxDeadzone = 100;
// Must stay the last index of kButtonTokens, since snes_set_pad_button checks a code against it
// before indexing.
constexpr int kLastTokenButton = 14;
constexpr int kLeftTriggerAxis = 4;
constexpr int kRightTriggerAxis = 5;

using Map = std::array<std::string, kSlots>;

// Positions: Up, Down, Left, Right, Select, Start, A, B, X, Y, L, R.
constexpr const char* kSnesGamepadDefaultControls[kSlots] = {"DpadUp", "DpadDown", "DpadLeft", "DpadRight",
                                                             "Back",   "Start",    "B",        "A",
                                                             "Y",      "X",        "Lb",       "Rb"};
// Launcher order (Up, Down, Left, Right, A, B, X, Y, L, R, Start, Select) to map positions.
constexpr int kSnesUiToGamepadConfig[kSlots] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};
// Indexed by SDL game-controller button number, so the order is fixed: 0 gives "A", 9 gives "Lb"
// and 14 gives "DpadRight".
constexpr const char* kButtonTokens[] = {"A",  "B",  "X",  "Y",      "Back",     "Guide",    "Start",    "L3",
                                         "R3", "Lb", "Rb", "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};

bool equal_ci(std::string_view a, std::string_view b) {
  return a.size() == b.size() && binds_file::lower(a) == binds_file::lower(b);
}

std::string_view strip(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Calls visit(key, value) for each key line of the section; visit returns true to stop.
template <typename Visit>
void for_each_key(std::string_view section, Visit&& visit) {
  // Owns the bytes behind the views given to visit, so a visitor that keeps a key or value must
  // copy it. If the read fails, visit is not called and callers keep the result they started with.
  std::string text;
  if (binds_file::read_whole(config_path(), &text) != binds_file::ReadStatus::kOk) return;
  bool inside = false;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    // A NUL byte ends the line early. Stripping also removes the '\r' of a CRLF file.
    line = strip(line.substr(0, line.find('\0')));
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // Section names match without regard to case. For "[GamepadMap]" the bracket is at index 11,
      // so 10 characters are compared; without a closing bracket the rest of the line is the name.
      // A section that appears twice is entered both times.
      inside = equal_ci(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1), section);
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!inside || eq == std::string_view::npos) continue;
    // The key is stripped but the value keeps its leading blanks, so visitors strip it themselves.
    if (visit(strip(line.substr(0, eq)), line.substr(eq + 1))) return;
  }
}

Map read_map(int index) {
  Map map;
  // Starting from the defaults means a missing file, a missing key or a short list still gives a
  // full map. "A, B" changes Up and Down and leaves the other ten at their defaults.
  for (int i = 0; i < kSlots; ++i) map[i] = kSnesGamepadDefaultControls[i];
  const char* wanted = index == 1 ? "ControlsP2" : "Controls";
  for_each_key("GamepadMap", [&](std::string_view key, std::string_view value) {
    if (!equal_ci(key, wanted)) return false;
    // A trailing comment is cut off before the list is split, so it cannot become part of the last
    // token.
    value = value.substr(0, value.find('#'));
    int slot = 0;
    // An empty item between commas is stored as an empty token, which means unbound. Items after
    // the twelfth are ignored.
    while (slot < kSlots) {
      const std::size_t comma = value.find(',');
      map[slot++] = std::string(binds_file::cut(strip(value.substr(0, comma)), kTokenChars));
      if (comma == std::string_view::npos) break;
      value.remove_prefix(comma + 1);
    }
    // The first matching key wins; later duplicates are not read.
    return true;
  });
  return map;
}

void write_map(int index, const Map& map) {
  std::string text;
  // Unbound inputs still take their place between commas, because read_map finds an input by its
  // position alone.
  for (int i = 0; i < kSlots; ++i) text += (i > 0 ? ", " : "") + map[i];
  // Maps from read_map fit: twelve tokens of 47 characters and eleven two-character separators
  // make 586.
  if (text.size() > kMapChars) text.resize(kMapChars);
  launcher_ini_kv_write(config_path(), "GamepadMap", index == 1 ? "ControlsP2" : "Controls", text.c_str());
}

std::string label(std::string_view token) {
  if (token.empty()) return kUnbound;
  // Clearing bit 0x20 turns an ASCII letter into upper case, so "lb" and "Lb" are treated alike.
  const char side = static_cast<char>(token[0] & ~0x20);
  if (token.size() == 2 && (side == 'L' || side == 'R')) {
    // Setting bit 0x20 lowers a letter and leaves the digits 1 to 3 as they are. "Rb" therefore
    // shows as "R1", while "l2" shows as "L2" and "R3" stays "R3".
    const char k = static_cast<char>(token[1] | 0x20);
    if (k == '1' || k == 'b') return std::string(1, side) + "1";
    if (k == '2' || k == '3') return std::string(1, side) + k;
  }
  for (const char* word : {"Back", "Guide", "Start"}) {
    if (equal_ci(token, word)) return word;
  }
  if (equal_ci(token, "DpadUp")) return "D-Pad Up";
  if (equal_ci(token, "DpadDown")) return "D-Pad Down";
  if (equal_ci(token, "DpadLeft")) return "D-Pad Left";
  if (equal_ci(token, "DpadRight")) return "D-Pad Right";
  // A token that is not recognised is shown as written, cut to 31, so a hand-edited map still
  // displays.
  return std::string(binds_file::cut(token, 31));
}

std::string section_of(const char* guid) {
  std::string section = std::string("Controller.") + guid;
  // Reading and writing both build the name here, so a long guid is cut the same way and reaches
  // the same section.
  if (section.size() > kSectionChars) section.resize(kSectionChars);
  return section;
}

// The value of a key of a controller's profile; "" when absent.
std::string profile_get(const char* guid, const char* key, std::size_t capacity) {
  std::string out;
  if (launcher_text::empty(guid)) return out;
  for_each_key(section_of(guid), [&](std::string_view k, std::string_view value) {
    if (!equal_ci(k, key)) return false;
    // The capacity includes a terminator: 64 leaves room for 63. An empty value looks the same to
    // callers as a missing key, and deletion depends on that.
    out = std::string(binds_file::cut(strip(value), capacity - 1));
    return true;
  });
  return out;
}

void profile_put(const char* guid, const char* key, const std::string& value) {
  launcher_ini_kv_write(config_path(), section_of(guid).c_str(), key, binds_file::clean(value).c_str());
}

// Players count from 1 in the public functions, while the model's arrays and the static helpers
// use an index of 0 or 1.
bool snes_player(const LauncherModel* m, int player) { return m != nullptr && is(m, "snes") && player >= 1 && player <= 2; }

bool guid_in_use_by(const LauncherModel* m, int index, const char* guid) {
  return m->settings.pad_source[index] == kGamepadSource && std::string_view(m->settings.pad_guid[index]) == guid;
}

void choose_pad(LauncherModel* m, int index, const LauncherPadInfo* pads, int count) {
  // Only a player set to a gamepad with no guid yet is given one, so an earlier choice is not
  // replaced.
  if (m->settings.pad_source[index] != kGamepadSource || m->settings.pad_guid[index][0] != '\0') return;
  for (int i = 0; i < count; ++i) {
    // Skips pads without a guid, which could have no profile section, and pads the other player
    // holds; 1 - index is that other player.
    if (pads[i].guid[0] == '\0' || guid_in_use_by(m, 1 - index, pads[i].guid)) continue;
    launcher_model_set_source(m, index, kGamepadSource, pads[i].instance_id, pads[i].name, pads[i].guid);
    // Has to follow the source change, because the profile is looked up by the player's guid.
    launcher_binds_apply_snes_pad_profile(m, index + 1);
    return;
  }
}

}  // namespace

void snes_refresh_pad_rows(LauncherModel* m, int index) {
  const Map map = read_map(index);
  // Rows are in launcher order and the map is not. Row 4 (A) reads position 6, whose default is
  // "B", and row 10 (Start) reads position 5.
  for (int b = 0; b < kSlots; ++b) set_row(m->pad_rows[index][b], label(map[kSnesUiToGamepadConfig[b]]).c_str());
}

// Kind 0 clears the input, 1 binds a controller button and 2 binds a trigger. Any other kind, code
// or row returns before the file or the row changes. The caller must pass a model and an index of
// 0 or 1.
void snes_set_pad_button(LauncherModel* m, int index, int button, int kind, int code, int direction) {
  if (button < 0 || button >= kSlots) return;
  const char* token = "";
  if (kind == 1) {
    if (code < 0 || code > kLastTokenButton) return;
    token = kButtonTokens[code];
  } else if (kind == 2) {
    // Triggers are the only axes with a token here, and only a press in the positive direction
    // counts. Code 4 with direction 1 gives "L2".
    if (direction < 0 || (code != kLeftTriggerAxis && code != kRightTriggerAxis)) return;
    token = code == kLeftTriggerAxis ? "L2" : "R2";
  } else if (kind != 0) {
    return;
  }
  // The map is one line in the file, so it is read again and written back whole to keep the other
  // eleven inputs.
  Map map = read_map(index);
  map[kSnesUiToGamepadConfig[button]] = token;
  write_map(index, map);
  set_row(m->pad_rows[index][button], kind == 0 ? kUnbound : label(token).c_str());
}

// Writes the live map only. The displayed rows and the controller's saved profile stay as they
// were.
void snes_reset_pad(int index) {
  Map map;
  for (int i = 0; i < kSlots; ++i) map[i] = kSnesGamepadDefaultControls[i];
  write_map(index, map);
}

}  // namespace launcher_binds

using namespace launcher_binds;

extern "C" {

int launcher_binds_snes_profile_exists(LauncherModel* m, int player) {
  if (!snes_player(m, player)) return 0;
  const char* guid = guid_of(m, player - 1);
  // Either a map or a name is enough; a deadzone alone does not count as a profile.
  return (!profile_get(guid, "Controls", kMapChars + 1).empty() || !profile_get(guid, "Name", 64).empty()) ? 1 : 0;
}

void launcher_binds_save_snes_gamepad(LauncherModel* m, int player) {
  if (!snes_player(m, player) || guid_of(m, player - 1)[0] == '\0') return;
  const int p = player - 1;
  // Saves the map as config.ini holds it now, with defaults filled in, not the text of the rows.
  const Map map = read_map(p);
  std::string text;
  for (int i = 0; i < 12; ++i) text += (i > 0 ? ", " : "") + map[i];
  profile_put(guid_of(m, p), "Controls", text.substr(0, kMapChars));
  profile_put(guid_of(m, p), "Deadzone", std::to_string(std::clamp(m->settings.pad_deadzone[p], 0, kMaxDeadzone)));
  // An empty name in the model is skipped so that it does not erase one saved earlier.
  if (m->pad_name[p][0] != '\0') profile_put(guid_of(m, p), "Name", m->pad_name[p]);
}

void launcher_binds_rename_snes_gamepad(LauncherModel* m, int player, const char* name) {
  if (!snes_player(m, player) || guid_of(m, player - 1)[0] == '\0' || launcher_text::empty(name)) return;
  profile_put(guid_of(m, player - 1), "Name", name);
  profile_put(guid_of(m, player - 1), "NameCustom", "1");
  launcher_text::copy(m->pad_name[player - 1], name);
}

void launcher_binds_delete_snes_gamepad(LauncherModel* m, int player) {
  if (!snes_player(m, player) || guid_of(m, player - 1)[0] == '\0') return;
  const char* guid = guid_of(m, player - 1);
  // Keys are blanked instead of removed. profile_get returns "" for them, so the profile then
  // counts as absent and applying it falls back to the default deadzone.
  profile_put(guid, "Controls", "");
  profile_put(guid, "Name", "");
  profile_put(guid, "NameCustom", "0");
  profile_put(guid, "Deadzone", "");
}

void launcher_binds_apply_snes_pad_profile(LauncherModel* m, int player) {
  if (!snes_player(m, player) || guid_of(m, player - 1)[0] == '\0') return;
  const int p = player - 1;
  const std::string controls = profile_get(guid_of(m, p), "Controls", kMapChars + 1);
  // Without a saved map the player's live map stays in force.
  if (!controls.empty()) {
    launcher_ini_kv_write(config_path(), "GamepadMap", p == 1 ? "ControlsP2" : "Controls",
                          binds_file::clean(controls).c_str());
  }
  const std::string deadzone = profile_get(guid_of(m, p), "Deadzone", 16);
  // No saved deadzone means 10, even if the model held another value; a saved 150 becomes 100.
  m->settings.pad_deadzone[p] =
      deadzone.empty() ? kDefaultDeadzone : std::clamp(binds_file::parse_int(deadzone), 0, kMaxDeadzone);
  const std::string name = profile_get(guid_of(m, p), "Name", 64);
  if (!name.empty()) launcher_text::copy(m->pad_name[p], name.c_str());
  reload_player_display(m, player);
}

void launcher_binds_hydrate_snes_pad_names(LauncherModel* m, const LauncherPadInfo* pads, int count) {
  if (m == nullptr || !is(m, "snes")) return;
  if (pads == nullptr) count = 0;
  if (count > 0) {
    // Player 1 picks first, and player 2 is then checked against that choice.
    choose_pad(m, 0, pads, count);
    choose_pad(m, 1, pads, count);
  }
  for (int p = 0; p < 2; ++p) {
    if (!uses_gamepad(m, p)) continue;
    const std::string name = profile_get(guid_of(m, p), "Name", 64);
    // A saved name takes precedence over the name the connected pad reports.
    if (!name.empty()) {
      launcher_text::copy(m->pad_name[p], name.c_str());
      continue;
    }
    for (int i = 0; i < count; ++i) {
      if (std::string_view(pads[i].guid) != guid_of(m, p)) continue;
      launcher_text::copy(m->pad_name[p], pads[i].name);
      m->pad_instance[p] = pads[i].instance_id;
      break;
    }
  }
}

}  // extern "C"
