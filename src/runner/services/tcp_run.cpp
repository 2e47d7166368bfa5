#include "runner/services/tcp_run.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "debug/snapshot/snapshot.h"
#include "debug/server/tcp_debug_server.h"
#include "overlay/loader/overlay_loader.h"
#include "overlay/self_heal/self_heal.h"
#include "platform/given_descriptors.h"
#include "platform/run_files.h"
#include "runner/services/command_hook.h"
#include "runner/debug_modes/dev_records.h"
#include "runner/startup/exit_reports.h"
#include "runner/startup/game_session.h"
#include "runner/startup/remembered_images.h"
#include "runner/startup/stop_signals.h"
#include "runner/services/tcp_worker.h"
#include "runtime/core/footprint_files.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro {
namespace {

debug::TcpDebugServer::Context server_context(GameSession& s, TcpGuestWorker& worker) {
  debug::TcpDebugServer::Context ctx;
  ctx.arm = &g_cpu;
  ctx.bus = s.bus.get();
  ctx.ppu = s.ppu.get();
  // A stop request fails the next step, so a long "run_frames" ends with the run.
  ctx.step = [&worker] { return !stop_requested() && worker.step(); };
  ctx.step_inst = [&worker](std::string& error) { return worker.step_inst(error); };
  ctx.savestate_save = [&s, &worker](const std::string& path, std::string& error) {
    error = platform::run_file_refusal("savestate_save", path);
    if (!error.empty() || !worker.park(error)) return false;
    return debug::save_state(path.c_str(), snapshot_context(s), &error);
  };
  ctx.savestate_load = [&s, &worker](const std::string& path, std::string& error) {
    if (!worker.park(error)) return false;
    return load_state_file(s, path, &error);
  };
  ctx.fp_save = [](const std::string& path, std::string& error) {
    error = platform::run_file_refusal("fp_save", path);
    if (!error.empty()) return 0u;
    // Footprints sent to standard output have it to themselves: the session's lines move to
    // standard error from here on.
    platform::reserve_standard_output_for(path);
    return unsigned{save_footprint_file(path.c_str(), &error)};
  };
  ctx.runtime_trace = [](RuntimeTraceEntry* out, unsigned max) { return unsigned{runtime_trace_copy_recent(out, max)}; };
  ctx.irq_entries = &g_runtime_irq_entries;
  ctx.swi_entries = &g_runtime_swi_entries;
  ctx.halt_steps = &s.counters.halted_slices;
  ctx.vblank_irqs_raised = &g_runtime_vblank_irqs_raised;
  ctx.steps = &s.counters.steps;
  ctx.cycles_elapsed = &g_runtime_cycles;
  ctx.last_step_cycles = &s.counters.last_step_cycles;
  ctx.frame = &s.counters.frame;
  ctx.misses_query = [] { return self_heal_misses_json(); };
  ctx.resume = [&worker] { worker.resume(); };
  ctx.pause = [&worker] { worker.pause(); };
  ctx.run_status = [&worker] { return worker.run_status(); };
  ctx.command_hook = make_command_hook(s.options);
  ctx.with_machine = [&worker](const std::function<void()>& body) { return worker.with_machine(body); };
  ctx.guest_fault = [&worker] { return worker.guest_fault(); };
  ctx.state_files_pause = true;
  return ctx;
}

// Ends the service when the run must end while the server may wait for a client or a request.
// SIGINT and SIGTERM end it as a "quit" request does. A guest that faulted running freely ends
// it too: a fault met by a request ends the session on that request's reply, but one met with
// nothing asked would otherwise leave the server waiting for good. A client that holds that end
// up (not reading, or blocked mid-reply) is cut off after a short grace.
class RunEndWatch {
 public:
  RunEndWatch(debug::TcpDebugServer& server, TcpGuestWorker& worker)
      : thread_([this, &server, &worker] {
          std::unique_lock<std::mutex> lock(mutex_);
          std::optional<Clock::time_point> fault_ended_at;
          while (!done_) {
            if (stop_requested()) {
              server.stop();
              return;
            }
            if (!fault_ended_at && !worker.guest_fault().empty()) {
              server.end_on_guest_fault();
              fault_ended_at = Clock::now();
            } else if (fault_ended_at && Clock::now() - *fault_ended_at >= kFaultEndGrace) {
              server.stop();
              return;
            }
            woken_.wait_for(lock, kPollInterval);
          }
        }) {}
  ~RunEndWatch() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    woken_.notify_all();
    thread_.join();
  }
  RunEndWatch(const RunEndWatch&) = delete;
  RunEndWatch& operator=(const RunEndWatch&) = delete;

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kPollInterval{20};
  static constexpr std::chrono::milliseconds kFaultEndGrace{500};
  std::mutex mutex_;
  std::condition_variable woken_;
  bool done_ = false;
  std::thread thread_;  // last: started once the members above exist
};

}  // namespace

int run_debug_server_mode(GameSession& s) {
  s.counters.frame = s.ppu->frame_count;
  s.battery->start(s.counters.frame);
  start_dev_records(s);
  install_frame_start_hook(s);
  bool served = false;
  {
    TcpGuestWorker worker(s);
    if (worker.start()) {
      debug::TcpDebugServer server;
      const RunEndWatch watch(server, worker);
      served = server.run(s.args.tcp_port, server_context(s, worker));
    } else {
      std::fprintf(stderr, "[gbavantro:runtime] --tcp: could not start the guest worker thread\n");
    }
    worker.quit_and_join();
  }
  const bool traced = finish_wram_trace(s);
  const bool flushed = s.battery->flush();
  remember_images_if_due(s);
  write_session_diagnostics(s, "exit", s.ppu->frame_count);
  overlay_loader_shutdown();
  write_exit_reports(s);
  const bool faulted = runtime_guest_fault_pending();  // the server has ended the session on it
  runtime_shutdown();
  return served && flushed && traced && !faulted ? 0 : 1;
}

}  // namespace gbavantro
