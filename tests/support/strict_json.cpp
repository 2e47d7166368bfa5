/*
 * Checks JSON by recursive descent over a single cursor, without building a document. Each reader
 * starts at the first byte of its construct and, on success, leaves the cursor just past it; on
 * failure it records a message with the current offset and returns false, which unwinds every
 * level. Arrays and objects share one loop for separators and closing brackets and call back into
 * the value reader one level deeper. The result is the recorded message, or an empty string when
 * one value and its surrounding space use up the whole text.
 */
#include "support/strict_json.h"

#include <cctype>
#include <set>

namespace gbavantro::testing {
namespace {

// The outermost value has depth 0, so 513 nested empty arrays pass and a value one level deeper
// fails. The bound keeps hostile or broken input from exhausting the call stack.
constexpr int kMaxDepth = 512;

class Checker {
 public:
  explicit Checker(std::string_view text) : text_(text) {}

  std::string run() {
    skip_space();
    if (!value(0)) return error_;
    skip_space();
    // For "1 2" the cursor stops at the 2, giving "text after the value at offset 2".
    if (at_ < text_.size()) return fail("text after the value");
    return {};
  }

 private:
  bool fail_bool(const char* what) {
    fail(what);
    return false;
  }
  std::string fail(const char* what) {
    // Only the first failure is kept, since it lies closest to the cause.
    if (error_.empty()) error_ = std::string(what) + " at offset " + std::to_string(at_);
    return error_;
  }
  bool more() const { return at_ < text_.size(); }
  char peek() const { return text_[at_]; }
  void skip_space() {
    while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
  }
  bool is_digit() const { return more() && peek() >= '0' && peek() <= '9'; }

  bool value(int depth) {
    if (depth > kMaxDepth) return fail_bool("nesting too deep");
    if (!more()) return fail_bool("missing value");
    switch (peek()) {
      case '{': return object(depth);
      case '[': return array(depth);
      case '"': return string();
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      // Anything unrecognised lands here too, so "inf" or "+1" is reported as a bad number.
      default: return number();
    }
  }

  bool literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return fail_bool("bad literal");
    at_ += word.size();
    return true;
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number() {
    if (more() && peek() == '-') ++at_;
    if (!is_digit()) return fail_bool("bad number");
    if (peek() == '0') {
      ++at_;
      // A zero must be the whole integer part: "0.5" goes on to the point, while "01" fails at
      // offset 1.
      if (is_digit()) return fail_bool("leading zero");
    } else {
      while (is_digit()) ++at_;
    }
    if (more() && peek() == '.') {
      ++at_;
      if (!is_digit()) return fail_bool("no digit after the point");
      while (is_digit()) ++at_;
    }
    if (more() && (peek() == 'e' || peek() == 'E')) {
      ++at_;
      if (more() && (peek() == '+' || peek() == '-')) ++at_;
      if (!is_digit()) return fail_bool("no digit in the exponent");
      while (is_digit()) ++at_;
    }
    return true;
  }

  bool hex4() {
    for (int i = 0; i < 4; ++i, ++at_) {
      // The cast matters: isxdigit is undefined for the negative values a plain char may hold.
      if (!more() || !std::isxdigit(static_cast<unsigned char>(peek()))) return fail_bool("bad \\u escape");
    }
    return true;
  }

  // The length of the well-formed UTF-8 sequence here, or 0.
  std::size_t utf8_length() const {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text_[at_ + k]); };
    const unsigned char lead = b(0);
    std::size_t length = 0;
    // These bounds apply to the second byte only; later ones may span 0x80 to 0xBF. Narrowing them
    // shuts out overlong forms (after E0 and F0), surrogates (after ED) and code points above
    // U+10FFFF (after F4). For example, ED A0 80 would be U+D800 and fails because A0 is above 9F.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return 0;
    }
    // The length is tested first, so a sequence cut off by the end of the text is refused before
    // its missing bytes are read.
    if (text_.size() - at_ < length || b(1) < low || b(1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
      if (b(k) < 0x80 || b(k) > 0xBF) return 0;
    }
    return length;
  }

  // Expects the cursor on the opening quote. The raw result is the text between the quotes with
  // its escapes left undecoded.
  bool string(std::string* raw = nullptr) {
    const std::size_t start = ++at_;
    while (true) {
      if (!more()) return fail_bool("unterminated string");
      const auto c = static_cast<unsigned char>(peek());
      if (c == '"') break;
      if (c < 0x20) return fail_bool("control byte in a string");
      if (c == '\\') {
        ++at_;
        if (!more()) return fail_bool("unterminated string");
        const char e = peek();
        ++at_;
        if (e == 'u') {
          if (!hex4()) return false;
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
          // Steps back so that the reported offset is that of the character after the backslash.
          --at_;
          return fail_bool("bad escape");
        }
      } else if (c < 0x80) {
        ++at_;
      } else {
        const std::size_t length = utf8_length();
        if (length == 0) return fail_bool("invalid UTF-8");
        at_ += length;
      }
    }
    if (raw != nullptr) *raw = std::string(text_.substr(start, at_ - start));
    ++at_;
    return true;
  }

  // The items of an array or the members of an object, separated by commas up to the closing
  // bracket; item reads one, from past the space before it.
  template <typename Item>
  bool items(char close, const char* unterminated, const char* expected, Item item) {
    ++at_;
    skip_space();
    if (more() && peek() == close) {
      ++at_;
      return true;
    }
    // A comma always leads back to another item, so "[1,]" reaches the value reader at the bracket
    // and fails with "bad number at offset 3".
    while (true) {
      skip_space();
      if (!item()) return false;
      skip_space();
      if (!more()) return fail_bool(unterminated);
      if (peek() == close) {
        ++at_;
        return true;
      }
      if (peek() != ',') return fail_bool(expected);
      ++at_;
    }
  }

  bool array(int depth) {
    return items(']', "unterminated array", "expected , or ]", [&] { return value(depth + 1); });
  }

  bool object(int depth) {
    std::set<std::string> names;
    return items('}', "unterminated object", "expected , or }", [&] {
      if (!more() || peek() != '"') return fail_bool("expected a member name");
      std::string name;
      if (!string(&name)) return false;
      // The name has been read by now, so the offset is just past its closing quote: 10 for
      // {"a":1,"a":2}.
      if (!names.insert(name).second) return fail_bool("member named twice");
      skip_space();
      if (!more() || peek() != ':') return fail_bool("expected :");
      ++at_;
      skip_space();
      return value(depth + 1);
    });
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

std::string strict_json_error(std::string_view text) { return Checker(text).run(); }

}  // namespace gbavantro::testing
