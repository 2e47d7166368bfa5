// Device options of the other consoles the launcher serves: memory cards, multitap, transfer
// paks, stylus, MSU-1, integer scaling, HD packs and the solar sensor. Each is guarded by the
// capability the host offered or by the selected profile.
#include <cstring>

#include "launcher/core/launcher_device_options.h"
#include "launcher/core/launcher_files.h"
#include "launcher/core/launcher_text.h"
#include "launcher/media/memcard_format.h"

namespace {

// Applies option changes for memory cards, multitap, transfer paks and other devices to the
// model's settings; the toggles first check that the slot, port or feature exists. Memory card
// paths go through inspect_memcard, which asks the host for the blocks in use and keeps the answer
// for display. On a psx profile multitap decides how many players and, through
// launcher_model_pak_ports, how many pak ports can be reached, so port checks change with it. The
// pak and stylus switches have three states, where 0 means no explicit choice, and their toggles
// act on the effective state rather than the raw value.
constexpr int kMemcardSlots = 2;
constexpr int kMemcardBlocks = 15;
constexpr int kMaxPlayers = 8;
constexpr int kPlayersWithoutTap = 2;
constexpr int kMaxPakPorts = 4;
constexpr int kAnalogTapNeedsModes = 2;
// Shown before any card is known: slot 0 uses blocks 1, 3 and 6, slot 1 blocks 1 and 4.
constexpr int kDisplayMask[kMemcardSlots] = {37, 9};
constexpr int kSolarZipChars = 15;
constexpr int kSolarCountryChars = 7;
constexpr int kSolarStepMax = 8;
constexpr int kSolarFullSunMin = 300;
constexpr int kSolarFullSunMax = 1200;

bool slot_ok(const LauncherModel* m, int slot) { return m != nullptr && slot >= 0 && slot < kMemcardSlots; }

bool is_psx(const LauncherModel* m) {
  return m->profile != nullptr && m->profile->id != nullptr && std::strcmp(m->profile->id, "psx") == 0;
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
int32_t flip(int32_t v) { return v == 0 ? 1 : 0; }

int players(const LauncherModel* m) { return m->max_players <= 0 ? 1 : clamp(m->max_players, 1, kMaxPlayers); }

// Stores the path even if inspection then fails or no inspector is set. In those cases the cleared
// flags mark the slot as not inspected, whatever the card before it had.
void inspect_memcard(LauncherModel* m, int slot, const char* path) {
  launcher_text::copy(m->settings.memcard_path[slot], path);
  m->memcard_fresh[slot] = m->memcard_inspected[slot] = m->memcard_formatted[slot] = false;
  if (m->inspect_memcard_fn == nullptr || launcher_text::empty(path)) return;
  VantroLauncherCMemcardInfo info{};
  if (m->inspect_memcard_fn(path, &info) == 0) return;
  uint16_t mask = 0;
  for (int i = 0; i < kMemcardBlocks; ++i) {
    // Block i sets bit i: entries 0 and 2 in use give 1 + 4 = 5.
    if (info.blocks_in_use[i] != 0) mask = static_cast<uint16_t>(mask | (1u << i));
  }
  m->memcard_block_mask[slot] = mask;
  m->memcard_inspected[slot] = true;
  m->memcard_formatted[slot] = info.formatted != 0;
}

bool port_ok(const LauncherModel* m, int port) {
  return m != nullptr && port >= 0 && port < launcher_model_pak_ports(m);
}

// Needs the same conditions as multitap itself; analog mode 2 also needs pad modes to be offered,
// while other modes do not.
bool analog_tap_available(const LauncherModel* m) {
  return m != nullptr && m->max_players > kPlayersWithoutTap && is_psx(m) &&
         !(!m->pad_modes_offered && m->analog_multitap_mode == kAnalogTapNeedsModes);
}

// Copies text without leading and trailing spaces and tabs, at most limit characters.
void copy_trimmed(char* dst, std::size_t size, const char* text, std::size_t limit) {
  const char* s = text != nullptr ? text : "";
  while (*s == ' ' || *s == '\t') ++s;
  std::size_t n = std::strlen(s);
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
  // Trimming comes before the limit, so leading blanks do not use up characters. The second bound
  // leaves room for the terminator if the array is shorter than the limit.
  if (n > limit) n = limit;
  if (n >= size) n = size - 1;
  std::memcpy(dst, s, n);
  dst[n] = '\0';
}

}  // namespace

extern "C" {

void launcher_model_set_memcard_path(LauncherModel* model, int slot, const char* path) {
  if (slot_ok(model, slot)) inspect_memcard(model, slot, path);
}

void launcher_model_toggle_memcard(LauncherModel* model, int slot) {
  if (slot_ok(model, slot)) model->settings.memcard_enabled[slot] = flip(model->settings.memcard_enabled[slot]);
}

void launcher_model_new_memcard(LauncherModel* model, int slot, const char* path) {
  if (!slot_ok(model, slot) || launcher_text::empty(path)) return;
  // Formatting comes first; when it fails, the slot keeps its card.
  if (vantroui_memcard_format_file(path) != 0) return;
  inspect_memcard(model, slot, path);
  // Set after the inspection, which clears it.
  model->memcard_fresh[slot] = true;
}

// Returns a bit mask with one bit per block, not a number of blocks. An inspected card gives its
// own mask. A fresh card without an inspection result gives 0, as does any uninspected slot when
// the host has an inspector; only without one do the profile probe and then the display pattern
// come in.
int launcher_model_memcard_blocks_used(LauncherModel* model, int slot) {
  if (!slot_ok(model, slot)) return 0;
  if (model->memcard_inspected[slot]) return model->memcard_block_mask[slot];
  if (model->memcard_fresh[slot] || model->inspect_memcard_fn != nullptr) return 0;
  // Profile probes take the card path: the slot's path is what they look at.
  if (model->profile != nullptr && model->profile->memcard_probe != nullptr &&
      model->profile->memcard_probe(model->settings.memcard_path[slot]) != 0) {
    return model->memcard_block_mask[slot];
  }
  return kDisplayMask[slot];
}

int launcher_model_multitap_available(const LauncherModel* model) {
  return model != nullptr && model->max_players > kPlayersWithoutTap && is_psx(model) ? 1 : 0;
}

// A stored setting has no effect while multitap is unavailable; it is reported as 0 but not
// erased.
int launcher_model_multitap_enabled(const LauncherModel* model) {
  return launcher_model_multitap_available(model) != 0 ? model->settings.multitap : 0;
}

void launcher_model_toggle_multitap(LauncherModel* model) {
  if (model == nullptr || model->max_players < 3 || !is_psx(model)) return;
  model->settings.multitap = flip(model->settings.multitap);
  const int limit = model->settings.multitap != 0 ? clamp(model->max_players, 1, kMaxPlayers) : kPlayersWithoutTap;
  // Switching off with page 4 open moves the page to 1, the last player left; otherwise it would
  // point at a hidden player.
  if (model->config_page >= limit) model->config_page = limit - 1;
}

int launcher_model_visible_player_count(const LauncherModel* model) {
  if (model == nullptr) return 1;
  const int p = clamp(model->max_players, 1, kMaxPlayers);
  if (is_psx(model) && p > kPlayersWithoutTap && model->settings.multitap == 0) return kPlayersWithoutTap;
  return p;
}

int launcher_model_multitap_analog_available(const LauncherModel* model) { return analog_tap_available(model) ? 1 : 0; }

int launcher_model_multitap_analog_enabled(const LauncherModel* model) {
  return analog_tap_available(model) ? model->settings.multitap_analog : 0;
}

void launcher_model_toggle_multitap_analog(LauncherModel* model) {
  if (analog_tap_available(model)) model->settings.multitap_analog = flip(model->settings.multitap_analog);
}

// Ports follow the players that can be reached. With max_players 5 and multitap off, a psx profile
// has 2 before the port count is applied. A profile that follows players ignores tpak_port_count,
// so 8 reachable players give 4 ports.
int launcher_model_pak_ports(const LauncherModel* model) {
  if (model == nullptr) return 0;
  int p = players(model);
  if (is_psx(model) && p > kPlayersWithoutTap && model->settings.multitap == 0) p = kPlayersWithoutTap;
  if (model->profile != nullptr && model->profile->pak_ports_follow_players != 0) return clamp(p, 0, kMaxPakPorts);
  return clamp(p < model->tpak_port_count ? p : model->tpak_port_count, 0, kMaxPakPorts);
}

void launcher_model_set_tpak_rom(LauncherModel* model, int port, const char* path) {
  if (!port_ok(model, port)) return;
  launcher_text::copy(model->settings.tpak_rom_path[port], path);
  // Choosing a ROM switches the pak on even after an explicit off; an empty path leaves the switch
  // alone.
  if (!launcher_text::empty(path)) model->settings.tpak_enabled[port] = 1;
  lm_inspect_tpak(model, port);
}

void launcher_model_set_tpak_save(LauncherModel* model, int port, const char* path) {
  if (!port_ok(model, port)) return;
  launcher_text::copy(model->settings.tpak_save_path[port], path);
  lm_inspect_tpak(model, port);
}

void launcher_model_clear_tpak(LauncherModel* model, int port) {
  if (!port_ok(model, port)) return;
  model->settings.tpak_rom_path[port][0] = model->settings.tpak_save_path[port][0] = '\0';
  // Resetting to 0 rather than -1 lets the pak follow its ROM path again, which now reads as off.
  model->settings.tpak_enabled[port] = 0;
  lm_inspect_tpak(model, port);
}

// Positive is on and negative is off; 0 means no choice was made, and the pak counts as on when it
// has a ROM path.
int launcher_model_tpak_enabled(const LauncherModel* model, int port) {
  if (!port_ok(model, port)) return 0;
  const int32_t v = model->settings.tpak_enabled[port];
  if (v != 0) return v > 0 ? 1 : 0;
  return model->settings.tpak_rom_path[port][0] != '\0' ? 1 : 0;
}

void launcher_model_toggle_tpak(LauncherModel* model, int port) {
  if (!port_ok(model, port)) return;
  // An explicit -1 keeps a pak that has a ROM path switched off.
  model->settings.tpak_enabled[port] = launcher_model_tpak_enabled(model, port) != 0 ? -1 : 1;
}

int launcher_model_virtual_stylus_available(const LauncherModel* model) {
  return model != nullptr && model->stylus_offered ? 1 : 0;
}

// Only a negative setting is off, so 0 counts as on wherever the host offers the stylus.
int launcher_model_virtual_stylus_enabled(const LauncherModel* model) {
  return model != nullptr && model->stylus_offered && model->settings.virtual_stylus >= 0 ? 1 : 0;
}

void launcher_model_toggle_virtual_stylus(LauncherModel* model) {
  if (model == nullptr || !model->stylus_offered) return;
  model->settings.virtual_stylus = model->settings.virtual_stylus < 0 ? 1 : -1;
}

void launcher_model_toggle_msu1(LauncherModel* model) {
  if (model != nullptr && model->msu1_offered) model->settings.msu1_enabled = flip(model->settings.msu1_enabled);
}

// The folder is stored even when the host has not offered the feature; only the toggle is guarded.
void launcher_model_set_msu1_dir(LauncherModel* model, const char* dir) {
  if (model != nullptr) launcher_text::copy(model->settings.msu1_dir, dir);
}

void launcher_model_toggle_integer_scale(LauncherModel* model) {
  if (model != nullptr && model->integer_scale_offered) {
    model->settings.integer_scale = flip(model->settings.integer_scale);
  }
}

void launcher_model_toggle_hdpack(LauncherModel* model) {
  if (model != nullptr && model->hdpack_offered) model->settings.hdpack_enabled = flip(model->settings.hdpack_enabled);
}

void launcher_model_set_hdpack_dir(LauncherModel* model, const char* dir) {
  if (model != nullptr) launcher_text::copy(model->settings.hdpack_dir, dir);
}

void launcher_model_set_solar_zip(LauncherModel* model, const char* text) {
  if (model == nullptr || !model->solar_offered) return;
  copy_trimmed(model->settings.solar_zip, sizeof model->settings.solar_zip, text, kSolarZipChars);
}

void launcher_model_set_solar_country(LauncherModel* model, const char* text) {
  if (model == nullptr || !model->solar_offered) return;
  copy_trimmed(model->settings.solar_country, sizeof model->settings.solar_country, text, kSolarCountryChars);
}

void launcher_model_set_solar_source(LauncherModel* model, int value) {
  if (model != nullptr && model->solar_offered) model->settings.solar_source = value != 0 ? 1 : 0;
}

void launcher_model_set_solar_manual_step(LauncherModel* model, int value) {
  // Steps run from 0 to 8: 9 becomes 8 and -1 becomes 0.
  if (model != nullptr && model->solar_offered) model->settings.solar_manual_step = clamp(value, 0, kSolarStepMax);
}

void launcher_model_set_solar_full_sun(LauncherModel* model, int value) {
  if (model != nullptr && model->solar_offered) {
    // A value of 0 is stored as 300 and 5000 as 1200.
    model->settings.solar_full_sun = clamp(value, kSolarFullSunMin, kSolarFullSunMax);
  }
}

}  // extern "C"
