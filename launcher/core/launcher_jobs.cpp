// Background jobs: one detached thread at a time runs a host function; the launcher thread
// polls the shared record once per frame and takes the result exactly once.
#include <cstring>
#include <system_error>
#include <thread>

#include "launcher/core/launcher_files.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_prep_job.h"
#include "launcher/core/launcher_text.h"

// The single job record. The detached thread keeps a pointer to it, so it has static storage and
// outlives the call that started the job.
LauncherPrepJob g_prep_job{};
std::mutex g_prep_lock;

namespace {

// A progress below zero means that no fraction is known.
constexpr float kIndeterminate = -1.0f;

const char* or_default(const char* host, const char* fallback) {
  return launcher_text::empty(host) ? fallback : host;
}

}  // namespace

// Handed to the host function and so called while the job runs. Several calls between two polls
// collapse into the latest values, and an empty status keeps the earlier text. It takes
// g_prep_lock, so the caller must not hold it.
extern "C" void prep_progress_cb(LauncherPrepJob* job, float progress, const char* status) {
  if (job == nullptr) return;
  std::lock_guard<std::mutex> lock(g_prep_lock);
  job->progress = progress;
  if (!launcher_text::empty(status)) launcher_text::copy(job->status, status);
  job->progress_updated = 1;
}

// The body of the job thread. The host function runs without the lock, so its progress calls can
// take it and the launcher thread can keep polling during a long job. The setup fields are read
// unlocked because start fills them before it creates the thread.
extern "C" void prep_thread_main(LauncherPrepJob* job) {
  // Output and error belong to this thread until done is set under the lock.
  job->output[0] = job->error[0] = '\0';
  int ok = 0;
  const int out_size = static_cast<int>(sizeof job->output);
  const int err_size = static_cast<int>(sizeof job->error);
  if (job->kind == kJobToolchain) {
    if (job->toolchain_fn != nullptr) {
      // An empty archive path is passed as null, so the host function can tell that no zip was
      // chosen.
      ok = job->toolchain_fn(job->toolchain_mode, job->zip_path[0] != '\0' ? job->zip_path : nullptr, job->error,
                             err_size, prep_progress_cb, job) != 0;
      // The toolchain function has no output buffer, so a fixed word fills the output on success.
      if (ok) launcher_text::copy(job->output, "ok");
    } else {
      launcher_text::copy(job->error, "No toolchain ensure callback.");
    }
  } else if (job->job_fn != nullptr) {
    ok = job->job_fn(job->input, job->output, out_size, job->error, err_size, prep_progress_cb, job) != 0;
  } else if (job->kind == kJobPrepareDisc && job->prepare_fn != nullptr) {
    // The plain prepare function is used only when no progress variant was given. It gets no
    // callback, so the progress stays indeterminate until the job ends.
    ok = job->prepare_fn(job->input, job->output, out_size, job->error, err_size) != 0;
  } else {
    // Indexed by job kind, like the text tables of the poll. The empty entry is for the toolchain
    // kind, which is handled above.
    static constexpr const char* kMissing[] = {"No prepare callback.", "No rebuild callback.", "",
                                               "No PGO optimize callback.", "No FMV timing optimize callback."};
    launcher_text::copy(job->error, kMissing[job->kind]);
  }
  // Host functions write into these buffers, so the last byte is forced to zero before the
  // launcher thread may read them.
  job->output[sizeof job->output - 1] = job->error[sizeof job->error - 1] = '\0';
  std::lock_guard<std::mutex> lock(g_prep_lock);
  // The result and done change under one lock, so a poll that sees done also sees the matching ok
  // and the finished texts. After this the thread leaves the record alone.
  job->ok = ok;
  job->done = 1;
}

namespace launcher_jobs {

// Fills the shared record and launches the thread. It does not test job_running, so callers must
// have done so: overwriting the record under a running thread would mix two jobs. The return is
// false only when no thread could be created.
bool start(LauncherModel* m, int kind, const char* input, const char* title, const char* status, int toolchain_mode) {
  {
    std::lock_guard<std::mutex> lock(g_prep_lock);
    // A full reset drops done, ok and the texts of the previous job. With an old done left in
    // place, the next poll would take a result that does not exist yet.
    g_prep_job = LauncherPrepJob{};
    g_prep_job.model = m;
    g_prep_job.progress = kIndeterminate;
    g_prep_job.kind = kind;
    g_prep_job.toolchain_mode = toolchain_mode;
    // The texts and function pointers are copied into the record, so the thread does not read the
    // model while the launcher thread changes it.
    launcher_text::copy(g_prep_job.input, input);
    launcher_text::copy(g_prep_job.zip_path, m->toolchain_zip_path);
    g_prep_job.prepare_fn = m->prepare_fn;
    switch (kind) {
      case kJobPrepareDisc: g_prep_job.job_fn = m->prepare_progress_fn; break;
      case kJobRebuild: g_prep_job.job_fn = m->rebuild_fn; break;
      case kJobPgo: g_prep_job.job_fn = m->pgo_fn; break;
      case kJobFmvTiming: g_prep_job.job_fn = m->fmv_timing_fn; break;
      default: g_prep_job.toolchain_fn = m->toolchain_ensure_fn; break;
    }
  }
  m->job_running = true;
  m->job_spinner = 0.0f;
  m->job_progress = kIndeterminate;
  m->job_error[0] = '\0';
  launcher_text::copy(m->job_title, title);
  launcher_text::copy(m->job_status, status);
  try {
    // Nobody joins the thread; the done flag in the record is the only sign that it has finished.
    std::thread(prep_thread_main, &g_prep_job).detach();
  } catch (const std::system_error&) {
    {
      std::lock_guard<std::mutex> lock(g_prep_lock);
      g_prep_job.model = nullptr;
    }
    m->job_running = false;
    launcher_text::copy(m->job_error, "Failed to start prepare thread.");
    m->job_status[0] = '\0';
    return false;
  }
  return true;
}

}  // namespace launcher_jobs

