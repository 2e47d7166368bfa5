#include "runner/services/observe_server.h"

#include <cstdio>

#include "debug/server/json_writer.h"
#include "debug/snapshot/snapshot.h"
#include "overlay/self_heal/self_heal.h"
#include "platform/run_files.h"
#include "runner/services/command_hook.h"
#include "runner/startup/game_session.h"
#include "runner/window/window_run.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro {
namespace {

constexpr int kWordDigits = 8;  // "0x%08X"

// Read on the game's thread, through the slot.
std::string windowed_status(const GameSession& s) {
  std::string text;
  debug::JsonWriter w(text);
  w.begin_object().member("ok", true).member("run", "windowed").member("parked", false);
  w.key("pc").hex(g_cpu.R[15], kWordDigits, "0x", true).member("frame", s.ppu->frame_count);
  w.member("vblank_starts", static_cast<std::uint64_t>(g_runtime_vblank_starts)).end_object();
  return text;
}

}  // namespace

ObserveServer::ObserveServer(GameSession& session) : session_(session) {}

ObserveServer::~ObserveServer() { stop(); }

debug::TcpDebugServer::Context ObserveServer::context() {
  GameSession& s = session_;
  debug::TcpDebugServer::Context ctx;
  ctx.arm = &g_cpu;
  ctx.bus = s.bus.get();
  ctx.ppu = s.ppu.get();
  ctx.savestate_save = [this](const std::string& path, std::string& error) {
    error = platform::run_file_refusal("savestate_save", path);
    return error.empty() && queue_state(ObserveSlot::Kind::kSave, path, error);
  };
  ctx.savestate_load = [this](const std::string& path, std::string& error) {
    return queue_state(ObserveSlot::Kind::kLoad, path, error);
  };
  // The router copies the trace ring through with_machine; the miss list is built here on the
  // game's thread too.
  ctx.runtime_trace = [](RuntimeTraceEntry* out, unsigned max) {
    return unsigned{runtime_trace_copy_recent(out, max)};
  };
  ctx.misses_query = [this] {
    std::string text = "{\"ok\":false,\"error\":\"shutting down\"}";
    with_machine([&] { text = self_heal_misses_json(); });
    return text;
  };
  // The router already runs status requests through with_machine.
  ctx.run_status = [&s] { return windowed_status(s); };
  ctx.command_hook = make_command_hook(s.options);
  ctx.with_machine = [this](const std::function<void()>& body) { return with_machine(body); };
  return ctx;
}

void ObserveServer::start(int port) {
  server_ = std::make_unique<debug::TcpDebugServer>();
  thread_ = std::thread([this, port, ctx = context()] { server_->run(port, ctx); });
  std::fprintf(stderr,
               "[gbavantro:runtime] windowed observe TCP on 127.0.0.1:%d (reads, touch_*, game commands, queued "
               "savestates; no step)\n",
               port);
}

bool ObserveServer::queue_state(ObserveSlot::Kind kind, const std::string& path, std::string& error) {
  ObserveSlot::Request request;
  request.kind = kind;
  request.path = path;
  return slot_.submit(request, error);
}

// A body that asks for the machine while the game's thread already serves it runs at once: it
// must not wait on the slot it is being served from.
bool ObserveServer::with_machine(const std::function<void()>& body) {
  if (ObserveSlot::serving_here()) {
    body();
    return true;
  }
  ObserveSlot::Request request;
  request.kind = ObserveSlot::Kind::kMachine;
  request.body = &body;
  std::string error;
  return slot_.submit(request, error);
}

bool ObserveServer::serve(bool loads_allowed) {
  return slot_.serve(loads_allowed, [this](ObserveSlot::Request& request) { run_request(request); });
}

void ObserveServer::run_request(ObserveSlot::Request& request) {
  GameSession& s = session_;
  switch (request.kind) {
    case ObserveSlot::Kind::kMachine:
      (*request.body)();
      request.ok = true;
      return;
    case ObserveSlot::Kind::kSave:
      request.ok = debug::save_state(request.path.c_str(), snapshot_context(s), &request.error);
      break;
    case ObserveSlot::Kind::kLoad:
      // load_state_file sets the last-presented marker one frame back, so the restored frame
      // is presented again.
      request.ok = load_state_file(s, request.path, &request.error);
      if (request.ok && s.window_run != nullptr && s.window_run->pacer) s.window_run->pacer->reset();
      break;
  }
  const char* what = request.kind == ObserveSlot::Kind::kSave ? "saved" : "loaded";
  std::printf("observer_savestate_%s path=\"%s\" ok=%d\n", what, request.path.c_str(), request.ok ? 1 : 0);
  std::fflush(stdout);
}

void ObserveServer::stop() {
  slot_.shut_down();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

}  // namespace gbavantro
