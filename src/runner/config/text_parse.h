// Small text helpers shared by the command-line parser and the game configuration reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gbavantro {

// Copy without leading and trailing white space (isspace).
std::string trim(std::string_view text);

// Every byte through tolower.
std::string lower_ascii(std::string text);

// strtol with automatic base ("0x" hex, leading "0" octal, else decimal; leading white space and
// a sign allowed) over the whole text. True and *out written only when the text is non-empty
// and fully consumed, and the value fits an int; anything larger is refused.
bool parse_int(std::string_view text, int* out);

// One optional "0x"/"0X" prefix, then hexadecimal over the whole rest. The value when the rest
// is non-empty, fully consumed and fits 32 bits; 0 otherwise (also for an empty text).
std::uint32_t parse_hex_u32(const std::string& text);

}  // namespace gbavantro
