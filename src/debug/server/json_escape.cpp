#include "debug/server/json_escape.h"

#include <cstdint>

namespace gbavantro::debug {
namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuationTag = 0x80;
constexpr char kHexDigits[] = "0123456789abcdef";

bool is_continuation(unsigned char b) { return (b & kContinuationMask) == kContinuationTag; }

// Length of the well-formed UTF-8 sequence starting at text[i], or 0 when the bytes there do
// not form one: overlong forms, surrogates and code points above U+10FFFF are refused too.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_min = 0xA0;  // overlong below U+0800
    if (lead == 0xED) second_max = 0x9F;  // UTF-16 surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_min = 0x90;  // overlong below U+10000
    if (lead == 0xF4) second_max = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  const auto second = static_cast<unsigned char>(text[i + 1]);
  if (second < second_min || second > second_max) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!is_continuation(static_cast<unsigned char>(text[i + k]))) return 0;
  }
  return length;
}

void append_byte_escape(std::string& out, unsigned char b) {
  out += "\\u00";
  out += kHexDigits[b >> 4];
  out += kHexDigits[b & 0xF];
}

// Line feed, carriage return and tab in their short forms, the other control bytes as \u00XX.
void append_control_escape(std::string& out, unsigned char b) {
  switch (b) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: append_byte_escape(out, b);
  }
}

}  // namespace

void json_escape_append(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
      ++i;
    } else if (b < kFirstPrintable) {
      append_control_escape(out, b);
      ++i;
    } else if (b < kContinuationTag) {
      out += static_cast<char>(b);
      ++i;
    } else if (const std::size_t length = utf8_sequence_length(text, i); length != 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      append_byte_escape(out, b);
      ++i;
    }
  }
}

}  // namespace gbavantro::debug
