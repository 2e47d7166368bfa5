// Line framing of the debug protocol: where a request line ends, what of it is the request, how
// much may wait without a newline, and which first lines are web requests rather than ours.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace gbavantro::debug {

// Bytes a request may hold; one more and the line is refused (the reply below, the rest of the
// line read and dropped, the connection closed). The one carriage return a CRLF line ends in is
// not counted: the same request is served or refused alike with either line end.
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

// Cuts a client's bytes into request lines as they arrive, whatever the pieces they come in.
// Every line is measured whole, so whether a line is served or refused never depends on where a
// receive ended. A line is refused at the first byte that makes it too long, or at its newline
// when that came in the same piece; either way the rest of it, up to and with its newline, is
// dropped here and never becomes a line of its own, so each line that follows is still given
// once and in order: one reply per line, the refusal in the refused line's place.
class RequestFramer {
 public:
  enum class Next {
    kLine,       // request() holds the next line
    kTooLong,    // the next line is over the limit
    kMoreBytes,  // every complete line was given; add the next piece
  };

  explicit RequestFramer(std::size_t max_line_bytes = kMaxPendingRequestBytes);
  // Takes a received piece. Lines still to be given from earlier pieces stay first.
  void add(std::string_view piece);
  // What comes next in the bytes received so far. After kLine, request() holds the line until
  // the next call to add() or next().
  Next next();
  std::string_view request() const { return request_; }
  // True once a line was refused before its newline arrived, until that newline does.
  bool dropping_refused_line() const { return dropping_; }

 private:
  // Whether the bytes of a line whose newline has not come are already more than a request may
  // hold.
  bool over_limit(std::string_view unended) const;

  std::size_t max_line_bytes_;
  std::string buffer_;          // received bytes not yet given, from line_start_ on
  std::size_t line_start_ = 0;  // where the next line begins in buffer_
  std::size_t scanned_ = 0;     // buffer_ up to here holds no newline after line_start_
  bool dropping_ = false;
  std::string_view request_;
};

// A web browser or any HTTP client pointed at the port (including a page's script) must not
// drive the machine: a first line that starts with an HTTP method, or names an HTTP version,
// is no request of ours.
bool looks_like_http(std::string_view first_line);

}  // namespace gbavantro::debug
