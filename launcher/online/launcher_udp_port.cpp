// Port probes and endpoint texts of the online-play front end.
#include "launcher/online/launcher_udp_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Finds bindable UDP ports by trying them, and reads or rewrites the port after the last colon of
// an endpoint text. The port functions all rest on probe, which keeps no socket open, so the
// caller must still bind the port and be ready for that to fail. The endpoint functions only
// handle text, and no state is kept between calls.
constexpr int kMaxPort = 65535;
constexpr int kDefaultTries = 32;
constexpr int kGuestFirstPort = 7778;
constexpr int kGuestPorts = 32;  // 7778..7809
constexpr std::size_t kGuestMinCapacity = 16;
constexpr std::size_t kEndpointMinCapacity = 4;
constexpr std::size_t kHostChars = 63;
constexpr const char* kWildcardHost = "0.0.0.0";

bool port_in_range(long port) { return port >= 1 && port <= kMaxPort; }

bool probe(int port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  // Without a socket the port counts as taken, so a process out of descriptors finds no port at
  // all.
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return bound;
}

}  // namespace

extern "C" {

// The range check must come first, because probe narrows to 16 bits: 65537 would test port 1, and
// 0 would let the system pick a port.
int launcher_udp_port_available(int port) { return port_in_range(port) && probe(port) ? 1 : 0; }

int launcher_udp_find_free_port(int preferred, int tries) {
  const int first = port_in_range(preferred) ? preferred : LAUNCHER_NETPLAY_DEFAULT_PORT;
  const int count = tries > 0 ? tries : kDefaultTries;
  // From 65530 with 32 tries, only the six ports up to 65535 are probed.
  for (long port = first; port < static_cast<long>(first) + count && port <= kMaxPort; ++port) {
    if (probe(static_cast<int>(port))) return static_cast<int>(port);
  }
  return -1;
}

int launcher_udp_prepare_guest_bind(char* buffer, size_t capacity) {
  if (buffer == nullptr || capacity < kGuestMinCapacity) return -1;
  for (int port = kGuestFirstPort; port < kGuestFirstPort + kGuestPorts; ++port) {
    if (!probe(port)) continue;
    const int n = std::snprintf(buffer, capacity, "%s:%d", kWildcardHost, port);
    return n > 0 && static_cast<std::size_t>(n) < capacity ? 0 : -1;
  }
  return -1;
}

int launcher_endpoint_port(const char* text) {
  if (text == nullptr) return LAUNCHER_NETPLAY_DEFAULT_PORT;
  const char* colon = std::strrchr(text, ':');
  if (colon == nullptr || colon[1] == '\0') return LAUNCHER_NETPLAY_DEFAULT_PORT;
  // strtol instead of atoi: the same digits, without overflow on a long number.
  const long port = std::strtol(colon + 1, nullptr, 10);
  // Text that does not start with digits parses as 0 and so gives the default, while "host:78x"
  // gives 78.
  return port_in_range(port) ? static_cast<int>(port) : LAUNCHER_NETPLAY_DEFAULT_PORT;
}

int launcher_endpoint_set_port(char* text, size_t capacity, int port) {
  if (text == nullptr || capacity < kEndpointMinCapacity || !port_in_range(port)) return -1;
  const char* colon = std::strrchr(text, ':');
  std::size_t n = colon != nullptr ? static_cast<std::size_t>(colon - text) : std::strlen(text);
  if (n > kHostChars) n = kHostChars;
  // The host needs its own copy, because snprintf writes over text and may not read from its own
  // output.
  char host[kHostChars + 1];
  std::memcpy(host, text, n);
  host[n] = '\0';
  const int written = std::snprintf(text, capacity, "%s:%d", n == 0 ? kWildcardHost : host, port);
  return written > 0 && static_cast<std::size_t>(written) < capacity ? 0 : -1;
}

}  // extern "C"
