/*
 * Cleans up and parses short pieces of text without throwing on bad input. The two number readers
 * report refusal differently: parse_int returns a flag and leaves *out alone, while parse_hex_u32
 * returns 0, which a caller cannot tell from a written zero.
 */
#include "runner/config/text_parse.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace gbavantro {

std::string trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string lower_ascii(std::string text) {
  // tolower is undefined for negative values other than EOF, so a char above 0x7F has to pass
  // through unsigned char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool parse_int(std::string_view text, int* out) {
  if (text.empty()) return false;
  const std::string copy(text);  // strtol needs the terminator
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(copy.c_str(), &end, 0);
  if (end == copy.c_str() || *end != '\0') return false;
  // A number out of range is refused, never wrapped or capped to something the user did not say.
  if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return false;
  *out = static_cast<int>(value);
  return true;
}

std::uint32_t parse_hex_u32(const std::string& text) {
  std::size_t start = 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) start = 2;
  const char* digits = text.c_str() + start;
  if (*digits == '\0') return 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(digits, &end, 16);
  // A number too long even for 64 bits comes back as ULLONG_MAX, so the range test refuses it
  // without a look at errno.
  if (end == digits || *end != '\0' || value > UINT32_MAX) return 0;
  return static_cast<std::uint32_t>(value);
}

}  // namespace gbavantro
