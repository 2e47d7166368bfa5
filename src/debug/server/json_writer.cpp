/*
 * Appends JSON text to the caller's string, with the single flag need_comma_ as the only state
 * between calls. Whatever writes a value runs separate() first, which adds a comma if one is due
 * and marks the next as due; a key or an opening bracket clears the mark, and a closing bracket
 * sets it. Nesting is not tracked, so callers must pair begin with end and follow each key with
 * one value. Names and text values are escaped, but raw text and the prefix of hex() go in
 * unchanged.
 */
#include "debug/server/json_writer.h"

#include <algorithm>
#include <cmath>

#include "debug/server/json_escape.h"

namespace gbavantro::debug {
namespace {

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr int kMaxHexDigits = 16;
constexpr int kNibbleBits = 4;
// Also sizes the buffer in fixed() through kFixedTextBytes, so the clamp there and the buffer must
// keep using this same constant.
constexpr int kMaxDecimals = 20;
// The largest finite double has 309 digits before the point; with a sign, the point and the
// decimals this holds every fixed-point text whole.
constexpr std::size_t kFixedTextBytes = 1 + 309 + 1 + kMaxDecimals;

}  // namespace

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  out_ += '"';
  json_escape_append(out_, name);
  out_ += "\":";
  // separate() has just set the flag; left set, it would put a comma between the colon and the
  // value.
  need_comma_ = false;
  return *this;
}

JsonWriter& JsonWriter::value(bool b) {
  separate();
  out_ += b ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  separate();
  out_ += '"';
  json_escape_append(out_, text);
  out_ += '"';
  return *this;
}

JsonWriter& JsonWriter::value(const char* text) {
  // Building a string_view from a null pointer is undefined, so null is handled first.
  if (text == nullptr) return null();
  return value(std::string_view(text));
}

JsonWriter& JsonWriter::null() {
  separate();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::fixed(double number, int decimals) {
  // Tested before separate(), because null() calls it too and a second call would add a stray
  // comma.
  if (!std::isfinite(number)) return null();
  separate();
  char text[kFixedTextBytes];
  const auto end =
      std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, std::clamp(decimals, 0, kMaxDecimals))
          .ptr;
  out_.append(text, end);
  return *this;
}

JsonWriter& JsonWriter::hex(std::uint64_t number, int digits, std::string_view prefix, bool upper) {
  separate();
  const char* set = upper ? kUpperDigits : kLowerDigits;
  // Counts the significant digits, starting at 1 so that zero still prints one. The limit is
  // tested before the shift, since shifting a 64-bit number by 64 is undefined.
  int count = 1;
  while (count < kMaxHexDigits && (number >> (kNibbleBits * count)) != 0) ++count;
  // digits is a minimum, never a cut: 0x1234 with digits 2 gives 1234, with 8 gives 00001234.
  // Requests above 16 are held to 16.
  count = std::max(count, std::min(digits, kMaxHexDigits));
  out_ += '"';
  out_ += prefix;
  for (int i = count - 1; i >= 0; --i) out_ += set[(number >> (kNibbleBits * i)) & 0xF];
  out_ += '"';
  return *this;
}

JsonWriter& JsonWriter::hex_bytes(const void* data, std::size_t count) {
  separate();
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out_.reserve(out_.size() + 2 * count + 2);
  out_ += '"';
  for (std::size_t i = 0; i < count; ++i) {
    out_ += kLowerDigits[bytes[i] >> kNibbleBits];
    out_ += kLowerDigits[bytes[i] & 0xF];
  }
  out_ += '"';
  return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json) {
  separate();
  out_ += json;
  return *this;
}

JsonWriter& JsonWriter::open(char bracket) {
  separate();
  out_ += bracket;
  need_comma_ = false;
  return *this;
}

JsonWriter& JsonWriter::close(char bracket) {
  // No separate() here: a comma before the bracket would be invalid JSON.
  out_ += bracket;
  need_comma_ = true;
  return *this;
}

std::string error_reply_text(std::string_view message) {
  std::string reply;
  JsonWriter(reply).begin_object().member("ok", false).member("error", message).end_object();
  return reply;
}

}  // namespace gbavantro::debug
