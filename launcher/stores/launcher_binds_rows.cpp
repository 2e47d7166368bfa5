// The dispatcher's shared state and its display rows: remembered paths, pad-file buffers, row
// texts and the refresh of one player's rows from the active store.
#include <cstring>

#include "launcher/stores/binds_file.h"
#include "launcher/stores/gb_binds.h"
#include "launcher/stores/genesis_binds.h"
#include "launcher/stores/keybinds.h"
#include "launcher/stores/launcher_binds.h"
#include "launcher/stores/launcher_binds_internal.h"
#include "launcher/platform/launcher_sdl_names.h"
#include "launcher/core/launcher_text.h"
#include "launcher/stores/n64_binds.h"
#include "launcher/stores/n64_pad_binds.h"
#include "launcher/stores/nes_binds.h"
#include "launcher/stores/psx_binds.h"
#include "launcher/stores/psx_pad_binds.h"

namespace launcher_binds {
namespace {

// Keeps the remembered paths and turns what the stores hold into fixed-size row texts in the
// model. The profile id picks the store in each dispatching function, and an id without a branch
// of its own, or a missing profile, ends at the shared keyboard store. A setter checks its ranges,
// writes to the store and then updates the touched rows, or more of them where players share a
// map. Pad-file paths are worked out again on each request, so they follow the latest remembered
// bindings path.
constexpr int kPadPathBytes = 1024;
// Codes 513 to 517 stand for mouse buttons and index kMouseNames after subtracting 513: 515 gives
// index 2, "Mouse3". The range and the table must change together.
constexpr int kFirstMouseCode = 513;
constexpr int kLastMouseCode = 517;
constexpr const char* kMouseNames[] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5"};
constexpr std::size_t kFallbackTail = 8;

const char* g_launcher_config_path = nullptr;
const char* g_launcher_keybinds_path = nullptr;
// One buffer for each pad file, rewritten by each call of its helper. The returned pointer refers
// to this shared storage, so callers must not free it or keep it across a path change.
char g_psx_pad_path[kPadPathBytes];
char g_n64_pad_path[kPadPathBytes];

}  // namespace

// Keeps the pointers, not copies: both strings must stay alive and in place until the next call
// replaces them.
void remember_paths(const char* config, const char* bindings) {
  g_launcher_config_path = config;
  g_launcher_keybinds_path = bindings;
}

const char* config_path() { return launcher_text::empty(g_launcher_config_path) ? "config.ini" : g_launcher_config_path; }
const char* bindings_path() { return launcher_text::empty(g_launcher_keybinds_path) ? nullptr : g_launcher_keybinds_path; }

// Without a bindings path, the sibling is worked out from the bare name keybinds.ini.
const char* psx_pad_file() {
  vui_pad_binds_sibling_path(launcher_text::empty(g_launcher_keybinds_path) ? "keybinds.ini" : g_launcher_keybinds_path,
                             "input.ini", g_psx_pad_path, kPadPathBytes);
  return g_psx_pad_path;
}

const char* n64_pad_file() {
  vui_n64_pad_binds_path(launcher_text::empty(g_launcher_keybinds_path) ? "input.cfg" : g_launcher_keybinds_path,
                         g_n64_pad_path, kPadPathBytes);
  return g_n64_pad_path;
}

// A null model, profile or id all give "", which matches none of the profile ids tested, so the
// caller falls through to its last branch.
const char* profile_id(const LauncherModel* m) {
  return (m != nullptr && m->profile != nullptr && m->profile->id != nullptr) ? m->profile->id : "";
}

bool is(const LauncherModel* m, const char* id) { return std::strcmp(profile_id(m), id) == 0; }

void set_row(char* row, const char* text) { launcher_text::copy(row, kRowChars, text); }

// The local buffer has the 32 characters that launcher_binds_code_label requires of its output.
void set_code_row(char* row, int code) {
  char label[kRowChars];
  launcher_binds_code_label(code, label);
  set_row(row, label);
}

// The index counts from zero and is not checked here; callers must test the player's range first.
const char* guid_of(const LauncherModel* m, int index) { return m->settings.pad_guid[index]; }

// Needs both the gamepad source and a GUID, so a gamepad player who has no controller yet gives
// false.
bool uses_gamepad(const LauncherModel* m, int index) {
  return m->settings.pad_source[index] == kGamepadSource && m->settings.pad_guid[index][0] != '\0';
}

// A GUID of 8 or more characters shows its last 8, so "0300abcd12345678" becomes "Controller
// …12345678", while "abcde" is shown whole. The longest result is 22 bytes (11 for "Controller ",
// 3 for the UTF-8 ellipsis, 8 for the tail), so the cut to 63 cannot split the ellipsis.
std::string fallback_pad_name(const char* guid) {
  if (launcher_text::empty(guid)) return "Controller";
  const std::size_t n = std::strlen(guid);
  std::string name = n < kFallbackTail ? std::string("Controller ") + guid
                                       : std::string("Controller \xE2\x80\xA6") + (guid + n - kFallbackTail);
  return name.substr(0, 63);
}

bool placeholder_name(const char* name) { return launcher_text::empty(name) || std::strcmp(name, "Gamepad") == 0; }

}  // namespace launcher_binds

