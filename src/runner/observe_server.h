// The observe server: the debug protocol beside a running game window. Its thread frames
// request lines and answers touch commands (the hub locks for itself); everything that touches
// the machine (reads, status, saves and loads) waits in a one-entry slot that the host pump
// serves on the game's thread between frames, so it never runs beside guest code.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "debug/tcp_debug_server.h"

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
  void serve(bool loads_allowed);
  // Waiting requests get "shutting down", the server stops, its thread is joined. Idempotent.
  void stop();

 private:
  enum class Kind { kSave, kLoad, kMachine };
  // Lives on the requesting thread's stack while it waits.
  struct Request {
    Kind kind = Kind::kMachine;
    std::string path;
    const std::function<void()>* body = nullptr;
    bool done = false;
    bool ok = false;
    std::string error;
  };

  // Server thread: puts the request in the slot and waits until it is done or the run ends.
  bool submit(Request& request, std::string& error);
  bool with_machine(const std::function<void()>& body);
  void run_request(Request& request);
  debug::TcpDebugServer::Context context();

  GameSession& session_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool shutting_down_ = false;
  Request* slot_ = nullptr;
  std::unique_ptr<debug::TcpDebugServer> server_;
  std::thread thread_;
};

}  // namespace gbavantro
