// The observe server: the debug protocol beside a running game window. Its thread frames
// request lines and answers touch commands (the hub locks for itself); everything that touches
// the machine (reads, status, saves and loads) waits in a one-entry slot that the host pump
// serves on the game's thread between frames, so it never runs beside guest code.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "debug/server/tcp_debug_server.h"
#include "runner/services/observe_slot.h"

namespace gbavantro {

struct GameSession;

class ObserveServer {
 public:
  explicit ObserveServer(GameSession& session);
  // Stops the server first: waiting requests get "shutting down".
  ~ObserveServer();
  ObserveServer(const ObserveServer&) = delete;
  ObserveServer& operator=(const ObserveServer&) = delete;

  // Starts the server thread on the port and prints the observe line.
  void start(int port);
  // The pump's step: serves the request in the slot, if any. A load waits while loads_allowed
  // is false (inside the present-in-place hook); every other request is served at once.
  // True when a load is waiting.
  bool serve(bool loads_allowed);
  // Waiting requests get "shutting down", the server stops, its thread is joined. Idempotent.
  void stop();

 private:
  bool queue_state(ObserveSlot::Kind kind, const std::string& path, std::string& error);
  bool with_machine(const std::function<void()>& body);
  void run_request(ObserveSlot::Request& request);
  debug::TcpDebugServer::Context context();

  GameSession& session_;
  ObserveSlot slot_;
  std::unique_ptr<debug::TcpDebugServer> server_;
  std::thread thread_;
};

}  // namespace gbavantro
