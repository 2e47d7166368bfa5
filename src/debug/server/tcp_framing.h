// Line framing of the debug protocol: where a request line ends, what of it is the request, how
// much may wait without a newline, and which first lines are web requests rather than ours.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace gbavantro::debug {

// Bytes that may wait for their newline; one more and the line is refused (the reply below,
// the rest of the line read and dropped, the connection closed).
inline constexpr std::size_t kMaxPendingRequestBytes = 0x40000;  // 262,144
// The rest of a refused line is read and dropped up to at most this many bytes and for at most
// this long; then the connection closes whatever still comes, so a client that never ends its
// line cannot hold the one connection. Sixty-four times the longest line: a client that sent a
// large buffer by mistake still reads its refusal whole.
inline constexpr std::size_t kMaxDrainedBytes = 64 * kMaxPendingRequestBytes;  // 16 MiB
inline constexpr std::chrono::milliseconds kMaxDrainTime{2000};
// Receives are made in pieces of this size.
inline constexpr std::size_t kReceiveChunkBytes = 4096;
// What an over-long line gets before the connection closes (37 bytes with its newline).
inline constexpr std::string_view kLineTooLongReply = "{\"ok\":false,\"error\":\"line too long\"}\n";

// The request held by the bytes before a newline: one carriage return right before the
// newline is dropped, nothing else is trimmed.
std::string_view request_line(std::string_view before_newline);

// A web browser or any HTTP client pointed at the port (including a page's script) must not
// drive the machine: a first line that starts with an HTTP method, or names an HTTP version,
// is no request of ours.
bool looks_like_http(std::string_view first_line);

}  // namespace gbavantro::debug
