// Who is at the other end of a loopback connection. Any local process can reach 127.0.0.1, and
// the debug protocol drives the machine and writes files, so only processes of our own user
// are served. The kernel's socket tables name the owner of every socket: the peer's socket is
// the row whose local end is the peer's address and whose remote end is our listening port.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace gbavantro::debug {

// One TCP endpoint; address and port in host byte order (127.0.0.1 is 0x7F000001).
struct TcpEndpoint {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
};

// The uid column of the row of a /proc/net/tcp (ipv6 false) or /proc/net/tcp6 (ipv6 true) text
// whose local end is `local` and whose remote end is `remote`; in the tcp6 text both ends are
// looked for in their IPv4-mapped form. None when no row matches.
std::optional<std::uint32_t> find_socket_owner(std::string_view table, bool ipv6, const TcpEndpoint& local,
                                               const TcpEndpoint& remote);

struct PeerOwner {
  bool known = false;  // false: no row, or a table could not be read
  std::uint32_t uid = 0;
};

// Owner of the client socket `peer` connected to our `server` end, from the running system's
// tables (tcp first, then tcp6 for a client that connected through an IPv6 socket).
PeerOwner loopback_peer_owner(const TcpEndpoint& peer, const TcpEndpoint& server);

TcpEndpoint endpoint_of(const sockaddr_in& address);

}  // namespace gbavantro::debug
