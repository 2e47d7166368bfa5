#include "debug/server/tcp_framing.h"

namespace gbavantro::debug {

std::string_view request_line(std::string_view before_newline) {
  if (!before_newline.empty() && before_newline.back() == '\r') before_newline.remove_suffix(1);
  return before_newline;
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