extern "C" {

void launcher_model_start_prepare_disc(LauncherModel* m, const char* path) {
  if (m == nullptr || m->job_running || launcher_text::empty(path)) return;
  if (m->prepare_fn == nullptr && m->prepare_progress_fn == nullptr) return;
  // A path that is already chosen is not set again, which spares a second identification. The job
  // then receives rom_path as the model holds it, not the caller's pointer.
  if (std::strcmp(path, m->rom_path) != 0) launcher_model_set_rom(m, path);
  lm_persist_setup_sidecars(m);
  launcher_jobs::start(m, kJobPrepareDisc, m->rom_path, "", or_default(m->prepare_status_text, "Preparing disc image\u2026"));
}

void launcher_model_start_rebuild(LauncherModel* m) {
  if (m == nullptr || m->job_running || m->rebuild_fn == nullptr) return;
  if (!m->rom_chosen) {
    launcher_text::copy(m->job_error, "Select a ROM before rebuilding.");
    return;
  }
  launcher_jobs::start(m, kJobRebuild, m->rom_path, "", or_default(m->rebuild_status_text, "Building game\u2026"));
}

// Opens the confirmation only; the job starts in the accept function.
void launcher_model_request_pgo_optimize(LauncherModel* m) {
  if (m != nullptr && !m->job_running && m->pgo_fn != nullptr) m->pgo_confirm_open = true;
}

void launcher_model_pgo_confirm_cancel(LauncherModel* m) {
  if (m != nullptr) m->pgo_confirm_open = false;
}

// Checks everything again, since the model may have changed while the question was open. The
// dialog closes first, so every refusal also leaves it closed and only the error text remains.
void launcher_model_pgo_confirm_accept(LauncherModel* m) {
  if (m == nullptr) return;
  m->pgo_confirm_open = false;
  if (m->job_running || m->pgo_fn == nullptr) return;
  if (!m->rom_chosen) {
    launcher_text::copy(m->job_error, "Select a disc image before optimizing FMV.");
    return;
  }
  launcher_jobs::start(m, kJobPgo, m->rom_path, "Optimize FMV Playback",
                       or_default(m->pgo_status_text, "Optimizing FMV (instrument \u2192 train \u2192 rebuild)\u2026"));
}

void launcher_model_request_fmv_timing_optimize(LauncherModel* m) {
  if (m != nullptr && !m->job_running && m->fmv_timing_fn != nullptr) m->fmv_confirm_open = true;
}

void launcher_model_fmv_timing_confirm_cancel(LauncherModel* m) {
  if (m != nullptr) m->fmv_confirm_open = false;
}

// Follows the same order as the PGO accept: close the dialog, check the job and its function, then
// require a chosen game.
void launcher_model_fmv_timing_confirm_accept(LauncherModel* m) {
  if (m == nullptr) return;
  m->fmv_confirm_open = false;
  if (m->job_running || m->fmv_timing_fn == nullptr) return;
  if (!m->rom_chosen) {
    launcher_text::copy(m->job_error, "Select a disc image before applying FMV timing.");
    return;
  }
  launcher_jobs::start(m, kJobFmvTiming, m->rom_path, "Apply FMV Timing Opt",
                       or_default(m->fmv_status_text, "Regenerating sources and rebuilding\u2026"));
}

// Settles the toolchain step with as little work as possible: skip it when it is not offered,
// reuse an installed one, and start a job only when something must be installed or updated.
void launcher_model_start_ensure_toolchain(LauncherModel* m) {
  if (m == nullptr || m->job_running) return;
  if (!m->toolchain_step) {
    m->toolchain_installed = true;
    m->setup_step = 1;
    return;
  }
  // An update the player has declined does not count. With an update available and keep_current
  // false, pending is true and the shortcut below is passed over even though tools are installed.
  const bool pending = m->toolchain_update_available && !m->toolchain_keep_current;
  // The host's check runs only while the model does not already know of an installation; non-zero
  // means the tools are present.
  if (!pending && (m->toolchain_installed || (m->toolchain_check_fn != nullptr && m->toolchain_check_fn() != 0))) {
    m->toolchain_installed = true;
    launcher_text::copy(m->job_status, "Using existing portable toolchain.");
    m->setup_step = 1;
    m->job_error[0] = '\0';
    return;
  }
  if (m->toolchain_ensure_fn == nullptr) {
    launcher_text::copy(m->job_error, "Toolchain install is not available in this build.");
    return;
  }
  if (!m->toolchain_auto_download && m->toolchain_zip_path[0] == '\0') {
    launcher_text::copy(m->job_error,
                        "Select the portable cmake/clang toolchain archive (.zip) or enable automatic download.");
    return;
  }
  const bool update = pending && m->toolchain_installed;
  const char* title = update ? "Updating build tools\u2026" : "Installing build tools\u2026";
  const char* status = !m->toolchain_auto_download ? "Installing toolchain from zip\u2026"
                       : update                     ? "Downloading toolchain update\u2026"
                                                    : "Downloading portable cmake/clang\u2026";
  // The mode is 0 for a zip, 1 for a first download and 2 for a downloaded update. Without
  // automatic download it is 0 even when an update is pending, because the chosen archive is the
  // source.
  launcher_jobs::start(m, kJobToolchain, "", title, status, !m->toolchain_auto_download ? 0 : update ? 2 : 1);
}

}  // extern "C"
