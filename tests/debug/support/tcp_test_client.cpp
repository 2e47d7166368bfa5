/*
 * Connects tests to a line-based debug server on loopback and runs such a server on a second
 * thread. The client owns one descriptor, -1 for none, and a buffer of received bytes that
 * read_line and closed_by_server both fill and close empties. The server thread publishes the
 * outcome of run through one atomic, which the constructor and wait poll. Waits for replies,
 * results and log text use a steady-clock deadline, so partial progress does not extend them.
 */
#include "debug/support/tcp_test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

namespace gbavantro::testing {
namespace {

using Clock = std::chrono::steady_clock;

// limit 0: no limit.
int connect_loopback(int port, std::chrono::milliseconds limit = std::chrono::milliseconds(0)) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A send time-out bounds connect() too; it is taken back once connected.
  timeval timeout{};
  // The limit is split into whole seconds and microseconds: 1500 ms gives tv_sec 1 and tv_usec
  // 500000.
  timeout.tv_sec = static_cast<time_t>(limit.count() / 1000);
  timeout.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
  if (limit.count() > 0) ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  const timeval no_timeout{};
  if (limit.count() > 0) ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &no_timeout, sizeof no_timeout);
  return fd;
}

}  // namespace

TestClient::~TestClient() { close(); }

bool TestClient::connect_to(int port) {
  close();
  fd_ = connect_loopback(port);
  return fd_ >= 0;
}

bool TestClient::connect_to(int port, std::chrono::milliseconds limit) {
  close();
  fd_ = connect_loopback(port, limit);
  return fd_ >= 0;
}

bool TestClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and end the test
    // process. A call may take only part of the bytes, hence the loop.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::optional<std::string> TestClient::read_line(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // The buffer is searched before the clock is checked, so a line already received is returned
    // even with a zero limit. Bytes after the newline stay for the next call.
    if (const std::size_t nl = pending_.find('\n'); nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || fd_ < 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    // A time-out or an interrupted poll goes round again; the deadline check above ends the loop.
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[65536];
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got <= 0) return std::nullopt;
    pending_.append(chunk, static_cast<std::size_t>(got));
  }
}

bool TestClient::closed_by_server(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[4096];
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got == 0 || (got < 0 && errno == ECONNRESET)) return true;
    if (got < 0) return false;
    // Data that arrives before the close is kept, so read_line can still return it afterwards.
    pending_.append(chunk, static_cast<std::size_t>(got));
  }
  return false;
}

std::optional<std::string> TestClient::request(std::string_view line) {
  if (!send(std::string(line) + "\n")) return std::nullopt;
  return read_line();
}

void TestClient::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pending_.clear();
}

void TestClient::reset() {
  if (fd_ < 0) return;
  // Linger on with zero seconds makes the close drop unsent data and send a reset, so it has to be
  // set first.
  linger option{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &option, sizeof option);
  close();
}

ServerThread::ServerThread(const debug::TcpDebugServer::Context& ctx) : ctx_(ctx) {
  port_ = free_loopback_port();
  // The lambda reads port_, which must therefore be set before the thread starts.
  thread_ = std::thread([this] { result_.store(server_.run(port_, ctx_) ? 1 : 0); });
  // Listening once a connection goes through; the probe's own connection just ends.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < deadline && result_.load() < 0) {
    const int fd = connect_loopback(port_);
    if (fd >= 0) {
      ::close(fd);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

ServerThread::~ServerThread() {
  // Joining before the stop would wait on a run that may never return.
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::optional<bool> ServerThread::wait(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // This only reads the atomic and joins nothing, so it can be called repeatedly. A zero limit
  // gives none even if run has returned.
  while (Clock::now() < deadline) {
    const int r = result_.load();
    if (r >= 0) return r == 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return std::nullopt;
}

bool wait_listening(const std::filesystem::path& stdout_path, int port, std::chrono::milliseconds limit) {
  static constexpr std::string_view kListening = "native: tcp_debug_server listening on 127.0.0.1:";
  static constexpr auto kPoll = std::chrono::milliseconds(20);
  const std::string line = std::string(kListening) + std::to_string(port);
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    std::ostringstream text;
    // Each pass reads the whole file into a new stream, since inserting from a missing or empty
    // file sets the stream's failbit.
    text << std::ifstream(stdout_path).rdbuf();
    if (text.str().find(line) != std::string::npos) return true;
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

}  // namespace gbavantro::testing