using namespace launcher_binds;

namespace {

// Launcher button order (Up, Down, Left, Right, A, B, L, R, Start, Select) to keyboard-store slots.
constexpr int kGbaKbIndex[10] = {8, 9, 10, 11, 0, 1, 4, 5, 6, 7};
// Twelve-button order (Up, Down, Left, Right, A, B, X, Y, L, R, Start, Select).
constexpr int kKbIndexSnes[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};

constexpr int kPsxButtons = 24;
constexpr int kNesButtons = 8;
constexpr int kGenesisButtons = 12;
constexpr int kGbActions = 8;
constexpr int kN64Inputs = 18;
constexpr int kPlayers = 8;

// Kind 1 is a button, kind 2 an axis, and other kinds show as unbound. A button without a name
// also shows as unbound, but an axis without one keeps its sign: kind 2 with sign -1 gives
// "axis-", and sign 0 gives "+".
void genesis_pad_text(int kind, int index, int sign, char* row) {
  const char* name = nullptr;
  std::string text;
  if (kind == 1) {
    name = vantro_sdl_controller_button_name(index);
    text = launcher_text::empty(name) ? kUnbound : name;
  } else if (kind == 2) {
    name = vantro_sdl_controller_axis_name(index);
    text = std::string(launcher_text::empty(name) ? "axis" : name) + (sign < 0 ? "-" : "+");
  } else {
    text = kUnbound;
  }
  set_row(row, text.c_str());
}

// This store has two players, so the refresh leaves the rows of players 3 to 8 alone. The
// launcher's button order differs from the store's: for GBA, row 0 (Up) reads slot 8 and row 4 (A)
// reads slot 0.
void refresh_keyboard_store(LauncherModel* m, int player) {
  if (player < 1 || player > 2) return;
  const int p = player - 1;
  if (is(m, "gba")) {
    for (int i = 0; i < 10; ++i) set_code_row(m->key_rows[p][i], vantroui_keybinds_get_button(player, kGbaKbIndex[i]));
    return;
  }
  for (int i = 0; i < 12; ++i) set_code_row(m->key_rows[p][i], vantroui_keybinds_get_button(player, kKbIndexSnes[i]));
  // The SNES pad map is kept in config.ini rather than in this store, so it is fetched separately.
  if (is(m, "snes")) snes_refresh_pad_rows(m, p);
}

void refresh_n64(LauncherModel* m, int player) {
  const int p = player - 1;
  const bool in_range = player >= 1 && player <= kPlayers;
  for (int i = 0; i < kN64Inputs; ++i) {
    int32_t type = 0;
    int32_t code = -1;
    // Device 0 is read whoever the player is, so all N64 players show the same keyboard rows;
    // their pad rows differ by GUID.
    vui_n64_binds_get(bindings_path(), 0, i, 0, &type, &code);
    // p is a valid index only once this test has passed, so the row writes must stay below it.
    if (!in_range) continue;
    vui_n64_binds_label(type, code, m->key_rows[p][i], kRowChars);
    vui_n64_pad_binds_source(n64_pad_file(), guid_of(m, p), i, m->pad_rows[p][i], kRowChars);
  }
}

}  // namespace

