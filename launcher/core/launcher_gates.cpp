// The gates of Play and of the setup wizard, and the regeneration that a swapped-in BIOS asks
// for. All gates answer 0 for a null model.
#include <cstring>

#include "launcher/core/launcher_files.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_model_internal.h"
#include "launcher/core/launcher_prep_job.h"
#include "launcher/core/launcher_text.h"

namespace {

using launcher_model::disc_accepted;
using launcher_model::size_known;

bool disc_profile(const LauncherModel* m) { return m->profile != nullptr && m->profile->disc_media != 0; }
bool has_prepare(const LauncherModel* m) { return m->prepare_fn != nullptr || m->prepare_progress_fn != nullptr; }

// A digest the game does not supply counts as matched, and each one supplied must agree. With no
// CRC, no SHA-256 list and a SHA-1 list of two entries, the result rests on sha1_ok alone.
bool digests_matched(const LauncherModel* m) {
  if (m->has_crc32 != 0 && !m->crc_ok) return false;
  if (m->sha256_list != nullptr && m->sha256_count > 0 && !m->sha256_ok) return false;
  if (m->sha1_list != nullptr && m->sha1_count > 0 && !m->sha1_ok) return false;
  return true;
}

// The "BIOS not ready to Play" prompt offers a rebuild with the chosen BIOS or a switch to
// OpenBIOS. A Game Boy Advance BIOS is verified, never built in or replaced: there a BIOS that
// does not verify holds PLAY back (with its tooltip) and no prompt opens.
bool offers_bios_prompt(const LauncherModel* m) {
  // The null tests come before strcmp, so a model without a profile or id counts as one that
  // offers the prompt.
  return m->profile == nullptr || m->profile->id == nullptr || std::strcmp(m->profile->id, "gba") != 0;
}

// Choosing to keep the current toolchain silences the update without clearing
// toolchain_update_available.
bool update_pending(const LauncherModel* m) { return m->toolchain_update_available && !m->toolchain_keep_current; }

// A game without a disc set passes at once; a set of 3 with 2 ready does not.
bool all_discs_ready(const LauncherModel* m) {
  return !launcher_model::has_disc_set(m) || launcher_model_discs_ready_count(m) >= m->disc_count;
}

}  // namespace

namespace launcher_bios {

// Ends in one of three ways: a prepare job starts, the wizard opens at the step that lacks
// something, or the swapped BIOS is put back. All three dialogs close first, so a path that needs
// the wizard must open it again.
void regenerate(LauncherModel* m) {
  m->setup_open = m->bios_confirm_open = m->bios_play_prompt = false;
  if (m->toolchain_step) {
    // A successful check refreshes toolchain_installed. A failed one does not clear it, so a
    // toolchain already marked installed still goes on to the prepare step.
    if (m->toolchain_check_fn != nullptr && m->toolchain_check_fn() != 0) {
      m->toolchain_installed = true;
    } else if (!m->toolchain_installed) {
      // A request from the open wizard, or an offered wizard, leads back to the toolchain step
      // with the swap left in place. Otherwise there is nowhere to continue, and an active swap is
      // undone.
      if (m->bios_regen_requested || m->setup_wizard_offered) {
        m->setup_open = true;
        m->setup_step = 0;
        m->bios_regen_requested = false;
      } else if (m->bios_swap_active) {
        restore_swap(m);
      }
      return;
    }
  }
  if (m->rom_chosen && has_prepare(m)) {
    lm_persist_setup_sidecars(m);
    launcher_model_start_prepare_disc(m, m->rom_path);
    return;
  }
  // Without a chosen ROM or a prepare callback no job can use the new BIOS, so the old one returns
  // and the wizard opens at step 1.
  restore_swap(m);
  m->setup_open = true;
  m->setup_step = 1;
  m->bios_regen_requested = false;
}

}  // namespace launcher_bios

