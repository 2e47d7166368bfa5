// BIOS status and the BIOS-switch confirmation. The host verifier decides; a BIOS that needs a
// rebuild of the game is swapped in only until a build job succeeds.
#include <cstring>
#include <string>

#include "launcher/core/launcher_files.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_prep_job.h"
#include "launcher/core/launcher_text.h"

namespace {

// Keeps the chosen BIOS path and its status in step with the host's verifier. A request is first
// reduced to a storable path, then verified: a good BIOS is stored and persisted, a bad one is
// refused, and one that needs a rebuild waits in bios_pending_path for accept or cancel. Accepting
// it, or asking for it inside setup, starts a swap: the old path moves to bios_previous_path and
// bios_swap_active guards it, so restore_swap can put it back. The refresh recomputes the status
// fields and wipes the message, so text that must survive is set again after it.
constexpr const char* kVerifyFailed = "BIOS verification failed.";
constexpr const char* kUsingOpenBios = "Using OpenBIOS.";
constexpr const char* kNotFound = "BIOS file not found.";
constexpr const char* kNeedsRebuild =
    "This retail BIOS is not compiled into the current build. Generate & rebuild to add it (or Use OpenBIOS).";
constexpr const char* kPathTooLong = "The chosen path is too long.";
constexpr std::size_t kPathChars = 511;

// The stored form of a chosen BIOS: absolute when that fits, else as given; false when even the
// given path does not fit (a cut path would name another file).
bool stored_form(const char* path, std::string* out) {
  out->clear();
  if (launcher_text::empty(path)) return true;
  const std::string absolute = launcher_files::absolute_path(path);
  // With a 505-character relative path whose absolute form has 530 characters, this test fails and
  // the path is kept as given.
  if (!absolute.empty() && absolute.size() <= kPathChars) {
    *out = absolute;
    return true;
  }
  if (std::strlen(path) > kPathChars) return false;
  *out = path;
  return true;
}

// The chosen BIOS stays; the message says why the other choice was not taken and names its file.
void refuse(LauncherModel* m, const char* path, const char* message) {
  // The verified, notice and rebuild flags are left alone because they still describe the BIOS
  // that stays selected.
  launcher_text::copy(m->bios_message, message[0] != '\0' ? message : kVerifyFailed);
  launcher_text::copy(m->bios_refused_name, launcher_files::file_name_part(path != nullptr ? path : ""));
  m->bios_refused = true;
}

void clear_swap(LauncherModel* m) {
  m->bios_pending_path[0] = '\0';
  m->bios_swap_active = false;
  m->bios_previous_path[0] = '\0';
}

}  // namespace

namespace launcher_bios {

// Does nothing without an active swap, so callers need not check. The path is copied back before
// clear_swap erases it, and the sidecars are written last so that they hold the restored choice.
void restore_swap(LauncherModel* m) {
  if (!m->bios_swap_active) return;
  launcher_text::copy(m->settings.bios_path, m->bios_previous_path);
  clear_swap(m);
  launcher_model_refresh_bios_status(m);
  lm_persist_setup_sidecars(m);
}

}  // namespace launcher_bios

