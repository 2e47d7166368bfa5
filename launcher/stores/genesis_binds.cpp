/*
 * Keeps one key and one pad input per button for four players in two static tables and syncs them
 * with the input sections of a settings file. The first use fills both tables with defaults and
 * overlays the sections found in the file; getters then read memory only. A setter changes one
 * entry and passes the player to gen_write_player, which reads the file afresh and merges that
 * player's lines into the section. All of a player's lines are written at once, so the tables must
 * be loaded before a change.
 */
#include "launcher/stores/genesis_binds.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/stores/binds_file.h"
#include "platform/text_lines.h"

namespace {

constexpr std::size_t kLineChars = 511;
constexpr int kKindNone = 0;
constexpr int kKindButton = 1;
constexpr int kKindAxis = 2;

// kind decides how the rest is read: index is a button or an axis number, and sign is -1 or 1 for
// an axis and 0 otherwise.
struct PadBinding {
  int32_t kind;
  int32_t index;
  int32_t sign;
};

// Case-sensitive everywhere, in the file as in memory.
const char* const kGenKeyName[VUI_GENESIS_BUTTONS] = {"Up", "Down", "Left", "Right", "A", "B",
                                                      "C",  "Start", "X",   "Y",     "Z", "Mode"};

//                                                    Up  Down Left Right A   B   C   Start X   Y   Z   Mode
constexpr int32_t kGenDefaultKeyP1[VUI_GENESIS_BUTTONS] = {82, 81, 80, 79, 29, 27, 6,  40, 4,  22, 7,  42};  // arrows Z X C Return A S D Backspace
constexpr int32_t kGenDefaultKeyP2[VUI_GENESIS_BUTTONS] = {12, 14, 13, 15, 17, 16, 54, 229, 24, 18, 19, 56};  // I K J L N M , RShift U O P /
// SDL controller buttons: d-pad, then B A X Start Y, the shoulders and Back.
constexpr int32_t kGenDefaultPad[VUI_GENESIS_BUTTONS] = {11, 12, 13, 14, 1, 0, 2, 6, 3, 9, 10, 4};

int32_t s_key[VUI_GENESIS_PLAYERS][VUI_GENESIS_BUTTONS];
PadBinding s_pad[VUI_GENESIS_PLAYERS][VUI_GENESIS_BUTTONS];
bool s_init = false;

bool valid(int player, int button) {
  return player >= 0 && player < VUI_GENESIS_PLAYERS && button >= 0 && button < VUI_GENESIS_BUTTONS;
}

void set_defaults(int player) {
  for (int b = 0; b < VUI_GENESIS_BUTTONS; ++b) {
    // Rows 2 and 3, the third and fourth player, start with no keys, while all four players share
    // the same pad layout.
    s_key[player][b] = player == 0 ? kGenDefaultKeyP1[b] : (player == 1 ? kGenDefaultKeyP2[b] : 0);
    s_pad[player][b] = {kKindButton, kGenDefaultPad[b], 0};
  }
}

int button_of(std::string_view name) {
  for (int b = 0; b < VUI_GENESIS_BUTTONS; ++b) {
    if (name == kGenKeyName[b]) return b;
  }
  return -1;
}

std::string header_of(int player) { return "[input.p" + std::to_string(player + 1) + "]"; }

std::string_view after_blanks(std::string_view s) {
  while (!s.empty() && binds_file::is_blank(s.front())) s.remove_prefix(1);
  return s;
}

void read_line(int player, std::string_view key, std::string_view value) {
  if (key.starts_with("key.")) {
    if (const int b = button_of(key.substr(4)); b >= 0) s_key[player][b] = binds_file::parse_int(value);
  } else if (key.starts_with("pad.")) {
    const int b = button_of(key.substr(4));
    if (b < 0) return;
    PadBinding& pad = s_pad[player][b];
    // Cleared first, so "none" and any text without a known prefix both end as unbound. An unknown
    // button name has already returned and changes nothing.
    pad = {kKindNone, 0, 0};
    if (value.starts_with("button:")) {
      pad = {kKindButton, binds_file::parse_int(value.substr(7)), 0};
    } else if (value.starts_with("axis:")) {
      // The sign stands after the last colon: "axis:2:-" has that colon at 6, and the '-' at 7
      // gives -1. "axis:2" finds the colon at 4, followed by '2', and so counts as +1.
      const std::size_t last = value.rfind(':');
      const bool negative = last + 1 < value.size() && value[last + 1] == '-';
      pad = {kKindAxis, binds_file::parse_int(value.substr(5)), negative ? -1 : 1};
    }
  }
}

void gen_load_ini(const char* path) {
  for (int p = 0; p < VUI_GENESIS_PLAYERS; ++p) set_defaults(p);
  // Set before the read, so a missing or unreadable file leaves the defaults in force and is not
  // tried again at each call.
  s_init = true;
  std::string text;
  if (binds_file::read_whole(path, &text) != binds_file::ReadStatus::kOk) return;
  int player = -1;
  for (const std::string& chunk : binds_file::chunks(text, kLineChars)) {
    std::string_view line = after_blanks(chunk);
    while (!line.empty() && (binds_file::is_blank(line.back()) || line.back() == '\r' || line.back() == '\n')) {
      line.remove_suffix(1);
    }
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) continue;  // not a header: changes nothing
      // A closed header of any other section switches reading off, so a "key." line there cannot
      // change a player.
      player = -1;
      for (int p = 0; p < VUI_GENESIS_PLAYERS; ++p) {
        if (line.substr(0, close + 1) == header_of(p)) player = p;
      }
      continue;
    }
    const std::size_t eq = line.find('=');
    if (player < 0 || eq == std::string_view::npos) continue;
    read_line(player, binds_file::trim_blanks(line.substr(0, eq)), binds_file::trim_blanks(line.substr(eq + 1)));
  }
}

