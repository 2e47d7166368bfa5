/*
 * Finds which user owns the client end of a loopback TCP connection by searching the text of the
 * kernel's socket tables. The lookup reads the IPv4 table first and turns to the IPv6 one only
 * when the first gave no owner. The search renders both endpoints the way the kernel prints them
 * and compares text, so addresses in the rows are never parsed. Nothing is kept between calls;
 * each lookup reads the tables afresh.
 */
#include "debug/server/tcp_peer_check.h"

#include <arpa/inet.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace gbavantro::debug {
namespace {

constexpr const char* kTcpTable = "/proc/net/tcp";
constexpr const char* kTcp6Table = "/proc/net/tcp6";

// Columns of a socket row: "sl local rem st tx:rx tr:when retrnsmt uid ...".
constexpr std::size_t kLocalColumn = 1;
constexpr std::size_t kRemoteColumn = 2;
constexpr std::size_t kUidColumn = 7;
constexpr std::size_t kColumnsNeeded = kUidColumn + 1;

constexpr std::size_t kIpv6Bytes = 16;
constexpr std::size_t kIpv6Words = 4;
constexpr std::size_t kMappedPrefixEnd = 10;  // ::ffff:a.b.c.d has 0xFF in bytes 10 and 11
constexpr std::uint8_t kMappedMarker = 0xFF;

// The kernel prints each address word as the raw network-order word read as a host integer,
// followed by ':' and the port in hexadecimal.
std::string format_ipv4(const TcpEndpoint& e) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X:%04X", static_cast<unsigned>(htonl(e.address)), unsigned{e.port});
  return text;
}

std::string format_mapped_ipv6(const TcpEndpoint& e) {
  std::array<std::uint8_t, kIpv6Bytes> bytes{};
  bytes[kMappedPrefixEnd] = kMappedMarker;
  bytes[kMappedPrefixEnd + 1] = kMappedMarker;
  const std::uint32_t network = htonl(e.address);
  std::memcpy(bytes.data() + kMappedPrefixEnd + 2, &network, sizeof network);
  std::string out;
  char word_text[12];
  for (std::size_t w = 0; w < kIpv6Words; ++w) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data() + w * sizeof word, sizeof word);
    std::snprintf(word_text, sizeof word_text, "%08X", static_cast<unsigned>(word));
    out += word_text;
  }
  char port_text[8];
  std::snprintf(port_text, sizeof port_text, ":%04X", unsigned{e.port});
  return out + port_text;
}

bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// Whitespace-separated columns of one row, as many as are needed.
std::size_t split_columns(std::string_view row, std::array<std::string_view, kColumnsNeeded>& columns) {
  // A run of blanks separates once, so the padding of the table does not shift the column indices.
  // A row that ends early returns a smaller count.
  std::size_t count = 0;
  std::size_t i = 0;
  while (count < kColumnsNeeded) {
    while (i < row.size() && (row[i] == ' ' || row[i] == '\t')) ++i;
    if (i >= row.size()) break;
    const std::size_t start = i;
    while (i < row.size() && row[i] != ' ' && row[i] != '\t') ++i;
    columns[count++] = row.substr(start, i - start);
  }
  return count;
}

std::optional<std::string> read_table(const char* path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

}  // namespace

std::optional<std::uint32_t> find_socket_owner(std::string_view table, bool ipv6, const TcpEndpoint& local,
                                               const TcpEndpoint& remote) {
  const std::string want_local = ipv6 ? format_mapped_ipv6(local) : format_ipv4(local);
  const std::string want_remote = ipv6 ? format_mapped_ipv6(remote) : format_ipv4(remote);
  bool header = true;
  while (!table.empty()) {
    const std::size_t end = table.find('\n');
    const std::string_view row = table.substr(0, end);
    // A last row without a newline is still searched: the table becomes empty and the loop ends
    // after it.
    table = end == std::string_view::npos ? std::string_view{} : table.substr(end + 1);
    if (header) {  // the column titles
      header = false;
      continue;
    }
    std::array<std::string_view, kColumnsNeeded> columns;
    if (split_columns(row, columns) < kColumnsNeeded) continue;
    if (!same_text_ignoring_case(columns[kLocalColumn], want_local) ||
        !same_text_ignoring_case(columns[kRemoteColumn], want_remote)) {
      continue;
    }
    std::uint32_t uid = 0;
    const std::string_view text = columns[kUidColumn];
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), uid);
    // The whole column must be a decimal number that fits 32 bits. A matching row that fails this
    // ends the search without an owner.
    if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    return uid;
  }
  return std::nullopt;
}

PeerOwner loopback_peer_owner(const TcpEndpoint& peer, const TcpEndpoint& server) {
  // Either table unreadable counts as unknown: the answer must never default to "ours".
  const std::optional<std::string> v4 = read_table(kTcpTable);
  if (!v4) return {};
  // The peer goes in as the local end. Both ends of a loopback connection have rows, and swapped
  // arguments would find the server's own socket and report its user instead.
  if (const auto uid = find_socket_owner(*v4, false, peer, server)) return {true, *uid};
  const std::optional<std::string> v6 = read_table(kTcp6Table);
  if (!v6) return {};
  if (const auto uid = find_socket_owner(*v6, true, peer, server)) return {true, *uid};
  // The uid is 0 here, which is also root's number, so a caller must test known before using it.
  return {};
}

// Rendering applies htonl again, so an endpoint left in network order would match no row on a
// little-endian host.
TcpEndpoint endpoint_of(const sockaddr_in& address) {
  return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

}  // namespace gbavantro::debug
