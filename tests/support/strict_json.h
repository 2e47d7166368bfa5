// A strict check of JSON text for tests: exactly one value as the JSON standard writes it, with
// nothing a lenient reader would forgive (bare inf or nan, leading zeros or plus signs, a
// missing digit after the point, control bytes or broken UTF-8 in strings, trailing commas,
// a member named twice, text after the value).
#pragma once

#include <string>
#include <string_view>

namespace gbavantro::testing {

// Empty when text is one valid JSON value (whitespace around it allowed); otherwise what is
// wrong and at which byte offset.
std::string strict_json_error(std::string_view text);

inline bool is_strict_json(std::string_view text) { return strict_json_error(text).empty(); }

}  // namespace gbavantro::testing
