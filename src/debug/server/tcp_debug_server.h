// The local debug and automation server: one client at a time on 127.0.0.1, one request per
// line, one single-line JSON reply per request. Requests are not parsed as JSON: a line is a
// request when it holds a quoted command word and its quoted argument keys.
//
// The game runner hands the server everything it may touch in a Context. In a "--tcp" run the
// main thread runs the server while a worker thread runs the guest; an observe run serves a
// second Context from a thread of its own beside the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "runtime/core/runtime_arm.h"

namespace armv4t {
struct CPUState;
}
namespace gba {
class GbaBus;
class GbaPpu;
}  // namespace gba

namespace gbavantro::debug {

class TcpDebugServer {
 public:
  // What the server may touch; filled by the game runner, passed to run by const reference.
  // A member left empty or null makes the commands that need it answer their own error.
  struct Context {
    armv4t::CPUState* cpu = nullptr;  // registers when arm is null
    ArmCpuState* arm = nullptr;       // the guest CPU state, preferred
    gba::GbaBus* bus = nullptr;
    gba::GbaPpu* ppu = nullptr;
    std::function<bool()> step;       // one video frame, to the next VBlank start
    // One guest slice. A refusal (nothing ran) leaves its reason in error; a slice that ran and
    // failed leaves error empty.
    std::function<bool(std::string& error)> step_inst;
    std::function<bool(const std::string& path, std::string& error)> savestate_save;
    std::function<bool(const std::string& path, std::string& error)> savestate_load;
    // The number of footprints written; a refused or failed write leaves its reason in error.
    std::function<unsigned(const std::string& path, std::string& error)> fp_save;
    std::function<unsigned(RuntimeTraceEntry* out, unsigned max)> runtime_trace;
    const std::uint64_t* irq_entries = nullptr;
    const std::uint64_t* swi_entries = nullptr;
    const std::uint64_t* halt_steps = nullptr;
    const std::uint64_t* vblank_irqs_raised = nullptr;
    const std::uint64_t* steps = nullptr;
    const std::uint64_t* cycles_elapsed = nullptr;
    const std::uint32_t* last_step_cycles = nullptr;
    const std::uint64_t* frame = nullptr;
    std::function<std::string()> misses_query;
    std::function<void()> resume;
    std::function<void()> pause;
    std::function<std::string()> run_status;
    std::function<bool(const std::string& line, std::string& reply)> command_hook;
    // Runs a reading or writing of the machine where no guest code runs beside it: at once
    // while the guest is parked, otherwise on the guest's own thread between two slices.
    // False when the machine could not be reached (the body did not run). Empty: the body
    // runs at once on the server's thread.
    std::function<bool(const std::function<void()>& body)> with_machine;
    // The line of the guest fault that ended the run, empty while none has. The reply that
    // meets a fault carries it as "guest_fault", and the service then ends as after "quit".
    // Empty: guest faults are not the server's business (the run ends them by itself).
    std::function<std::string()> guest_fault;
    // A state save or load parks a running guest and leaves it parked (a "--tcp" run): their
    // replies then say "run":"paused".
    bool state_files_pause = false;
  };

  TcpDebugServer();
  ~TcpDebugServer();
  TcpDebugServer(const TcpDebugServer&) = delete;
  TcpDebugServer& operator=(const TcpDebugServer&) = delete;

  // Serves until a "quit" request, stop() or end_on_guest_fault(). False when start-up failed.
  // Blocks throughout.
  bool run(int port, const Context& ctx);
  // Any thread, any time: before run, during it or after it ended.
  void stop();
  // Any thread, once the guest faulted with no request in service (it was running freely), so
  // nobody would ask for the reply that carries the fault. Ends the service as stop() does,
  // except that a connected client first gets that reply (the one any request would now get) as
  // a line of its own. A client blocked sending or not reading may hold the end up: stop()
  // still ends it at once.
  void end_on_guest_fault();

  // The router: one request line to one reply (the reply is emptied first). quit asks the
  // server to end after sending the reply; step_failed says a stepping callback returned false.
  static void dispatch(const Context& ctx, std::string_view line, std::string& reply, bool& quit,
                       bool& step_failed);
  // The reply every request gets once the guest has faulted, its line in "guest_fault". False,
  // the reply untouched, while the guest has not faulted.
  static bool guest_fault_reply(const Context& ctx, std::string& reply);

 private:
  void serve_client(int client, const Context& ctx, bool& quit_service);
  void end_client();

  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> ended_by_guest_fault_{false};
  // Serialises publishing, shutting down and closing of the two sockets, so stop() never acts
  // on a descriptor number that run() already closed and the system handed out again.
  std::mutex socket_mutex_;
  std::atomic<int> listen_socket_{-1};
  std::atomic<int> client_socket_{-1};
};

// Argument scanners and reply builders every command handler shares.
// The key is passed with its quotes ("\"addr\""). Decimal, or hexadecimal after 0x / 0X;
// blanks and double quotes before the number are skipped, tabs are not; overflow wraps.
bool extract_uint(std::string_view line, std::string_view key, std::uint64_t& out);
// A double-quoted value; a backslash makes the next byte literal.
bool extract_string(std::string_view line, std::string_view key, std::string& out);
// Replaces the reply with {"ok":false,"error":"<message>"}, the message escaped for JSON.
void emit_error(std::string& reply, std::string_view message);
inline void emit_error(std::string& reply, const char* message) {
  emit_error(reply, std::string_view(message != nullptr ? message : ""));
}
// Appends the bytes as one quoted string of lowercase hex digit pairs.
void json_emit_hex(std::string& out, const void* data, std::size_t count);

}  // namespace gbavantro::debug
