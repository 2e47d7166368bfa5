// The launcher model's initialisation before the first frame and its commit after the window
// has closed. Initialisation cannot fail: missing pieces leave defaults, stored values out of
// range are repaired.
#include "launcher/core/launcher_model_init.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/core/launcher_device_options.h"
#include "launcher/core/launcher_files.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_model_init_internal.h"
#include "launcher/media/launcher_password.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/core/launcher_text.h"

namespace {

constexpr const char* kRomCfg = "rom.cfg";
constexpr const char* kDiscCfg = "disc.cfg";
constexpr const char* kUnbound = "(unbound)";
constexpr int kRowsWithoutProfile = 12;
constexpr int kMaxRows = 24;
constexpr int kMinOnlineSeats = 2;
// Player 1's keyboard defaults as the views label them before the bindings are loaded.
constexpr const char* kP1Defaults[] = {"Up", "Down", "Left", "Right", "X",     "Z",
                                       "S",  "A",    "D",    "C",     "Enter", "RShift"};

// Picks the console profile and the player limits. It reads the offer flags and max_players, so
// the configuration must already be in the model. An unknown system with any of the listed options
// is treated as PSX with up to 8 players, otherwise as SNES with 2.
void choose_profile(LauncherModel* m, const VantroLauncherCConfig* c) {
  int limit = 2;
  const LauncherSystemProfile* profile = c != nullptr ? launcher_profile_for_system(c->system_name, &limit) : nullptr;
  if (profile == nullptr) {
    const bool psx_like = c != nullptr && (m->player_sources_offered || m->window_size_offered ||
                                           m->renderer_offered || m->supersampling_offered || m->bios_used);
    profile = psx_like ? &kSystemProfilePsx : &kSystemProfileSnes;
    limit = psx_like ? 8 : 2;
  }
  m->profile = profile;
  const bool one_player = profile == &kSystemProfileGba || profile == &kSystemProfileGbc ||
                          profile == &kSystemProfileGb || profile == &kSystemProfileNds;
  // Handheld profiles allow one local player whatever the host asked for. For the others the value
  // is kept between 1 and the limit: with a limit of 8, 0 becomes 1 and 10 becomes 8.
  m->max_players = one_player ? 1 : std::max(1, std::min(m->max_players, limit));
  // Hosting online needs at least two seats, so a one-player handheld still gets 2 here.
  m->host_max_players = std::max(m->max_players, kMinOnlineSeats);
}

// The explicit path when it opens, else the first remembered one, else the explicit path as is.
void restore_game(LauncherModel* m, const char* initial) {
  char found[kRememberedPathChars + 1] = {};
  const char* chosen = initial;
  if (launcher_text::empty(initial) || !launcher_files::readable(initial)) {
    const char* own = launcher_text::empty(m->rom_cfg_name) ? kRomCfg : m->rom_cfg_name;
    // The game's own cache file is tried first, then the two general ones. The name comparisons
    // avoid trying the same file twice when the own name is one of them.
    if (lm_try_cached_rom_name(own, found) != 0 ||
        (!lm_same_cache_name(own, kRomCfg) && lm_try_cached_rom_name(kRomCfg, found) != 0) ||
        (!lm_same_cache_name(own, kDiscCfg) && lm_try_cached_rom_name(kDiscCfg, found) != 0)) {
      chosen = found;
    }
  }
  launcher_model_set_rom(m, chosen);
}

// job_error stays: it holds why the remembered game was not taken (the notice the card shows).
void reset_view_state(LauncherModel* m) {
  m->view = 0;
  m->result = 0;
  m->config_page = 0;
  m->setup_open = false;
  m->setup_step = 1;
  m->toolchain_auto_download = true;
  m->toolchain_installed = m->toolchain_update_available = m->toolchain_keep_current = false;
  m->bios_confirm_open = m->bios_play_prompt = m->bios_regen_requested = false;
  m->pgo_confirm_open = m->fmv_confirm_open = m->job_running = false;
  m->job_spinner = 0.0f;
  m->job_progress = -1.0f;
  m->toolchain_version[0] = m->toolchain_latest[0] = m->toolchain_zip_path[0] = '\0';
  m->bios_pending_path[0] = m->bios_previous_path[0] = '\0';
  m->bios_swap_active = false;
  m->job_title[0] = m->job_status[0] = '\0';
}

// Needs the final setup_open, because the first page of the wizard depends on it. It also writes
// job_status, so it must run after reset_view_state.
void toolchain_state(LauncherModel* m, const VantroLauncherCConfig* c) {
  if (!m->toolchain_step) {
    m->setup_step = 1;
    m->toolchain_installed = true;
    return;
  }
  m->toolchain_installed = m->toolchain_check_fn != nullptr && m->toolchain_check_fn() != 0;
  if (!m->toolchain_installed && c != nullptr && c->startup_notice != nullptr) {
    launcher_text::copy(m->job_status, c->startup_notice());
  }
  if (m->toolchain_version_fn != nullptr) {
    char current[64] = {};
    char latest[64] = {};
    const int update = m->toolchain_version_fn(current, latest);
    // The host writes both buffers, so they are terminated here before they are copied.
    current[sizeof current - 1] = latest[sizeof latest - 1] = '\0';
    launcher_text::copy(m->toolchain_version, current);
    if (latest[0] != '\0') launcher_text::copy(m->toolchain_latest, latest);
    m->toolchain_update_available = update != 0;
  }
  if (!m->setup_open) {
    m->setup_step = 1;
  } else {
    // Missing tools give step 0. With tools present and no update, it is step 1. With an update,
    // keep_current decides: false gives 0, so the update is offered, and true gives 1.
    m->setup_step = !m->toolchain_installed ? 0 : (m->toolchain_update_available ? m->toolchain_keep_current : 1);
  }
}

void default_rows(LauncherModel* m) {
  // The row count is capped at the 24 rows used here. A profile with 16 buttons gets the twelve
  // default labels in rows 0 to 11 and "(unbound)" in rows 12 to 15.
  const int rows = m->profile != nullptr ? std::min(m->profile->pad_button_count, kMaxRows) : kRowsWithoutProfile;
  for (int b = 0; b < rows; ++b) {
    launcher_text::copy(m->key_rows[0][b], b < kRowsWithoutProfile ? kP1Defaults[b] : kUnbound);
    launcher_text::copy(m->key_rows[1][b], kUnbound);
    launcher_text::copy(m->pad_rows[0][b], kUnbound);
    launcher_text::copy(m->pad_rows[1][b], kUnbound);
  }
  for (char* row : m->hotkey_rows) row[0] = '\0';
}

}  // namespace

