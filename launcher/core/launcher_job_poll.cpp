// Taking a finished job's result on the launcher thread, once per frame.
#include <cstring>
#include <string>

#include "launcher/core/launcher_files.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_prep_job.h"
#include "launcher/core/launcher_text.h"

namespace {

// Added once per poll, not per second: from 0 a turn to 1.0 takes about 50 polls, so the spinner's
// speed follows the frame rate.
constexpr float kSpinnerStep = 0.02f;
constexpr int kRelaunchResult = 3;

// A private copy of the result, so the handlers run after g_prep_lock is released. disc_done needs
// that: it starts another job, which takes the same non-recursive mutex and clears the record.
struct Finished {
  int kind = 0;
  bool ok = false;
  std::string output;
  std::string error;
};

const char* or_default(const char* host, const char* fallback) {
  return launcher_text::empty(host) ? fallback : host;
}

// Progress, status and, once done, the result; false while the job runs or belongs elsewhere.
bool take(LauncherModel* m, Finished* out) {
  std::lock_guard<std::mutex> lock(g_prep_lock);
  if (g_prep_job.model != m) return false;
  if (g_prep_job.progress_updated != 0) {
    // A negative progress means no known fraction and leaves the model's last value, just as an
    // empty status keeps the last text.
    if (g_prep_job.progress >= 0.0f) m->job_progress = g_prep_job.progress;
    if (g_prep_job.status[0] != '\0') launcher_text::copy(m->job_status, g_prep_job.status);
    g_prep_job.progress_updated = 0;
  }
  if (g_prep_job.done == 0) return false;
  out->kind = g_prep_job.kind;
  out->ok = g_prep_job.ok != 0;
  // The job thread has terminated both texts before it sets done. The bound cuts them to what the
  // model's own arrays can hold.
  out->output.assign(g_prep_job.output, strnlen(g_prep_job.output, sizeof m->build_output_path - 1));
  out->error.assign(g_prep_job.error, strnlen(g_prep_job.error, sizeof m->job_error - 1));
  g_prep_job.model = nullptr;  // taken: a later poll finds nothing
  return true;
}

void make_swap_final(LauncherModel* m) {
  m->bios_swap_active = false;
  m->bios_pending_path[0] = m->bios_previous_path[0] = '\0';
  m->bios_regen_requested = false;
}

// Success does not depend on the output text. Only success moves the setup on to step 1; a failure
// leaves the step alone, so the player stays where the install was started.
void toolchain_done(LauncherModel* m, const Finished& job) {
  if (job.ok) {
    m->toolchain_keep_current = false;
    m->toolchain_installed = true;
    m->toolchain_update_available = false;
    launcher_text::copy(m->job_status, "Build tools ready \u2014 continue with BIOS and disc.");
    m->setup_step = 1;
    m->job_error[0] = '\0';
  } else {
    m->job_status[0] = '\0';
    launcher_text::copy(m->job_error, job.error.empty() ? "Toolchain install failed." : job.error.c_str());
  }
}

void build_done(LauncherModel* m, const Finished& job) {
  launcher_text::copy(m->build_output_path, job.output.c_str());
  make_swap_final(m);
  lm_persist_setup_sidecars(m);
  m->media_prepared = true;
  // Both tables are indexed by job kind, so their order must follow the kJob values. The empty
  // entries belong to kinds the poll hands to other handlers.
  static constexpr const char* kDone[] = {"", "Build complete.", "", "FMV optimize complete.", "FMV timing applied."};
  static constexpr const char* kRestarting[] = {"", "Build complete \u2014 restarting\u2026", "",
                                                "FMV optimize complete \u2014 restarting\u2026",
                                                "FMV timing applied \u2014 restarting\u2026"};
  const char* host = job.kind == kJobRebuild ? m->build_done_text : job.kind == kJobPgo ? m->pgo_done_text : m->fmv_done_text;
  launcher_text::copy(m->job_status, or_default(host, kDone[job.kind]));
  // A restart replaces even the host's own done text, and the result is set for the code that runs
  // the launcher.
  if (m->relaunch_after_build) {
    launcher_text::copy(m->job_status, kRestarting[job.kind]);
    m->result = kRelaunchResult;
  }
}

void disc_done(LauncherModel* m, const Finished& job) {
  launcher_model_set_rom(m, job.output.c_str());
  m->job_error[0] = '\0';
  // Without a rebuild to follow, the BIOS swap becomes final here. Otherwise it stays open, so
  // that job_failed can still restore the previous BIOS if the chained build fails.
  if (!m->auto_rebuild_after_disc || m->rebuild_fn == nullptr) {
    make_swap_final(m);
    m->media_prepared = true;
    launcher_text::copy(m->job_status, or_default(m->disc_ready_text, "Disc ready."));
    return;
  }
  launcher_text::copy(m->job_status, or_default(m->disc_ready_text, "Sources ready \u2014 starting build\u2026"));
  launcher_jobs::start(m, kJobRebuild, m->rom_path, "", or_default(m->rebuild_status_text, "Building game\u2026"));
}

void job_failed(LauncherModel* m, const Finished& job) {
  static constexpr const char* kFailed[] = {"Disc prepare failed.", "Rebuild failed.", "",
                                            "FMV optimize failed.", "FMV timing apply failed."};
  launcher_bios::restore_swap(m);
  m->job_status[0] = '\0';
  launcher_text::copy(m->job_error, job.error.empty() ? kFailed[job.kind] : job.error.c_str());
  // The request flag is read before it is cleared. Either condition brings the player back to
  // setup step 1, where a new attempt can begin.
  if (m->bios_regen_requested || m->setup_wizard_offered) {
    m->setup_open = true;
    m->setup_step = 1;
    m->bios_regen_requested = false;
  }
}

}  // namespace

extern "C" void launcher_model_poll_prepare_disc(LauncherModel* m) {
  if (m == nullptr || !m->job_running) return;
  m->job_spinner += kSpinnerStep;
  if (m->job_spinner > 1.0f) m->job_spinner = 0.0f;
  Finished job;
  if (!take(m, &job)) return;
  // Cleared before the handlers run, because disc_done may start a rebuild that sets it again.
  // Clearing it afterwards would stop the polling of that new job.
  m->job_running = false;
  m->job_progress = -1.0f;
  if (job.kind == kJobToolchain) {
    toolchain_done(m, job);
  } else if (!job.ok || job.output.empty()) {
    job_failed(m, job);
  } else if (job.kind == kJobPrepareDisc) {
    disc_done(m, job);
  } else {
    build_done(m, job);
  }
}
