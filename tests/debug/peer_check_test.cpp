// Finding the owner of a client socket in the kernel's socket tables, on fixture text.
#include <gtest/gtest.h>

#include <optional>

#include "debug/server/tcp_peer_check.h"

namespace gbavantro::debug {
namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;
const TcpEndpoint kServer{kLoopback, 0x1F90};  // our listening port 8080
const TcpEndpoint kPeer{kLoopback, 0xA3C2};    // the client's port 41922

// Rows: our listener, our accepted end (local is the server), the client's end (uid 1000), and
// an unrelated socket of uid 0 whose remote end is our port but from another client port.
constexpr const char* kTcpTable =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1001 1\n"
    "   1: 0100007F:1F90 0100007F:A3C2 01 00000000:00000000 00:00000000 00000000     0        0 1002 1\n"
    "   2: 0100007F:A3C2 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000        0 1003 1\n"
    "   3: 0100007F:A3C3 0100007F:1F90 01 00000000:00000000 00:00000000 00000000     0        0 1004 1\n";

// The same client connected from an IPv6 socket to the IPv4-mapped address.
constexpr const char* kTcp6Table =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0000000000000000FFFF00000100007F:A3C2 0000000000000000FFFF00000100007F:1F90 01 00000000:00000000 "
    "00:00000000 00000000  1234        0 2001 1\n";

TEST(PeerCheck, FindsTheRowOfTheClientEndOnly) {
  const struct {
    const char* name;
    const char* table;
    bool ipv6;
    TcpEndpoint local;
    std::optional<std::uint32_t> uid;
  } cases[] = {
      {"own user's client", kTcpTable, false, kPeer, 1000},
      {"other user's client", kTcpTable, false, {kLoopback, 0xA3C3}, 0},
      {"no row for this client", kTcpTable, false, {kLoopback, 0xA3C4}, std::nullopt},
      {"another client address", kTcpTable, false, {0x7F000002, 0xA3C2}, std::nullopt},
      {"v4-mapped client in tcp6", kTcp6Table, true, kPeer, 1234},
      {"v4 client not in tcp6", kTcp6Table, true, {kLoopback, 0xA3C3}, std::nullopt},
      {"empty table", "", false, kPeer, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_socket_owner(c.table, c.ipv6, c.local, kServer), c.uid) << c.name;
}

TEST(PeerCheck, ServerEndIsNeverTakenForThePeer) {
  // With the arguments swapped the row of our own accepted socket matches; with them right it
  // must be the client's row (uid 1000), never ours (uid 0).
  EXPECT_EQ(find_socket_owner(kTcpTable, false, kServer, kPeer), std::optional<std::uint32_t>(0));
  EXPECT_EQ(find_socket_owner(kTcpTable, false, kPeer, kServer), std::optional<std::uint32_t>(1000));
}

TEST(PeerCheck, MalformedUidCountsAsNoOwner) {
  constexpr const char* kBad =
      "header\n"
      "   2: 0100007F:A3C2 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  10x0 0 1003 1\n"
      "   3: 0100007F:A3C2 0100007F:1F90\n";
  EXPECT_EQ(find_socket_owner(kBad, false, kPeer, kServer), std::nullopt);
}

}  // namespace
}  // namespace gbavantro::debug
