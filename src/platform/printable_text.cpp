#include "platform/printable_text.h"

#include <cstdint>

namespace gbavantro::platform {
namespace {

constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kFirstPrintable = 0x20;
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kLastCodePoint = 0x10FFFF;

// The length of the well-formed UTF-8 sequence at the front of text, with its code point in
// *code; 0 when the bytes there do not form one (a stray continuation byte, a cut sequence, an
// overlong form, a surrogate or a value above U+10FFFF).
std::size_t utf8_sequence(std::string_view text, char32_t* code) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, smallest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0u) != 0x80u) return 0;
    value = (value << 6) | (next & 0x3Fu);
  }
  if (value < smallest || value > kLastCodePoint || (value >= kFirstSurrogate && value <= kLastSurrogate)) return 0;
  *code = value;
  return length;
}

void append_escaped(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0Fu];
}

std::string escape(std::string_view text, bool keep_line_feeds) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte < kFirstPrintable || byte == kDelete) {
      if (byte == '\n' && keep_line_feeds) {
        out += '\n';
      } else {
        append_escaped(out, byte);
      }
      text.remove_prefix(1);
      continue;
    }
    if (byte < kDelete) {
      out += static_cast<char>(byte);
      text.remove_prefix(1);
      continue;
    }
    char32_t code = 0;
    const std::size_t length = utf8_sequence(text, &code);
    if (length == 0 || (code >= kFirstC1 && code <= kLastC1)) {
      // A C1 control written as UTF-8 is escaped byte by byte, like a byte of no sequence.
      const std::size_t count = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < count; ++i) append_escaped(out, static_cast<unsigned char>(text[i]));
      text.remove_prefix(count);
      continue;
    }
    out.append(text.substr(0, length));
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace

std::string printable(std::string_view text) { return escape(text, false); }

std::string printable_message(std::string_view text) { return escape(text, true); }

}  // namespace gbavantro::platform
