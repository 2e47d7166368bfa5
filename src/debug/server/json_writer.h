// The one way replies and reports are written as JSON: values are appended to a string in
// member order, commas come by themselves, strings go through the shared escaper, and numbers
// are written whole however long they are. A number that is not finite is written as null, so
// no text this writer makes is ever refused by a JSON parser; commands that take numbers from
// outside refuse non-finite ones before anything is recorded.
//
//   std::string reply;
//   JsonWriter w(reply);
//   w.begin_object().member("ok", true).member("frame", frame);
//   w.key("regs").begin_array().value(r0).value(r1).end_array();
//   w.member_fixed("px_per_mm", px_per_mm, 3).end_object();
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace gbavantro::debug {

class JsonWriter {
 public:
  // Appends to out; the first value written is not preceded by a comma.
  explicit JsonWriter(std::string& out) : out_(out) {}
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  JsonWriter& begin_object() { return open('{'); }
  JsonWriter& end_object() { return close('}'); }
  JsonWriter& begin_array() { return open('['); }
  JsonWriter& end_array() { return close(']'); }

  // The next member's name; its value follows with one of the value calls.
  JsonWriter& key(std::string_view name);

  JsonWriter& value(bool b);
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  JsonWriter& value(T number) {
    separate();
    char text[24];
    const std::size_t length = static_cast<std::size_t>(std::to_chars(text, text + sizeof text, number).ptr - text);
    out_.append(text, length);
    return *this;
  }
  // Escaped text in quotes; a null pointer is written as null.
  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text);
  JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
  JsonWriter& null();
  // Fixed point with this many decimals, as "%.*f" prints it in the "C" locale (a negative
  // zero keeps its sign: -0.004 with two decimals is -0.00); never cut short.
  JsonWriter& fixed(double number, int decimals);
  // A string of at least digits hexadecimal digits after prefix: hex(pc, 8, "0x", true) gives
  // "0x0800011C", hex(h, 16) gives "00ab...".
  JsonWriter& hex(std::uint64_t number, int digits, std::string_view prefix = {}, bool upper = false);
  // The bytes as one string of lowercase hexadecimal digit pairs.
  JsonWriter& hex_bytes(const void* data, std::size_t count);
  // A complete JSON value written elsewhere (another report, a callback's reply), placed as is.
  JsonWriter& raw(std::string_view json);

  template <typename T>
  JsonWriter& member(std::string_view name, const T& v) {
    return key(name).value(v);
  }
  JsonWriter& member_fixed(std::string_view name, double number, int decimals) {
    return key(name).fixed(number, decimals);
  }

 private:
  JsonWriter& open(char bracket);
  JsonWriter& close(char bracket);
  // A comma before every value but the first of its object or array (and none after a key).
  void separate() {
    if (need_comma_) out_ += ',';
    need_comma_ = true;
  }

  std::string& out_;
  bool need_comma_ = false;
};

// {"ok":false,"error":"<message>"}, the message escaped: the error reply of every command.
std::string error_reply_text(std::string_view message);

}  // namespace gbavantro::debug
