// The argument scanners, the reply builders and the JSON escaper every command relies on.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "debug/server/json_escape.h"
#include "debug/server/tcp_debug_server.h"

namespace gbavantro::debug {
namespace {

struct UintCase {
  const char* line;
  const char* key;
  std::optional<std::uint64_t> expected;  // none: false, out untouched
};

TEST(ExtractUint, ScansDecimalHexAndRefusesWhatIsNoNumber) {
  const UintCase cases[] = {
      {R"({"cmd":"read_iwram","addr":33554432})", "\"addr\"", 33554432},
      {R"({"addr": "0x2000000"})", "\"addr\"", 0x2000000},
      {R"({"addr":0X2000000,"len":4})", "\"addr\"", 0x2000000},
      {R"({"addr":12abc})", "\"addr\"", 12},
      {R"({"addr":0xfffffffffffffffff1})", "\"addr\"", 0xfffffffffffffff1ull},  // 18 digits wrap
      {R"({"addr":18446744073709551617})", "\"addr\"", 1},                      // 2^64 + 1 wraps
      {R"({"addr":)", "\"addr\"", std::nullopt},                                // colon at the end
      {R"({"addr":-1})", "\"addr\"", std::nullopt},
      {R"({"addr":x})", "\"addr\"", std::nullopt},
      {R"({"addr":0x)", "\"addr\"", std::nullopt},                              // bare 0x at the end
      {"{\"addr\":\t5}", "\"addr\"", std::nullopt},                             // tabs are not skipped
      {R"({"len":4})", "\"addr\"", std::nullopt},
      {R"({"addr" 7})", "\"addr\"", std::nullopt},                              // no colon after the key
      {R"({"addr":"0xg"})", "\"addr\"", std::nullopt},
      {R"({"x":1,"addr":2})", "\"addr\"", 2},
      // The first colon after the key's first occurrence, wherever it is.
      {R"({"addr"} {"n":9})", "\"addr\"", 9},
  };
  for (const UintCase& c : cases) {
    std::uint64_t out = 0xDEAD;
    const bool found = extract_uint(c.line, c.key, out);
    EXPECT_EQ(found, c.expected.has_value()) << c.line;
    EXPECT_EQ(out, c.expected.value_or(0xDEAD)) << c.line;
  }
}

struct StringCase {
  const char* line;
  std::optional<std::string> expected;
};

TEST(ExtractString, UnescapesBackslashesAndNeedsBothQuotes) {
  const StringCase cases[] = {
      {R"({"path":"a\\b"})", std::string("a\\b")},
      {R"({"path": "x\"y"})", std::string("x\"y")},
      {R"({"path":"line\n"})", std::string("linen")},  // a backslash makes the next byte literal
      {R"({"path":""})", std::string()},
      {R"({"path":"open)", std::nullopt},
      {R"({"path":"ends in backslash\)", std::nullopt},
      {R"({"path":unquoted})", std::nullopt},
      {"{\"path\":\t\"tab\"}", std::nullopt},
      {R"({"other":"x"})", std::nullopt},
  };
  for (const StringCase& c : cases) {
    std::string out = "untouched";
    const bool found = extract_string(c.line, "\"path\"", out);
    EXPECT_EQ(found, c.expected.has_value()) << c.line;
    EXPECT_EQ(out, c.expected.value_or("untouched")) << c.line;
  }
}

TEST(ReplyBuilders, ErrorObjectAndHexString) {
  std::string reply = "old text";
  emit_error(reply, "missing path");
  EXPECT_EQ(reply, R"({"ok":false,"error":"missing path"})");
  // Callback errors carry paths: whatever they hold, the reply stays one JSON object.
  std::string message = "snapshot: cannot open for write: a\"b\\c\n";
  message += '\0';
  message += 'd';
  emit_error(reply, message);
  EXPECT_EQ(reply, R"({"ok":false,"error":"snapshot: cannot open for write: a\"b\\c\n\u0000d"})");

  std::string out = "x";
  const std::uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  json_emit_hex(out, bytes, sizeof bytes);
  EXPECT_EQ(out, "x\"000fa5ff\"");
  json_emit_hex(out, bytes, 0);
  EXPECT_EQ(out, "x\"000fa5ff\"\"\"");
}

TEST(JsonEscape, KeepsWellFormedUtf8AndEscapesEverythingElse) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"plain/path.state", "plain/path.state"},
      {"q\"b\\", "q\\\"b\\\\"},
      {"\x01\x1f\x7f", "\\u0001\\u001f\x7f"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},                       // two bytes
      {"\xE2\x80\x94", "\xE2\x80\x94"},                     // three bytes
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},             // four bytes
      {"\xC3", "\\u00c3"},                                  // cut short at the end
      {"\xC3(", "\\u00c3("},                                // bad continuation
      {"\xC0\xAF", "\\u00c0\\u00af"},                       // overlong
      {"\xED\xA0\x80", "\\u00ed\\u00a0\\u0080"},            // surrogate
      {"\xF4\x90\x80\x80", "\\u00f4\\u0090\\u0080\\u0080"},  // above U+10FFFF
      {"\xFF", "\\u00ff"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_escape(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace gbavantro::debug
