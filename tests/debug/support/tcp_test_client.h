// A plain socket client for the debug server's tests, and a server run on a thread of its own
// on a free loopback port.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "debug/server/tcp_debug_server.h"
#include "support/free_port.h"

namespace gbavantro::testing {

class TestClient {
 public:
  TestClient() = default;
  explicit TestClient(int port) { connect_to(port); }
  ~TestClient();
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  bool connect_to(int port);
  // Gives up when the connection is not made within the limit (a listening queue that is full
  // drops the attempt and the system retries it for minutes).
  bool connect_to(int port, std::chrono::milliseconds limit);
  bool connected() const { return fd_ >= 0; }
  bool send(std::string_view bytes);
  // The next reply line without its newline; none on end of stream or after the time limit.
  std::optional<std::string> read_line(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // True when the server closed the connection (nothing more arrives) within the limit.
  bool closed_by_server(std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Sends one line and reads its reply.
  std::optional<std::string> request(std::string_view line);
  void close();
  // Closes with a reset instead of an orderly end.
  void reset();

 private:
  int fd_ = -1;
  std::string pending_;
};

// Waits until a game run whose standard output goes to stdout_path says its server listens on
// port; false when it has not within the limit.
bool wait_listening(const std::filesystem::path& stdout_path, int port, std::chrono::milliseconds limit);

// run(port, ctx) on its own thread; the destructor stops and joins it.
class ServerThread {
 public:
  explicit ServerThread(const debug::TcpDebugServer::Context& ctx);
  ~ServerThread();
  int port() const { return port_; }
  debug::TcpDebugServer& server() { return server_; }
  // Waits for run to return; its result, or none after the limit.
  std::optional<bool> wait(std::chrono::milliseconds limit = std::chrono::seconds(5));

 private:
  debug::TcpDebugServer::Context ctx_;
  debug::TcpDebugServer server_;
  int port_ = 0;
  std::atomic<int> result_{-1};  // -1 running, else 0 or 1
  std::thread thread_;
};

}  // namespace gbavantro::testing