void ensure_loaded(const char* path) {
  if (!s_init) gen_load_ini(path);
}

// "key", optional blanks, '=' at the start of the line's text.
bool sets_key(std::string_view line, std::string_view key) {
  line = after_blanks(line);
  if (!line.starts_with(key)) return false;
  line = after_blanks(line.substr(key.size()));
  // What follows the key must be '=', so "key.Up2 = 5" does not count as a line for "key.Up".
  return !line.empty() && line.front() == '=';
}

// Twelve key lines, then twelve pad lines, in the form read_line takes back. update_section relies
// on the space after each name to cut out the key.
std::vector<std::string> player_lines(int player) {
  std::vector<std::string> lines;
  for (int b = 0; b < VUI_GENESIS_BUTTONS; ++b) {
    lines.push_back("key." + std::string(kGenKeyName[b]) + " = " + std::to_string(s_key[player][b]));
  }
  for (int b = 0; b < VUI_GENESIS_BUTTONS; ++b) {
    const PadBinding& pad = s_pad[player][b];
    std::string field = "none";
    if (pad.kind == kKindButton) field = "button:" + std::to_string(pad.index);
    if (pad.kind == kKindAxis) field = "axis:" + std::to_string(pad.index) + (pad.sign < 0 ? ":-" : ":+");
    lines.push_back("pad." + std::string(kGenKeyName[b]) + " = " + field);
  }
  return lines;
}

// Lines at line feeds with their trailing CRs dropped. Lines are kept whole, however long: a
// rewrite must never split a line of the runner's own settings.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::string_view line : gbavantro::platform::text_lines(text)) {
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
  }
  return lines;
}

void update_section(std::vector<std::string>* lines, std::size_t header, const std::vector<std::string>& own) {
  std::size_t end = header + 1;
  while (end < lines->size() && !after_blanks((*lines)[end]).starts_with("[")) ++end;
  for (const std::string& line : own) {
    const std::string key = line.substr(0, line.find(' '));
    bool replaced = false;
    // Where a line with no counterpart goes: after the last line with text, so the blank lines
    // before the next section stay there. With the header at 0, text at 1, a blank at 2 and the
    // next header at 3, the new line goes in at 2.
    std::size_t last_text = header;
    for (std::size_t i = header + 1; i < end && !replaced; ++i) {
      if (sets_key((*lines)[i], key)) {
        (*lines)[i] = line;
        replaced = true;
      }
      if (!binds_file::trim_blanks((*lines)[i]).empty()) last_text = i;
    }
    if (replaced) continue;
    lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(last_text + 1), line);
    // The insert moved the next section down by one; without this the following search would stop
    // a line short.
    ++end;
  }
}

void gen_write_player(const char* path, int player) {
  std::string text;
  // A file that is there but cannot be read would lose the runner's other settings.
  if (binds_file::read_whole(path, &text) == binds_file::ReadStatus::kUnreadable) return;
  std::vector<std::string> lines = split_lines(text);
  const std::vector<std::string> own = player_lines(player);
  const std::string header = header_of(player);
  std::size_t at = 0;
  while (at < lines.size() && !after_blanks(lines[at]).starts_with(header)) ++at;
  if (at < lines.size()) {
    update_section(&lines, at, own);
  } else {
    // An empty line separates the new section from earlier text, unless the file already ends in
    // one.
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.push_back(header);
    lines.insert(lines.end(), own.begin(), own.end());
  }
  std::string out;
  for (const std::string& line : lines) out.append(line).append("\n");
  binds_file::write_whole(path, out);
}

}  // namespace

extern "C" {

void vui_genesis_binds_init(const char* path) { gen_load_ini(path); }

int32_t vui_genesis_binds_get_key(const char* path, int player, int button) {
  ensure_loaded(path);
  return valid(player, button) ? s_key[player][button] : 0;
}

int32_t vui_genesis_binds_get_pad(const char* path, int player, int button, int32_t* kind, int32_t* index,
                                  int32_t* sign) {
  ensure_loaded(path);
  // Out-of-range players and buttons give the same zeros as a cleared input, so the caller cannot
  // tell them apart.
  const PadBinding pad = valid(player, button) ? s_pad[player][button] : PadBinding{0, 0, 0};
  if (kind != nullptr) *kind = pad.kind;
  if (index != nullptr) *index = pad.index;
  if (sign != nullptr) *sign = pad.sign;
  return pad.sign;
}

void vui_genesis_binds_set_key(const char* path, int player, int button, int32_t code) {
  ensure_loaded(path);
  if (!valid(player, button)) return;
  // Other buttons holding this code keep it: unlike in the GB store, a key may be shared here.
  s_key[player][button] = code;
  gen_write_player(path, player);
}

void vui_genesis_binds_set_pad(const char* path, int player, int button, int32_t kind, int32_t index, int32_t sign) {
  ensure_loaded(path);
  if (!valid(player, button)) return;
  // Buttons carry no sign, and for an axis only the direction counts: -5 becomes -1, while 0 and 5
  // become 1.
  const int32_t reduced = kind == kKindAxis ? (sign < 0 ? -1 : 1) : 0;
  s_pad[player][button] = {kind, index, reduced};
  gen_write_player(path, player);
}

void vui_genesis_binds_reset(const char* path, int player) {
  ensure_loaded(path);
  if (player < 0 || player >= VUI_GENESIS_PLAYERS) return;
  set_defaults(player);
  gen_write_player(path, player);
}

void vui_genesis_binds_forget_for_tests(void) {
  // The tables keep their old values until the next load overwrites them.
  s_init = false;
}

}  // extern "C"
