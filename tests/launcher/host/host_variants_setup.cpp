// Host configurations that switch on the setup views this program never shows:
//   snes   the SUPER NINTENDO settings file (config.ini sections of its own) read and written;
//          GBAVANTRO_HOST_IN_GAME=1 opens it as from a running game
//   setup  setup jobs with fake hooks: a preparation job that runs on its own thread for about a
//          second, reporting progress; a BIOS verifier that accepts any path.
// The setup variant reads GBAVANTRO_HOST_SYSTEM (the system name; set and empty means an empty
// name) and GBAVANTRO_HOST_REQUIRES_BUILD=1 (the build must be generated before play).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "host/host_variant.h"

namespace {

void snes_prepare(HostRun& run) {
  VantroLauncherCConfig& c = run.host.config;
  c.system_name = "SUPER NINTENDO";
  c.offers_vsync = 1;
  c.offers_display_aspect_ini = 1;
  const char* in_game = std::getenv("GBAVANTRO_HOST_IN_GAME");
  c.in_game = (in_game != nullptr && std::strcmp(in_game, "1") == 0) ? 1 : 0;
}

void snes_report(const HostRun& run) {
  const VantroLauncherCSettings& s = run.host.settings;
  std::printf("vsync_mode=%d\naspect_index=%d\nsample_rate=%d\n", s.vsync_mode, s.aspect_index, s.sample_rate);
}

const HostVariantRegistration kSnes({"snes", snes_prepare, snes_report});

// Every call of the fakes, for the report.
std::mutex g_calls_lock;
std::string g_calls;
std::atomic<int> g_job_calls{0};

void note(const std::string& call) {
  std::lock_guard<std::mutex> lock(g_calls_lock);
  g_calls += call + "\n";
}

int fake_verify(const char* path, VantroLauncherCBiosVerify* out) {
  note(std::string("bios_verify [") + (path != nullptr ? path : "(null)") + "]");
  out->verified = (path != nullptr && path[0] != '\0') ? 1 : 0;
  return out->verified;
}

constexpr int kJobSteps = 10;
constexpr auto kJobStep = std::chrono::milliseconds(100);

int fake_prepare(const char* input, char* output, int output_size, char* /*error*/, int /*error_size*/,
                 VantroLauncherProgressFn progress, LauncherPrepJob* job) {
  ++g_job_calls;
  note(std::string("prepare [") + (input != nullptr ? input : "(null)") + "]");
  for (int i = 1; i <= kJobSteps; ++i) {
    std::this_thread::sleep_for(kJobStep);
    if (progress != nullptr) progress(job, static_cast<float>(i) / kJobSteps, "Preparing fake build");
  }
  std::snprintf(output, static_cast<size_t>(output_size), "%s", input != nullptr ? input : "");
  return 1;
}

void setup_prepare(HostRun& run) {
  VantroLauncherCConfig& c = run.host.config;
  if (const char* name = std::getenv("GBAVANTRO_HOST_SYSTEM")) c.system_name = name;
  c.offers_setup_jobs = 1;
  c.force_setup_wizard = 1;
  c.offers_system_panel = 1;
  c.bios_verify = fake_verify;
  c.prepare_disc_progress = fake_prepare;
  c.setup_needs_media = 1;  // the job works on the chosen game file
  const char* required = std::getenv("GBAVANTRO_HOST_REQUIRES_BUILD");
  c.offers_setup_wizard = (required != nullptr && std::strcmp(required, "1") == 0) ? 1 : 0;
  std::snprintf(run.host.settings.bios_path, sizeof run.host.settings.bios_path, "%s", "fake/bios.bin");
}

void setup_report(const HostRun&) {
  std::lock_guard<std::mutex> lock(g_calls_lock);
  std::printf("job_calls=%d\n%s", g_job_calls.load(), g_calls.c_str());
}

const HostVariantRegistration kSetup({"setup", setup_prepare, setup_report});

}  // namespace
