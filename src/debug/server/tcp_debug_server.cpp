// The server's sockets and line framing: listen on 127.0.0.1, take one client at a time, cut
// its bytes into request lines, route each line and send its reply whole.
#include "debug/server/tcp_debug_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "debug/server/tcp_framing.h"
#include "debug/server/tcp_peer_check.h"

namespace gbavantro::debug {
namespace {

constexpr int kNoSocket = -1;
// One client is served at a time; the others wait in the listening socket's queue until they are
// accepted in turn. A queue too short for the scripts that queue up behind one session drops
// their connection requests, and the system's retries leave them failing to connect for tens of
// seconds.
constexpr int kListenBacklog = 64;
constexpr std::uint32_t kPortMask = 0xFFFF;
// After a failed accept that was not a stop: long enough not to spin on a persistent error
// (out of descriptors), short enough that nobody notices.
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(10);

// Writes all of it; false when the peer is gone. MSG_NOSIGNAL: a client that hangs up during a
// large reply must cost the connection, not the process.
bool send_all(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Takes the socket out of slot and closes it; whoever takes it first closes it.
void close_slot(std::mutex& mutex, std::atomic<int>& slot) {
  int fd = kNoSocket;
  {
    std::lock_guard<std::mutex> lock(mutex);
    fd = slot.exchange(kNoSocket);
  }
  if (fd != kNoSocket) ::close(fd);
}

// Creates, binds and listens; prints why not on failure.
int open_listener(int port, std::uint16_t& bound_port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    std::fputs("tcp_debug_server: socket() failed\n", stderr);
    return kNoSocket;
  }
  const int on = 1;
  (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(static_cast<std::uint32_t>(port) & kPortMask));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    std::fprintf(stderr, "tcp_debug_server: bind 127.0.0.1:%d failed\n", port);
    ::close(fd);
    return kNoSocket;
  }
  if (::listen(fd, kListenBacklog) != 0) {
    std::fputs("tcp_debug_server: listen failed\n", stderr);
    ::close(fd);
    return kNoSocket;
  }
  // Port 0 asks the system for a free one; the line then names the one it gave.
  socklen_t length = sizeof address;
  bound_port = ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 ? ntohs(address.sin_port)
                                                                                     : static_cast<std::uint16_t>(port);
  return fd;
}

// The reply goes out at once, then the rest of the line is read and dropped up to its newline
// (when that has not come yet) before the connection ends: closing with bytes unread would
// reset the connection, and a client still sending its line would lose the reply with it.
// Shutting down our side first lets a client that waits for the end of the stream see it at
// once. The drain is bounded in bytes and time, and ends when the service does.
void refuse_overlong_line(int client, RequestFramer& framer, const std::atomic<bool>& service_ending) {
  using Clock = std::chrono::steady_clock;
  if (!send_all(client, kLineTooLongReply)) return;
  (void)::shutdown(client, SHUT_WR);
  const Clock::time_point deadline = Clock::now() + kMaxDrainTime;
  std::size_t drained = 0;
  char chunk[kReceiveChunkBytes];
  while (framer.dropping_refused_line() && drained < kMaxDrainedBytes && !service_ending.load()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    pollfd waiting{client, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    const ssize_t received = ::recv(client, chunk, sizeof chunk, MSG_DONTWAIT);
    if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (received <= 0) return;
    framer.add(std::string_view(chunk, static_cast<std::size_t>(received)));
    drained += static_cast<std::size_t>(received);
  }
}

bool peer_is_our_user(const sockaddr_in& peer, std::uint16_t server_port) {
  const PeerOwner owner = loopback_peer_owner(endpoint_of(peer), {INADDR_LOOPBACK, server_port});
  if (owner.known && owner.uid == static_cast<std::uint32_t>(::geteuid())) return true;
  if (owner.known) {
    std::fprintf(stderr, "tcp_debug_server: refused a connection from uid %u\n", owner.uid);
  } else {
    std::fputs("tcp_debug_server: refused a connection (owner unknown)\n", stderr);
  }
  return false;
}

}  // namespace

TcpDebugServer::TcpDebugServer() = default;
TcpDebugServer::~TcpDebugServer() = default;

bool TcpDebugServer::run(int port, const Context& ctx) {
  std::uint16_t bound_port = 0;
  const int listener = open_listener(port, bound_port);
  if (listener == kNoSocket) return false;
  std::printf("native: tcp_debug_server listening on 127.0.0.1:%d\n", int{bound_port});
  std::fflush(stdout);
  {
    std::lock_guard<std::mutex> lock(socket_mutex_);
    listen_socket_.store(listener);
  }
  // A stop() that came before the socket was published found nothing to wake.
  bool quit_service = stop_requested_.load();
  while (!quit_service && !stop_requested_.load()) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int client = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (client < 0) {
      if (stop_requested_.load()) break;
      if (errno != EINTR) std::this_thread::sleep_for(kAcceptRetryDelay);
      continue;
    }
    if (!peer_is_our_user(peer, bound_port)) {
      ::close(client);  // fail closed, without a reply
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(socket_mutex_);
      client_socket_.store(client);
    }
    if (stop_requested_.load()) {  // stop() may have looked for a client just before this one
      end_client();
      break;
    }
    serve_client(client, ctx, quit_service);
    // Woken by end_on_guest_fault(): unless a reply already carried the fault, the client is
    // told why its connection ends. Sent at most once: the service ends here either way.
    if (!quit_service && ended_by_guest_fault_.load()) {
      std::string reply;
      if (guest_fault_reply(ctx, reply)) (void)send_all(client, reply + '\n');
    }
    end_client();
  }
  close_slot(socket_mutex_, listen_socket_);
  return true;
}

