// Text from outside (paths, symbol names, error texts that carry either) placed into a JSON
// string. Shared by every writer of JSON replies and reports.
#pragma once

#include <string>
#include <string_view>

namespace gbavantro::debug {

// Appends text escaped for the inside of a JSON string (the quotes are not added): a double
// quote and a backslash get a backslash; line feed, carriage return and tab become \n, \r and
// \t; other control bytes, and every byte that is not part of a well-formed UTF-8 sequence,
// become \u00XX with the byte's value. Well-formed UTF-8 passes unchanged, so the output is
// always valid JSON and valid UTF-8.
void json_escape_append(std::string& out, std::string_view text);

inline std::string json_escape(std::string_view text) {
  std::string out;
  json_escape_append(out, text);
  return out;
}

}  // namespace gbavantro::debug