extern "C" {

// Code 0 and codes without an SDL name give the unbound text. Mouse codes are tested first so that
// they never reach the scancode lookup: 514 gives "Mouse2". The output must hold 32 characters.
void launcher_binds_code_label(int code, char out[32]) {
  const char* text = kUnbound;
  if (code >= kFirstMouseCode && code <= kLastMouseCode) {
    text = kMouseNames[code - kFirstMouseCode];
  } else if (code != 0) {
    const char* name = vantro_sdl_scancode_name(code);
    if (!launcher_text::empty(name)) text = name;
  }
  launcher_text::copy(out, kRowChars, text);
}

// Reads one player's rows from the store again. Each branch checks the player itself, because
// launcher_binds_refresh passes 1 to 8 whatever the profile supports.
void reload_player_display(LauncherModel* m, int player) {
  if (m == nullptr) return;
  const int p = player - 1;
  if (is(m, "psx")) {
    if (player < 1 || player > kPlayers) return;
    for (int b = 0; b < kPsxButtons; ++b) {
      set_code_row(m->key_rows[p][b], vui_psx_binds_get_slot(bindings_path(), p, b, 0));
      // PS1 and Game Boy keys have two slots: slot 0 fills key_rows and slot 1 fills key_rows_alt.
      set_code_row(m->key_rows_alt[p][b], vui_psx_binds_get_slot(bindings_path(), p, b, 1));
      vui_psx_pad_binds_label(psx_pad_file(), guid_of(m, p), b, m->pad_rows[p][b], kRowChars);
    }
  } else if (is(m, "nes")) {
    if (player < 1 || player > kPlayers) return;
    for (int b = 0; b < kNesButtons; ++b) set_code_row(m->key_rows[p][b], vui_nes_binds_get(bindings_path(), p, b));
  } else if (is(m, "genesis")) {
    if (player < 1 || player > kPlayers) return;
    for (int b = 0; b < kGenesisButtons; ++b) {
      set_code_row(m->key_rows[p][b], vui_genesis_binds_get_key(bindings_path(), p, b));
      int32_t kind = 0, index = 0, sign = 0;
      vui_genesis_binds_get_pad(bindings_path(), p, b, &kind, &index, &sign);
      genesis_pad_text(kind, index, sign, m->pad_rows[p][b]);
    }
  } else if (is(m, "gb") || is(m, "gbc")) {
    // Game Boy bindings have no player index, so players 2 to 8 of a full refresh stop here.
    if (player != 1) return;
    for (int a = 0; a < kGbActions; ++a) {
      set_code_row(m->key_rows[0][a], vui_gb_binds_get_slot(bindings_path(), a, 0));
      set_code_row(m->key_rows_alt[0][a], vui_gb_binds_get_slot(bindings_path(), a, 1));
    }
  } else if (is(m, "n64")) {
    refresh_n64(m, player);
  } else {
    refresh_keyboard_store(m, player);
  }
}

void launcher_binds_refresh(LauncherModel* m) {
  if (m == nullptr) return;
  for (int player = 1; player <= kPlayers; ++player) reload_player_display(m, player);
}

void launcher_binds_set_button(LauncherModel* m, int player, int button, int code) {
  if (m == nullptr) return;
  const int p = player - 1;
  if (is(m, "n64")) {
    if (player < 1 || player > kPlayers || button < 0 || button >= kN64Inputs) return;
    vui_n64_binds_set(bindings_path(), 0, button, 0, VUI_N64_KEY, code);
    // The keyboard map is shared, so the new key has to appear in the rows of all players.
    launcher_binds_refresh(m);
  } else if (is(m, "psx") || is(m, "gb") || is(m, "gbc")) {
    // These profiles have a second key for each button; a call without a slot means the first.
    launcher_binds_set_button_slot(m, player, button, 0, code);
  } else if (is(m, "nes")) {
    if (player < 1 || player > kPlayers || button < 0 || button >= kNesButtons) return;
    vui_nes_binds_set(bindings_path(), p, button, code);
    set_code_row(m->key_rows[p][button], code);
  } else if (is(m, "genesis")) {
    if (player < 1 || player > 2 || button < 0 || button >= kGenesisButtons) return;
    vui_genesis_binds_set_key(bindings_path(), p, button, code);
    set_code_row(m->key_rows[p][button], code);
  } else {
    const bool gba = is(m, "gba");
    // GBA has 10 buttons and the others here 12. The limit also keeps the index inside the mapping
    // table used on the next line.
    if (player < 1 || player > 2 || button < 0 || button >= (gba ? 10 : 12)) return;
    vantroui_keybinds_set_button(player, gba ? kGbaKbIndex[button] : kKbIndexSnes[button], code);
    // The setter takes no path, and this separate save has to follow it; the other stores are
    // handed their path with each change.
    vantroui_keybinds_save();
    set_code_row(m->key_rows[p][button], code);
  }
}

// Serves the profiles with two key slots, Game Boy and PS1, and ignores the rest.
void launcher_binds_set_button_slot(LauncherModel* m, int player, int button, int slot, int code) {
  if (m == nullptr) return;
  if (is(m, "gb") || is(m, "gbc")) {
    if (player != 1 || button < 0 || button >= kGbActions) return;
    vui_gb_binds_set_slot(bindings_path(), button, slot, code);
    reload_player_display(m, 1);
  } else if (is(m, "psx")) {
    if (player < 1 || player > kPlayers || button < 0 || button >= kPsxButtons) return;
    const int p = player - 1;
    vui_psx_binds_set_slot(bindings_path(), p, button, slot, code);
    // Reads both slots of all the player's buttons again. The pad rows are left out because a key
    // edit does not go to the pad file.
    for (int b = 0; b < kPsxButtons; ++b) {
      set_code_row(m->key_rows[p][b], vui_psx_binds_get_slot(bindings_path(), p, b, 0));
      set_code_row(m->key_rows_alt[p][b], vui_psx_binds_get_slot(bindings_path(), p, b, 1));
    }
  }
}

// What is reset depends on the player's device. N64 resets the controller's map if a gamepad with
// a GUID is in use, else the keyboard device. For PS1 a GUID alone selects the pad map, and the
// keyboard map is reset when there is none.
void launcher_binds_reset_player(LauncherModel* m, int player) {
  if (m == nullptr || player < 1) return;
  const int p = player - 1;
  if (is(m, "n64")) {
    if (player > kPlayers) return;
    if (uses_gamepad(m, p)) {
      vui_n64_pad_binds_reset(n64_pad_file(), guid_of(m, p));
      // Device 1 mirrors the pad file, so resetting one without the other would leave two
      // different maps.
      vui_n64_binds_reset_device(bindings_path(), 1);
    } else {
      vui_n64_binds_reset_device(bindings_path(), 0);
    }
    // Refreshes all players, since they share the device maps, and returns because the
    // single-player reload below would add nothing.
    launcher_binds_refresh(m);
    return;
  }
  if (is(m, "psx")) {
    if (player > kPlayers) return;
    if (guid_of(m, p)[0] != '\0') {
      vui_psx_pad_binds_reset(psx_pad_file(), guid_of(m, p));
    } else {
      vui_psx_binds_reset(bindings_path(), p);
    }
  } else if (is(m, "nes")) {
    if (player > kPlayers) return;
    vui_nes_binds_reset(bindings_path(), p);
  } else if (is(m, "genesis")) {
    if (player > 2) return;
    vui_genesis_binds_reset(bindings_path(), p);
  } else if (is(m, "gb") || is(m, "gbc")) {
    if (player != 1) return;
    vui_gb_binds_reset(bindings_path());
  } else {
    if (player > 2) return;
    vantroui_keybinds_reset_player(player);
    vantroui_keybinds_save();
    // The SNES pad map is stored apart from the keys, so it needs its own reset before the rows
    // are reloaded.
    if (is(m, "snes")) snes_reset_pad(p);
  }
  reload_player_display(m, player);
}

}  // extern "C"