// Builds the model in a fixed order: configuration, settings, profile, game, then view state and
// setup. Later steps read what earlier ones stored, so moving a call can make it work on zeroed
// fields.
extern "C" void launcher_model_init(LauncherModel* m, VantroLauncherCSettings* settings,
                                    const VantroLauncherCConfig* c, const char* initial_game_path) {
  if (m == nullptr) return;
  // Everything from an earlier use is dropped, so a field that no later step sets starts as zero,
  // false or null.
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  if (c == nullptr) {
    m->title = "Unknown Game";
    m->region = "";
    m->media_noun = "ROM";
    m->max_players = 2;
  } else {
    launcher_init::copy_config(m, c);
  }
  // The launcher edits its own copy; the host's settings stay as they are until
  // launcher_model_commit.
  if (settings != nullptr) m->settings = *settings;
  launcher_init::normalise_settings(m, c);
  choose_profile(m, c);
  launcher_init::normalise_pad_modes(m);
  for (int port = 0; port < m->tpak_port_count; ++port) lm_inspect_tpak(m, port);
  launcher_init::clamp_host_settings(m);
  restore_game(m, initial_game_path);
  launcher_model_password_reload(m);
  for (int slot = 0; slot < 2; ++slot) {
    m->memcard_inspected[slot] = m->memcard_formatted[slot] = false;
    if (m->inspect_memcard_fn != nullptr && m->settings.memcard_path[slot][0] != '\0') {
      char path[VANTRO_LAUNCHER_PATH];
      // The path is copied out first, so the setter is not given a pointer into the model's own
      // settings.
      launcher_text::copy(path, m->settings.memcard_path[slot]);
      launcher_model_set_memcard_path(m, slot, path);
    }
  }
  // Comes after the game is restored and before the calls that report on the BIOS, netplay and
  // toolchain, since it would wipe any status text they leave.
  reset_view_state(m);
  // Without the toolchain step its functions are cleared too, so later null tests on them treat
  // the toolchain as not offered.
  if (c == nullptr || !m->toolchain_step) {
    m->toolchain_step = false;
    m->toolchain_check_fn = nullptr;
    m->toolchain_ensure_fn = nullptr;
    m->toolchain_version_fn = nullptr;
  }
  launcher_model_refresh_bios_status(m);
  if (c != nullptr && !launcher_text::empty(c->bios_path_overlong))
    launcher_model_request_bios_path(m, c->bios_path_overlong);  // refused: too long to keep
  launcher_init::netplay_start(m, c);
  if (m->jobs_enabled) {
    // The wizard opens by itself when no game is chosen, its size label is "--", a used BIOS is
    // neither verified nor waiting for regeneration, or the host forces it. With jobs disabled it
    // stays closed.
    m->setup_open = !m->rom_chosen || std::strcmp(m->rom_size_label, "--") == 0 ||
                    (m->bios_used && !m->bios_verified && !m->bios_needs_regen) ||
                    (c != nullptr && c->force_setup_wizard != 0);
  }
  toolchain_state(m, c);
  default_rows(m);
}

// Hands the edited settings back to the host. A null target skips only that copy; the cartridge
// game is still persisted.
extern "C" void launcher_model_commit(LauncherModel* m, VantroLauncherCSettings* settings_out) {
  if (m == nullptr) return;
  if (settings_out != nullptr) *settings_out = m->settings;
  lm_persist_cart_rom(m);
}
