/*
 * Turns the text of environment variables into flags, strings or numbers. Each call looks the
 * variable up again, and nothing is cached here. The flag rules judge by presence or the leading
 * characters, so a word such as "false" counts as on.
 */
#include "platform/env_switch.h"

#include <cerrno>
#include <cstdlib>

namespace gbavantro::env {

bool is_on(const char* name, Rule rule) {
  const char* v = std::getenv(name);
  switch (rule) {
    case Rule::kOnWhenSet:
      return v != nullptr && v[0] != '\0' && v[0] != '0';
    case Rule::kOnUnlessZero:
      // Only the exact text "0" is off: "00" and the empty string are on.
      return v == nullptr || !(v[0] == '0' && v[1] == '\0');
    case Rule::kOnUnlessLeadingZero:
      return v == nullptr || v[0] != '0';
    case Rule::kPresence:
      return v != nullptr;
  }
  return false;
}

std::optional<std::string> value(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::optional<bool> override_flag(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return v[0] != '\0' && v[0] != '0';
}

std::optional<std::int64_t> integer(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || v[0] == '\0') return std::nullopt;
  const char* digits = (v[0] == '-' || v[0] == '+') ? v + 1 : v;
  // Base 10 is forced without a 0x prefix, so "010" is 10, not octal 8.
  const int base = (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) ? 16 : 10;
  errno = 0;
  char* end = nullptr;
  long long parsed = std::strtoll(v, &end, base);
  if (errno != 0 || end == v || *end != '\0') return std::nullopt;
  return static_cast<std::int64_t>(parsed);
}

}  // namespace gbavantro::env
