// Environment switches. Every switch is read through these functions, with the rule it follows
// named where it is read. Read a switch once and keep the answer where the code needs it, e.g.
//   static const bool kTraceIrq = env::is_on("GBAVANTRO_TRACE_IRQ", env::Rule::kOnWhenSet);
// (a function-local static: read once, thread-safe, and fresh in every test process).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gbavantro::env {

enum class Rule : std::uint8_t {
  kOnWhenSet,          // on when set, non-empty and not starting with '0'; off when unset
  kOnUnlessZero,       // on unless the value is exactly "0"; on when unset
  kOnUnlessLeadingZero,// on unless the value starts with '0'; on when unset
  kPresence,           // on whenever set, even to the empty string
};

// The switch under its rule, read now.
bool is_on(const char* name, Rule rule);

// The value of a set switch, as it stands (possibly empty); nullopt when unset.
std::optional<std::string> value(const char* name);

// For switches that override a setting in both directions: nullopt when unset, otherwise
// true for a value that is non-empty and does not start with '0', false for any other.
std::optional<bool> override_flag(const char* name);

// A set, non-empty value parsed as a whole decimal integer (or 0x-prefixed hex); nullopt when
// unset, empty or not a number.
std::optional<std::int64_t> integer(const char* name);

}  // namespace gbavantro::env
