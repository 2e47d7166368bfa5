// A small JSON reader for one request line of the touch debug commands: a tree of values,
// the first syntax error with its byte offset, typed member lookups with fallbacks, and the
// protocol's one-line error reply. Lenient about numbers, strings and lone surrogates, strict
// about structure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace gbavantro::json {

struct Value {
  static constexpr std::int32_t kNull = 0;
  static constexpr std::int32_t kBool = 1;
  static constexpr std::int32_t kNumber = 2;
  static constexpr std::int32_t kString = 3;
  static constexpr std::int32_t kArray = 4;
  static constexpr std::int32_t kObject = 5;

  std::int32_t type = kNull;
  bool boolean = false;
  double number = 0.0;
  std::string string;
  std::vector<Value> array;
  std::map<std::string, Value> object;

  // The member of that name when this is an object holding it, else null.
  const Value* get(const char* name) const;
  double num(const char* name, double fallback) const;
  std::string str(const char* name, const std::string& fallback) const;
  // Numbers truncate toward zero; strings read as integer literals of any base (0x, leading 0).
  std::int64_t integer(const char* name, std::int64_t fallback) const;
};

// {"ok":false,"error":"..."} with the message escaped.
std::string error_reply(std::string_view message);

namespace detail {

class Parser {
 public:
  static constexpr int kMaxDepth = 64;

  Parser(const char* text, std::size_t length) : text_(text), length_(length) {}

  bool value(Value& out, int depth);
  bool array(Value& out, int depth);
  bool object(Value& out, int depth);
  bool string(std::string& out);
  bool literal(const char* text);
  void fail(const char* message);
  void skip_whitespace();

  std::size_t offset() const { return offset_; }
  bool at_end() const { return offset_ >= length_; }
  const std::string& error() const { return error_; }
  void set_error(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }

 private:
  bool number(Value& out);
  bool unicode_escape(std::string& out);
  bool hex4(std::uint32_t& out);

  const char* text_;
  std::size_t length_;
  std::size_t offset_ = 0;
  std::string error_;
};

}  // namespace detail

// The whole text as one value with only whitespace around it. On failure, false with the
// first error in *error ("... at offset N", or "trailing characters after JSON value").
bool parse(std::string_view text, Value& out, std::string* error);

}  // namespace gbavantro::json