extern "C" {

// A verified BIOS that needs regeneration gives 1 here while launcher_model_can_launch may also
// give 1, so the launch gate alone does not reveal a pending rebuild.
int launcher_model_bios_blocks_play(const LauncherModel* m) {
  if (m == nullptr || !m->bios_used || m->job_running || !m->rom_chosen || !size_known(m)) return 0;
  if (!offers_bios_prompt(m)) return 0;
  if (disc_profile(m) && !disc_accepted(m)) return 0;
  if (m->settings.bios_path[0] == '\0') return 0;
  return (m->bios_needs_regen || !m->bios_verified) ? 1 : 0;
}

int launcher_model_can_launch(const LauncherModel* m) {
  if (m == nullptr || !m->rom_chosen || !size_known(m) || m->job_running || m->rom_checking) return 0;
  if (m->rom_patch_offered && m->settings.rom_patch_enabled != 0 && m->settings.rom_patch_path[0] == '\0') return 0;
  // Disc profiles are judged by disc identity and the others by digests, never by both.
  if (disc_profile(m) ? !disc_accepted(m) : !digests_matched(m)) return 0;
  if (m->bios_used && !m->bios_verified) return 0;
  return 1;
}

int launcher_model_netplay_disc_ok(const LauncherModel* m) {
  if (m == nullptr || !m->netplay_enabled) return 0;
  if (!disc_profile(m)) return 1;
  // Asks for more than the launch gate: status exactly 1, a non-zero disc_info_b and a title.
  // Profiles without discs have already passed, even with no ROM chosen.
  return (m->rom_chosen && m->disc_status == 1 && m->disc_info_b != 0 && m->disc_title[0] != '\0') ? 1 : 0;
}

int launcher_model_setup_media_confirm_only(const LauncherModel* m) {
  return (m != nullptr && m->jobs_enabled && !m->setup_wizard_offered && has_prepare(m)) ? 1 : 0;
}

int launcher_model_setup_needs_bios_regen(const LauncherModel* m) {
  if (m == nullptr || !m->jobs_enabled || !m->bios_used || m->settings.bios_path[0] == '\0') return 0;
  return m->bios_needs_regen ? 1 : 0;
}

const char* launcher_model_setup_bios_regen_blocker(const LauncherModel* m) {
  // This also covers a null model, so the reads below need no test of their own. The first failing
  // condition supplies the text.
  if (launcher_model_setup_needs_bios_regen(m) == 0) return nullptr;
  if (m->job_running) return "Wait for the current job to finish";
  if (!has_prepare(m)) return "Generate is unavailable (project/SDK not found)";
  if (!m->rom_chosen || m->rom_path[0] == '\0' || !size_known(m)) return "Select a disc image first";
  if (!all_discs_ready(m)) return "Locate every disc of the set first";
  if (disc_profile(m) && !disc_accepted(m)) return "Disc image not accepted";
  return nullptr;
}

int launcher_model_can_start_bios_regen(const LauncherModel* m) {
  // A null blocker can also mean that no regeneration is needed, hence both tests.
  return (launcher_model_setup_needs_bios_regen(m) != 0 && launcher_model_setup_bios_regen_blocker(m) == nullptr) ? 1 : 0;
}

int launcher_model_can_finish_setup(const LauncherModel* m) {
  if (m == nullptr || m->job_running || !m->rom_chosen || m->rom_path[0] == '\0') return 0;
  if (m->bios_used && !m->bios_verified) return 0;
  if (!all_discs_ready(m)) return 0;
  // An offered wizard cannot be finished on a chosen ROM alone; the media must have been prepared
  // too.
  if (m->setup_wizard_offered && !m->media_prepared) return 0;
  if (disc_profile(m) && (!disc_accepted(m) || (m->netplay_enabled && m->disc_info_b == 0))) return 0;
  return 1;
}

void launcher_model_finish_setup(LauncherModel* m) {
  if (launcher_model_can_finish_setup(m) == 0) return;
  lm_persist_setup_sidecars(m);
  m->setup_open = false;
  m->job_status[0] = m->job_error[0] = '\0';
}

int launcher_model_can_advance_toolchain(const LauncherModel* m) {
  if (m == nullptr) return 0;
  if (!m->toolchain_step) return 1;
  if (m->job_running) return 0;
  // An installed toolchain with an unanswered update falls through and needs a download or a zip,
  // until launcher_model_skip_toolchain_update sets toolchain_keep_current.
  if (m->toolchain_installed && !update_pending(m)) return 1;
  return (m->toolchain_auto_download || m->toolchain_zip_path[0] != '\0') ? 1 : 0;
}

void launcher_model_skip_toolchain_update(LauncherModel* m) {
  if (m == nullptr || !m->toolchain_step || !m->toolchain_installed || !m->toolchain_update_available) return;
  m->toolchain_keep_current = true;
  launcher_text::copy(m->job_status, "Keeping current toolchain \u2014 continue with BIOS and disc.");
  m->setup_step = 1;
  m->job_error[0] = '\0';
}

void launcher_model_setup_start_bios_regen(LauncherModel* m) {
  if (launcher_model_can_start_bios_regen(m) == 0) return;
  // Must be set before regenerate, which clears setup_open and then relies on this flag to know
  // that the wizard asked.
  if (m->setup_open) m->bios_regen_requested = true;
  if (!m->job_running) launcher_bios::regenerate(m);
}

}  // extern "C"
