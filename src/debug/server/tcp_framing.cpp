#include "debug/server/tcp_framing.h"

namespace gbavantro::debug {

std::string_view request_line(std::string_view before_newline) {
  if (!before_newline.empty() && before_newline.back() == '\r') before_newline.remove_suffix(1);
  return before_newline;
}

RequestFramer::RequestFramer(std::size_t max_line_bytes) : max_line_bytes_(max_line_bytes) {}

bool RequestFramer::over_limit(std::string_view unended) const {
  // A carriage return at the end may be the first half of a CRLF line end still on its way.
  if (!unended.empty() && unended.back() == '\r') unended.remove_suffix(1);
  return unended.size() > max_line_bytes_;
}

void RequestFramer::add(std::string_view piece) {
  // Lines already given are gone; the view of the last one ends here.
  buffer_.erase(0, line_start_);
  scanned_ -= line_start_;
  line_start_ = 0;
  request_ = {};
  if (dropping_) {
    const std::size_t newline = piece.find('\n');
    if (newline == std::string_view::npos) return;
    dropping_ = false;
    piece.remove_prefix(newline + 1);
  }
  buffer_.append(piece);
}

RequestFramer::Next RequestFramer::next() {
  request_ = {};
  const std::size_t newline = buffer_.find('\n', scanned_);
  if (newline == std::string::npos) {
    scanned_ = buffer_.size();
    if (!over_limit(std::string_view(buffer_).substr(line_start_))) return Next::kMoreBytes;
    // Refused before its end: nothing of it is kept, the rest goes as it comes.
    buffer_.clear();
    line_start_ = 0;
    scanned_ = 0;
    dropping_ = true;
    return Next::kTooLong;
  }
  const std::string_view line = std::string_view(buffer_).substr(line_start_, newline - line_start_);
  line_start_ = newline + 1;
  scanned_ = line_start_;
  request_ = request_line(line);
  if (request_.size() > max_line_bytes_) {
    request_ = {};
    return Next::kTooLong;
  }
  return Next::kLine;
}

bool looks_like_http(std::string_view first_line) {
  static constexpr std::string_view kMethods[] = {"GET ",    "POST ",   "PUT ",     "HEAD ", "OPTIONS ",
                                                  "DELETE ", "PATCH ", "CONNECT ", "TRACE "};
  for (std::string_view method : kMethods) {
    if (first_line.starts_with(method)) return true;
  }
  return first_line.find(" HTTP/1.") != std::string_view::npos;
}

}  // namespace gbavantro::debug
