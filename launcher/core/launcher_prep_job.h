// The one background job record, shared between the launcher thread and the job thread under
// g_prep_lock. The host's job functions receive it as an opaque pointer with the progress
// callback.
#pragma once

#include <mutex>

#include "launcher/core/launcher_records.h"

struct LauncherPrepJob {
  LauncherModel* model;  // null when no job is pending
  char input[512];
  char output[512];
  char error[256];
  char status[256];
  char zip_path[512];
  float progress;        // -1 indeterminate
  int kind;              // LauncherJobKind
  int toolchain_mode;    // 0 install from the zip, 1 install by download, 2 update by download
  int ok;
  int done;
  int progress_updated;
  // Host functions, copied when the job starts: the job thread never reads the model.
  VantroLauncherPrepareFn prepare_fn;
  VantroLauncherJobFn job_fn;
  VantroLauncherToolchainEnsureFn toolchain_fn;
};

enum LauncherJobKind { kJobPrepareDisc = 0, kJobRebuild = 1, kJobToolchain = 2, kJobPgo = 3, kJobFmvTiming = 4 };

extern LauncherPrepJob g_prep_job;
extern std::mutex g_prep_lock;

extern "C" {
void prep_thread_main(LauncherPrepJob* job);
void prep_progress_cb(LauncherPrepJob* job, float progress, const char* status);
}

namespace launcher_jobs {

// Steps shared by every start: the job record, the model's job fields and the thread. Returns
// false (with job_error set) when the thread could not start.
bool start(LauncherModel* model, int kind, const char* input, const char* title, const char* status,
           int toolchain_mode = 0);

}  // namespace launcher_jobs

namespace launcher_bios {

// Puts the BIOS chosen before a swap back (the swap never became final): status refreshed and
// the remembered paths written again.
void restore_swap(LauncherModel* model);
// Rebuild with the swapped-in BIOS, or open the setup wizard when that is not possible.
void regenerate(LauncherModel* model);

}  // namespace launcher_bios