extern "C" {

void launcher_model_refresh_bios_status(LauncherModel* m) {
  if (m == nullptr) return;
  // The outcomes below start from all flags off, so an early return after a failed verifier call
  // means not verified.
  m->bios_verified = m->bios_notice = m->bios_needs_regen = m->bios_refused = false;
  m->bios_message[0] = m->bios_refused_name[0] = '\0';
  if (!m->bios_used) {
    m->bios_verified = true;
    return;
  }
  VantroLauncherCBiosVerify record{};
  if (m->settings.bios_path[0] == '\0') {
    if (m->bios_verify_fn != nullptr) {
      // An empty path is put to the verifier too, so the host can reject running without a file or
      // word its own message; needs_rebuild is not read for it.
      if (m->bios_verify_fn("", &record) == 0) {
        launcher_text::copy(m->bios_message, kVerifyFailed);
        return;
      }
      m->bios_verified = record.verified != 0;
      m->bios_notice = record.notice != 0;
      // Terminated by hand because the host may have filled the whole array.
      record.message[sizeof record.message - 1] = '\0';
      if (record.message[0] != '\0') {
        launcher_text::copy(m->bios_message, record.message);
        return;
      }
      if (!m->bios_verified) return;
    } else {
      m->bios_verified = true;
    }
    launcher_text::copy(m->bios_message, kUsingOpenBios);
    return;
  }
  if (m->bios_verify_fn != nullptr) {
    if (m->bios_verify_fn(m->settings.bios_path, &record) == 0) {
      launcher_text::copy(m->bios_message, kVerifyFailed);
      return;
    }
    m->bios_verified = record.verified != 0;
    m->bios_notice = record.notice != 0;
    m->bios_needs_regen = record.needs_rebuild != 0;
    record.message[sizeof record.message - 1] = '\0';
    launcher_text::copy(m->bios_message, record.message);
    return;
  }
  if (launcher_files::readable(m->settings.bios_path)) {
    m->bios_verified = true;
  } else {
    launcher_text::copy(m->bios_message, kNotFound);
  }
}

// Stores the path without asking for confirmation and ends any swap, so there is no earlier BIOS
// to go back to. A path that does not fit leaves everything as it was.
void launcher_model_set_bios_path(LauncherModel* m, const char* path) {
  if (m == nullptr) return;
  std::string stored;
  if (!stored_form(path, &stored)) return;
  launcher_text::copy(m->settings.bios_path, stored.c_str());
  clear_swap(m);
  launcher_model_refresh_bios_status(m);
  lm_persist_setup_sidecars(m);
}

void launcher_model_request_bios_path(LauncherModel* m, const char* path) {
  if (m == nullptr) return;
  std::string chosen;
  if (!stored_form(path, &chosen)) {
    refuse(m, path, kPathTooLong);
    return;
  }
  const char* current = m->settings.bios_path;
  // Paths compare exactly: on this system two spellings that differ in case are two files.
  if (chosen.empty() ? current[0] == '\0' : chosen == current) return;
  if (m->bios_verify_fn == nullptr) {
    launcher_model_set_bios_path(m, chosen.c_str());
    return;
  }
  VantroLauncherCBiosVerify record{};
  if (m->bios_verify_fn(chosen.c_str(), &record) == 0) {
    // A failed call may leave a half-filled record, so it is reset. A file then counts as needing
    // a rebuild and goes to confirmation, while the empty path ends in refuse.
    record = VantroLauncherCBiosVerify{};
    launcher_text::copy(record.message, kVerifyFailed);
    record.needs_rebuild = chosen.empty() ? 0 : 1;
  }
  record.message[sizeof record.message - 1] = '\0';
  if (record.verified != 0 && record.needs_rebuild == 0) {
    launcher_model_set_bios_path(m, chosen.c_str());
    return;
  }
  if (record.verified == 0 && record.needs_rebuild == 0) {
    refuse(m, chosen.c_str(), record.message);
    return;
  }
  launcher_text::copy(m->bios_pending_path, chosen.c_str());
  launcher_text::copy(m->bios_message, record.message[0] != '\0' ? record.message : kNeedsRebuild);
  m->bios_refused = false;  // the message is about the BIOS waiting for its confirmation
  m->bios_refused_name[0] = '\0';
  if (!m->setup_open) {
    m->bios_confirm_open = true;
    return;
  }
  // Inside the setup wizard the switch applies at once.
  char shown[sizeof m->bios_message];
  // The refresh below clears bios_message, so the reason is kept here and put back if the verifier
  // gives none.
  launcher_text::copy(shown, m->bios_message);
  // Going from A to B and then to C keeps A as the previous path, which is the one restore_swap
  // must return to.
  if (!m->bios_swap_active) launcher_text::copy(m->bios_previous_path, m->settings.bios_path);
  launcher_text::copy(m->settings.bios_path, chosen.c_str());
  m->bios_swap_active = true;
  launcher_model_refresh_bios_status(m);
  if (m->bios_message[0] == '\0') launcher_text::copy(m->bios_message, shown);
}

void launcher_model_bios_confirm_cancel(LauncherModel* m) {
  if (m == nullptr) return;
  m->bios_confirm_open = false;
  m->bios_pending_path[0] = '\0';
  if (m->bios_regen_requested) {
    m->bios_regen_requested = false;
    m->setup_open = true;
  }
  launcher_model_refresh_bios_status(m);
}

void launcher_model_bios_confirm_accept(LauncherModel* m) {
  // While a job runs, the dialog stays open and nothing is swapped.
  if (m == nullptr || m->job_running) return;
  m->bios_confirm_open = false;
  launcher_text::copy(m->bios_previous_path, m->settings.bios_path);
  launcher_text::copy(m->settings.bios_path, m->bios_pending_path);
  // Must be set before the branch below, as restore_swap does nothing without it.
  m->bios_swap_active = true;
  launcher_model_refresh_bios_status(m);
  if (m->jobs_enabled) {
    launcher_bios::regenerate(m);
  } else {
    // Without jobs the BIOS can never be built in: the accepted BIOS must not stay chosen.
    launcher_bios::restore_swap(m);
  }
  m->bios_regen_requested = false;
}

void launcher_model_bios_play_prompt(LauncherModel* m) {
  if (m != nullptr) m->bios_play_prompt = true;
}

void launcher_model_bios_play_cancel(LauncherModel* m) {
  if (m != nullptr) m->bios_play_prompt = false;
}

void launcher_model_bios_play_use_openbios(LauncherModel* m) {
  if (m == nullptr) return;
  m->bios_play_prompt = false;
  launcher_model_request_bios_path(m, "");
}

void launcher_model_bios_play_generate(LauncherModel* m) {
  if (m == nullptr || m->job_running) return;
  m->bios_play_prompt = false;
  if (m->jobs_enabled) {
    launcher_bios::regenerate(m);
  } else {
    launcher_bios::restore_swap(m);
  }
}

}  // extern "C"