void TcpDebugServer::stop() {
  stop_requested_.store(true);
  // shutdown(), not close(): closing a socket does not wake an accept or a receive blocked on
  // it. run() closes both once it has left them.
  std::lock_guard<std::mutex> lock(socket_mutex_);
  if (const int client = client_socket_.load(); client != kNoSocket) ::shutdown(client, SHUT_RDWR);
  if (const int listener = listen_socket_.load(); listener != kNoSocket) ::shutdown(listener, SHUT_RDWR);
}

void TcpDebugServer::end_on_guest_fault() {
  ended_by_guest_fault_.store(true);
  stop_requested_.store(true);
  // The client's receiving side only: its blocked receive wakes, and the fault's line can still
  // be sent to it.
  std::lock_guard<std::mutex> lock(socket_mutex_);
  if (const int client = client_socket_.load(); client != kNoSocket) ::shutdown(client, SHUT_RD);
  if (const int listener = listen_socket_.load(); listener != kNoSocket) ::shutdown(listener, SHUT_RDWR);
}

void TcpDebugServer::end_client() { close_slot(socket_mutex_, client_socket_); }

void TcpDebugServer::serve_client(int client, const Context& ctx, bool& quit_service) {
  RequestFramer framer;
  std::string reply;
  bool first_line = true;
  char chunk[kReceiveChunkBytes];
  for (;;) {
    const ssize_t received = ::recv(client, chunk, sizeof chunk, 0);
    if (received < 0 && errno == EINTR) continue;
    if (received <= 0) return;
    framer.add(std::string_view(chunk, static_cast<std::size_t>(received)));
    for (RequestFramer::Next next = framer.next(); next != RequestFramer::Next::kMoreBytes; next = framer.next()) {
      if (next == RequestFramer::Next::kTooLong) {
        refuse_overlong_line(client, framer, stop_requested_);
        return;
      }
      const std::string_view line = framer.request();
      if (first_line && looks_like_http(line)) {
        std::fputs("tcp_debug_server: closed a connection whose first line is an HTTP request\n", stderr);
        return;
      }
      first_line = false;
      bool quit = false;
      bool step_failed = false;
      dispatch(ctx, line, reply, quit, step_failed);
      reply += '\n';
      if (!send_all(client, reply)) return;
      if (quit) {
        quit_service = true;
        return;
      }
    }
  }
}

}  // namespace gbavantro::debug
