/*
 * Holds the GB button bindings in one static table of scancodes and syncs it with a shared
 * preferences file. The first call that needs the table copies in the defaults, overlays the
 * file's lines and drops duplicate keys; later calls use the table as it stands. A change edits
 * the table first and then merges all sixteen entries into the file's text, so lines for other
 * settings survive. Loading must come before a change, because the write puts out the whole table
 * and not just the changed slot.
 */
#include "launcher/stores/gb_binds.h"

#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "launcher/stores/binds_file.h"
#include "launcher/platform/launcher_sdl_names.h"

namespace {

// Used for reading only: gb_write_prefs splits the text at line feeds itself, so this limit does
// not cut the lines it writes back.
constexpr std::size_t kLineChars = 255;

const char* const kGbActionName[VUI_GB_ACTIONS] = {"up", "down", "left", "right", "a", "b", "start", "select"};

// Sixteen different keys, so among several holders of one key at most one is at its default.
constexpr int32_t kGbDefaults[VUI_GB_ACTIONS][VUI_GB_SLOTS] = {
    {82, 26},  // up: up arrow, W
    {81, 22},  // down: down arrow, S
    {80, 4},   // left: left arrow, A
    {79, 7},   // right: right arrow, D
    {29, 13},  // a: Z, J
    {27, 14},  // b: X, K
    {40, 0},   // start: Return
    {42, 229}, // select: Backspace, Right Shift
};

int32_t s_gb_binds[VUI_GB_ACTIONS][VUI_GB_SLOTS];
bool s_gb_binds_init = false;

std::string key_of(int action, int slot) { return "keyboard." + std::string(kGbActionName[action]) + "." + std::to_string(slot); }

std::string_view after_blanks(std::string_view s) {
  while (!s.empty() && binds_file::is_blank(s.front())) s.remove_prefix(1);
  return s;
}

// Overlays the file on whatever the table holds, so load puts the defaults there first. An entry
// without a line, or with a value other than "key:" or "none", keeps its earlier code.
void gb_load_prefs(const char* path) {
  std::string text;
  if (binds_file::read_whole(path, &text) != binds_file::ReadStatus::kOk) return;
  for (const std::string& chunk : binds_file::chunks(text, kLineChars)) {
    const std::string_view line = after_blanks(chunk);
    const std::size_t eq = line.find('=');
    if (line.empty() || line.front() == '#' || line.front() == ';' || eq == std::string_view::npos) continue;
    const std::string_view key = binds_file::trim_right(line.substr(0, eq));
    const std::string_view value = binds_file::trim_right(after_blanks(line.substr(eq + 1)));
    for (int a = 0; a < VUI_GB_ACTIONS; ++a) {
      for (int s = 0; s < VUI_GB_SLOTS; ++s) {
        if (key != key_of(a, s)) continue;
        if (value.starts_with("key:")) s_gb_binds[a][s] = binds_file::parse_int(value.substr(4));
        if (value == "none") s_gb_binds[a][s] = 0;
      }
    }
  }
}

// Which of two holders of one key keeps it: a key the player moved beats a leftover default,
// then slot 0 beats slot 1, then the lower action.
auto keeper_rank(int action, int slot) {
  // false sorts before true, so a moved key ranks lower and wins. With 82 on a slot 0 and on up
  // slot 0, the tuples are (false, 0, 4) and (true, 0, 0): a keeps 82 and up slot 0 becomes 0.
  const bool at_default = s_gb_binds[action][slot] == kGbDefaults[action][slot];
  return std::make_tuple(at_default, slot, action);
}

void resolve_duplicates() {
  for (int a = 0; a < VUI_GB_ACTIONS; ++a) {
    for (int s = 0; s < VUI_GB_SLOTS; ++s) {
      const int32_t code = s_gb_binds[a][s];
      // 0 means unbound and may sit in many slots, so it is no duplicate.
      if (code == 0) continue;
      int best_a = a;
      int best_s = s;
      for (int oa = 0; oa < VUI_GB_ACTIONS; ++oa) {
        for (int os = 0; os < VUI_GB_SLOTS; ++os) {
          if (s_gb_binds[oa][os] == code && keeper_rank(oa, os) < keeper_rank(best_a, best_s)) best_a = oa, best_s = os;
        }
      }
      for (int oa = 0; oa < VUI_GB_ACTIONS; ++oa) {
        for (int os = 0; os < VUI_GB_SLOTS; ++os) {
          if (s_gb_binds[oa][os] == code && (oa != best_a || os != best_s)) s_gb_binds[oa][os] = 0;
        }
      }
    }
  }
}

void load(const char* path) {
  std::memcpy(s_gb_binds, kGbDefaults, sizeof kGbDefaults);
  if (path != nullptr) gb_load_prefs(path);
  resolve_duplicates();
  s_gb_binds_init = true;
}

// Once the table is loaded, a different path does not reload it; vui_gb_binds_init does.
void ensure_loaded(const char* path) {
  if (!s_gb_binds_init) load(path);
}

// "key", optional blanks, '=' at the start of the line's text.
bool sets_key(std::string_view line, std::string_view key) {
  line = after_blanks(line);
  if (!line.starts_with(key)) return false;
  line = after_blanks(line.substr(key.size()));
  return !line.empty() && line.front() == '=';
}

void gb_write_prefs(const char* path) {
  if (path == nullptr) return;
  std::string text;
  // The runner's other preferences would be lost with a file that is there but does not read.
  if (binds_file::read_whole(path, &text) == binds_file::ReadStatus::kUnreadable) return;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // A CR in front of a line feed belongs to the line ending; one at the very end of the text is
    // kept.
    if (end < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // Steps over the line feed. Text that ends in one gives no extra empty line, so repeated
    // writes do not lengthen the file.
    start = end + 1;
  }
  for (int a = 0; a < VUI_GB_ACTIONS; ++a) {
    for (int s = 0; s < VUI_GB_SLOTS; ++s) {
      const std::string key = key_of(a, s);
      const int32_t code = s_gb_binds[a][s];
      const std::string line = key + (code != 0 ? "=key:" + std::to_string(code) : "=none");
      std::size_t i = 0;
      while (i < lines.size() && !sets_key(lines[i], key)) ++i;
      if (i < lines.size()) {
        lines[i] = line;
      } else {
        lines.push_back(line);
      }
    }
  }
  std::string out;
  for (const std::string& line : lines) out.append(line).append("\n");
  binds_file::write_whole(path, out);
}

bool settable(int action, int slot, int32_t code) {
  return action >= 0 && action < VUI_GB_ACTIONS && slot >= 0 && slot < VUI_GB_SLOTS && code >= 0 &&
         code < VANTRO_SDL_SCANCODE_COUNT;
}

}  // namespace

