// Argument scanners and reply builders shared by every command of the debug server. Requests
// are lines with quoted keys somewhere in them, not parsed JSON: a key is found by plain
// substring search, and the value is whatever follows its first colon.
#include "debug/server/json_writer.h"
#include "debug/server/tcp_debug_server.h"

namespace gbavantro::debug {
namespace {

constexpr std::uint64_t kDecimalBase = 10;
constexpr std::uint64_t kHexBase = 16;
constexpr std::uint64_t kFirstHexLetterValue = 10;

// Position just after the key's colon, or npos when the key or a colon after it is missing.
std::size_t value_start(std::string_view line, std::string_view key) {
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return std::string_view::npos;
  const std::size_t colon = line.find(':', at);
  if (colon == std::string_view::npos) return std::string_view::npos;
  return colon + 1;
}

// Value of c as a digit of base, or base itself when it is not one.
std::uint64_t digit_value(char c, std::uint64_t base) {
  if (c >= '0' && c <= '9') return static_cast<std::uint64_t>(c - '0');
  if (base == kHexBase && c >= 'a' && c <= 'f') return static_cast<std::uint64_t>(c - 'a') + kFirstHexLetterValue;
  if (base == kHexBase && c >= 'A' && c <= 'F') return static_cast<std::uint64_t>(c - 'A') + kFirstHexLetterValue;
  return base;
}

}  // namespace

bool extract_uint(std::string_view line, std::string_view key, std::uint64_t& out) {
  std::size_t i = value_start(line, key);
  if (i == std::string_view::npos) return false;
  while (i < line.size() && (line[i] == ' ' || line[i] == '"')) ++i;
  if (i >= line.size()) return false;
  std::uint64_t base = kDecimalBase;
  if (line[i] == '0' && i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
    base = kHexBase;
    i += 2;
    if (i >= line.size()) return false;
  }
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; i < line.size(); ++i) {
    const std::uint64_t d = digit_value(line[i], base);
    if (d >= base) break;
    value = value * base + d;  // wraps modulo 2^64 on purpose
    ++digits;
  }
  if (digits == 0) return false;
  out = value;
  return true;
}

bool extract_string(std::string_view line, std::string_view key, std::string& out) {
  std::size_t i = value_start(line, key);
  if (i == std::string_view::npos) return false;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i >= line.size() || line[i] != '"') return false;
  std::string value;
  for (++i; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      out = std::move(value);
      return true;
    }
    if (c == '\\') {
      if (++i >= line.size()) return false;
      value += line[i];
    } else {
      value += c;
    }
  }
  return false;
}

void emit_error(std::string& reply, std::string_view message) { reply = error_reply_text(message); }

void json_emit_hex(std::string& out, const void* data, std::size_t count) { JsonWriter(out).hex_bytes(data, count); }

}  // namespace gbavantro::debug
