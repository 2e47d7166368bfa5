// Recursive descent over one request line. Only the first error is kept: the rules that fail
// on the way back out of the recursion must not overwrite the message of the one that found it.
#include "host/touch/json_reader.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debug/server/json_writer.h"

namespace gbavantro::json {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Admits signs and exponent letters in any position and leaves their order to strtod_l. Because x,
// i and n are excluded, hex, infinity and NaN spellings never reach it: 0x10 yields the token 0
// and then a stray x, which the caller rejects.
bool is_number_byte(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

// Numbers read '.' as the decimal point whatever the process locale says.
locale_t c_locale() {
  // Created on the first number and kept for the life of the process. A function-local static is
  // initialised once even when threads race to it.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The lead byte announces the sequence length and each following byte carries six bits, high bits
// first. U+20AC takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr std::uint32_t kHighSurrogateFirst = 0xD800;
constexpr std::uint32_t kHighSurrogateLast = 0xDBFF;
constexpr std::uint32_t kLowSurrogateFirst = 0xDC00;
constexpr std::uint32_t kSupplementaryBase = 0x10000;
// Each high surrogate spans 0x400 code points, one for every low surrogate.
constexpr std::uint32_t kSurrogateShift = 0x400;

}  // namespace

namespace detail {

void Parser::fail(const char* message) {
  if (!error_.empty()) return;
  // A message longer than the buffer is cut, not overrun. The offset is where reading stopped, so
  // a bad literal is reported at its first letter but a bad number just past its token.
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%s at offset %zu", message, offset_);
  error_ = buffer;
}

void Parser::skip_whitespace() {
  while (offset_ < length_ && is_space(text_[offset_])) ++offset_;
}

// Reads one value of any type, chosen by its first byte, and leaves the offset just past it.
// Containers append to out without clearing it, so it must arrive fresh, as parse and the
// container loops ensure.
bool Parser::value(Value& out, int depth) {
  // Bounds the recursion, so deeply nested input cannot exhaust the stack. The outermost value has
  // depth 0, so a number inside 64 arrays is accepted and one inside 65 is refused.
  if (depth > kMaxDepth) {
    fail("nesting too deep");
    return false;
  }
  skip_whitespace();
  if (at_end()) {
    fail("unexpected end");
    return false;
  }
  switch (text_[offset_]) {
    case '"':
      out.type = Value::kString;
      return string(out.string);
    case '[':
      return array(out, depth);
    case '{':
      return object(out, depth);
    case 't':
      out.type = Value::kBool;
      out.boolean = true;
      return literal("true");
    case 'f':
      out.type = Value::kBool;
      out.boolean = false;
      return literal("false");
    case 'n':
      out.type = Value::kNull;
      return literal("null");
    default:
      // Any other byte lands here, including a closing bracket after a trailing comma, and number
      // reports it as "expected value".
      return number(out);
  }
}

bool Parser::number(Value& out) {
  const std::size_t start = offset_;
  // Reading this byte without a bounds check relies on value having ruled out the end of the text.
  if (text_[offset_] == '+' || text_[offset_] == '-') ++offset_;
  while (offset_ < length_ && is_number_byte(text_[offset_])) ++offset_;
  if (offset_ == start) {
    fail("expected value");
    return false;
  }
  // The input need not end in a null byte, which strtod_l requires, so the token is copied into a
  // string that does.
  const std::string token(text_ + start, offset_ - start);
  char* end = nullptr;
  out.type = Value::kNumber;
  out.number = strtod_l(token.c_str(), &end, c_locale());
  // The whole token must convert: 1-2 stops at the second sign and a lone - converts nothing, so
  // both fail. Forms such as +.5 and 01 pass, and 1e999 passes as infinity.
  if (end != token.c_str() + token.size()) {
    fail("bad number");
    return false;
  }
  return true;
}

bool Parser::literal(const char* text) {
  const std::size_t n = std::strlen(text);
  // The length test comes first so that memcmp stays within the text. The byte after the word is
  // not examined; in trueX the X is rejected by whoever reads on.
  if (length_ - offset_ < n || std::memcmp(text_ + offset_, text, n) != 0) {
    fail("bad literal");
    return false;
  }
  offset_ += n;
  return true;
}

bool Parser::array(Value& out, int depth) {
  ++offset_;
  out.type = Value::kArray;
  skip_whitespace();
  if (!at_end() && text_[offset_] == ']') {
    ++offset_;
    return true;
  }
  for (;;) {
    Value element;
    // After a comma another element is required, so [1,] fails here.
    if (!value(element, depth + 1)) return false;
    out.array.push_back(std::move(element));
    skip_whitespace();
    if (!at_end() && text_[offset_] == ',') {
      ++offset_;
      continue;
    }
    if (!at_end() && text_[offset_] == ']') {
      ++offset_;
      return true;
    }
    fail("expected , or ]");
    return false;
  }
}

bool Parser::object(Value& out, int depth) {
  ++offset_;
  out.type = Value::kObject;
  skip_whitespace();
  if (!at_end() && text_[offset_] == '}') {
    ++offset_;
    return true;
  }
  for (;;) {
    skip_whitespace();
    // Runs again after each comma, so {"a":1,} fails with "expected key" at the closing brace.
    if (at_end() || text_[offset_] != '"') {
      fail("expected key");
      return false;
    }
    std::string key;
    if (!string(key)) return false;
    skip_whitespace();
    if (at_end() || text_[offset_] != ':') {
      fail("expected :");
      return false;
    }
    ++offset_;
    Value member;
    if (!value(member, depth + 1)) return false;
    out.object.insert_or_assign(std::move(key), std::move(member));  // a later duplicate wins
    skip_whitespace();
    if (!at_end() && text_[offset_] == ',') {
      ++offset_;
      continue;
    }
    if (!at_end() && text_[offset_] == '}') {
      ++offset_;
      return true;
    }
    fail("expected , or }");
    return false;
  }
}

// Reads exactly four digits, most significant first: 00e9 goes 0, 0, 0xE, 0xE9. It does no length
// check, so the caller must first make sure four bytes remain.
bool Parser::hex4(std::uint32_t& out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_digit(text_[offset_]);
    if (digit < 0) {
      fail("bad unicode escape");
      return false;
    }
    out = out << 4 | static_cast<std::uint32_t>(digit);
    ++offset_;
  }
  return true;
}

// Called with the offset on the 'u'. A high surrogate pairs with a following \u escape without
// checking that it is a low one; a lone surrogate is written as its own three bytes.
bool Parser::unicode_escape(std::string& out) {
  ++offset_;
  if (length_ - offset_ < 4) {
    fail("short unicode escape");
    return false;
  }
  std::uint32_t first = 0;
  if (!hex4(first)) return false;
  const bool high = first >= kHighSurrogateFirst && first <= kHighSurrogateLast;
  // Six bytes are needed for a second escape: backslash, u and four digits. Without one, the first
  // value is written alone and the offset stays put, so string reads whatever follows as usual.
  if (!high || length_ - offset_ < 6 || text_[offset_] != '\\' || text_[offset_ + 1] != 'u') {
    append_utf8(out, first);
    return true;
  }
  // Steps over the backslash and the u. With D83D then DE00, the sum below is 0x10000 + 0x3D *
  // 0x400 + 0x200 = 0x1F600.
  offset_ += 2;
  std::uint32_t second = 0;
  if (!hex4(second)) return false;
  // A "low" value below DC00 subtracts; unsigned wrap-around gives the same sum.
  const std::uint32_t combined =
      kSupplementaryBase + (first - kHighSurrogateFirst) * kSurrogateShift + (second - kLowSurrogateFirst);
  append_utf8(out, combined);  // at least 0x2400: three bytes, or four above 0xFFFF
  return true;
}

// Entered with the offset on the opening quote and left just past the closing one. Object keys
// come through here as well as values.
bool Parser::string(std::string& out) {
  ++offset_;
  out.clear();
  for (;;) {
    if (at_end()) {
      fail("unterminated string");
      return false;
    }
    const char c = text_[offset_];
    if (c == '"') {
      ++offset_;
      return true;
    }
    // Bytes are copied as they are, so UTF-8 passes through unchanged and raw control characters
    // are accepted.
    if (c != '\\') {
      out += c;
      ++offset_;
      continue;
    }
    ++offset_;
    if (at_end()) {
      fail("unterminated string");
      return false;
    }
    const char e = text_[offset_];
    switch (e) {
      case '"': case '\\': case '/': out += e; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u':
        if (!unicode_escape(out)) return false;
        // The escape has already moved past its four digits; falling through to the increment
        // below would swallow the next character.
        continue;
      default:
        fail("bad escape");
        return false;
    }
    ++offset_;
  }
}

}  // namespace detail

// On success *error is left untouched, so callers should go by the return value.
bool parse(std::string_view text, Value& out, std::string* error) {
  detail::Parser parser(text.data(), text.size());
  out = Value{};
  bool ok = parser.value(out, 0);
  if (ok) {
    parser.skip_whitespace();
    if (!parser.at_end()) {
      parser.set_error("trailing characters after JSON value");
      ok = false;
    }
  }
  if (!ok) {
    // Drops whatever was built before the error, so a failed parse leaves a null value and not
    // half a tree.
    out = Value{};
    if (error != nullptr) *error = parser.error();
  }
  return ok;
}

const Value* Value::get(const char* name) const {
  if (type != kObject) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &it->second;
}

// The fallback serves a missing member and one of another type alike; the string "5" is not
// converted here, though integer would read it.
double Value::num(const char* name, double fallback) const {
  const Value* member = get(name);
  return member != nullptr && member->type == kNumber ? member->number : fallback;
}

std::string Value::str(const char* name, const std::string& fallback) const {
  const Value* member = get(name);
  return member != nullptr && member->type == kString ? member->string : fallback;
}

std::int64_t Value::integer(const char* name, std::int64_t fallback) const {
  const Value* member = get(name);
  if (member == nullptr) return fallback;
  if (member->type == kNumber) {
    // Truncation toward zero; values beyond the range saturate rather than invoke undefined
    // behaviour.
    const double n = member->number;
    if (!(n == n)) return fallback;
    // The constant is 2 to the 63rd, the first double too large for the type, hence >=. A parsed
    // 1e999 is infinity and also ends here.
    if (n >= 9.2233720368547758e18) return INT64_MAX;
    if (n <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<std::int64_t>(n);
  }
  if (member->type == kString) {
    const char* begin = member->string.c_str();
    char* end = nullptr;
    // Base 0 reads "0x10" as 16 and "010" as 8. Text after the digits is ignored, so "12ms" gives
    // 12; only a string with no leading number takes the fallback. Out-of-range values saturate.
    const long long n = std::strtoll(begin, &end, 0);
    return end != begin ? static_cast<std::int64_t>(n) : fallback;
  }
  return fallback;
}

std::string error_reply(std::string_view message) { return debug::error_reply_text(message); }

}  // namespace gbavantro::json