extern "C" {

void vui_gb_binds_init(const char* path) { load(path); }

int32_t vui_gb_binds_get_slot(const char* path, int action, int slot) {
  ensure_loaded(path);
  if (action < 0 || action >= VUI_GB_ACTIONS || slot < 0 || slot >= VUI_GB_SLOTS) return 0;
  return s_gb_binds[action][slot];
}

int32_t vui_gb_binds_get(const char* path, int action) { return vui_gb_binds_get_slot(path, action, 0); }

void vui_gb_binds_set_slot(const char* path, int action, int slot, int32_t code) {
  // Checked before loading, so a refused call neither reads the file nor writes it.
  if (!settable(action, slot, code)) return;
  ensure_loaded(path);
  if (code != 0) {
    for (auto& row : s_gb_binds) {
      // Takes the key from every holder, the target slot included, before it is assigned. Binding
      // 29 to left slot 0 sets a slot 0 to 0 if it still has its default.
      for (int32_t& held : row) held = held == code ? 0 : held;
    }
  }
  s_gb_binds[action][slot] = code;
  gb_write_prefs(path);
}

void vui_gb_binds_set(const char* path, int action, int32_t code) { vui_gb_binds_set_slot(path, action, 0, code); }

void vui_gb_binds_reset(const char* path) {
  ensure_loaded(path);
  // No duplicate pass is needed, as no key appears twice in the defaults. The load before this
  // sets the flag; without it the next getter would load again over these rows.
  std::memcpy(s_gb_binds, kGbDefaults, sizeof kGbDefaults);
  gb_write_prefs(path);
}

void vui_gb_binds_forget_for_tests(void) {
  s_gb_binds_init = false;
}

}  // extern "C"
