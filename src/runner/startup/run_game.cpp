// The game runner's top level: start-up, the split into the run modes, and the guards that
// leave no hook of this run behind in the process-wide runtime.
#include <memory>

#include "host/window/host_window.h"
#include "platform/run_files.h"
#include "runner/startup/game_session.h"
#include "runner/startup/runtime.h"
#include "runner/startup/stop_signals.h"
#include "runner/services/tcp_run.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"
#include "runtime/core/runtime_hooks.h"

namespace gbavantro {
namespace {

// Whatever way run_game returns, no hook or published pointer may outlive the machine: the hooks
// capture the session, and a live sampler (GBAVANTRO_SAMPLE_LIVE_SECONDS) reads through the
// published bus and picture processor from its own thread.
struct RunGuards {
  ~RunGuards() {
    runtime_set_vblank_input_hook({});  // ClearVblankInputHook
    runtime_set_frame_start_hook({});   // ClearFrameStartHook
    set_active_bus(nullptr);
    set_active_ppu(nullptr);
    g_runtime_ram_dispatch_hook = nullptr;
    g_runtime_force_interp_hook = nullptr;
    platform::clear_run_files();
  }
};

// SDL's records of this thread: the run is on a thread of ours (the guest thread), which SDL
// does not clean up after. Declared before the session, so they go after the window and audio.
struct HostThreadRelease {
  ~HostThreadRelease() { HostWindow::release_thread_state(); }
};

}  // namespace

int run_game(int argc, char** argv, const RunOptions& options) {
  // From the first step on, before anything is read or a window opens: a stop during start-up
  // is kept and ends the run at its first frame, through the normal end.
  HostThreadRelease host_thread;
  StopSignals signals;
  auto session = std::make_unique<GameSession>(options);
  // Destroyed before the session: nothing may reach its bus or picture processor once they go.
  RunGuards guards;
  if (!start_game(argc, argv, *session)) return 1;
  if (session->args.tcp_port >= 1) return run_debug_server_mode(*session);
  return run_frames_mode(*session);
}

}  // namespace gbavantro
