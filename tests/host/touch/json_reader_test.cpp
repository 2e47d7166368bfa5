// The request reader on tables: each error with the offset where it was found, the lenient
// corners (numbers, surrogates, duplicate keys), the typed lookups and the error reply.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "host/touch/json_reader.h"

namespace gbavantro::json {
namespace {

// The error is the whole message, compared exactly, so a change of wording or of offset fails the
// test.
struct ErrorCase {
  std::string text;
  std::string error;
};

// Offsets count bytes from 0. Most point at the byte that does not fit: in "[1,]" that is the
// bracket at 3. A bad literal is reported at its first letter, a bad number where its characters
// end, so "1-2" gives 3. Trailing text has no offset: in "0x10" the 0 is a complete number and
// "x10" is left over.
TEST(JsonReader, FirstErrorWithItsOffset) {
  const ErrorCase cases[] = {
      {"", "unexpected end at offset 0"},
      {"   ", "unexpected end at offset 3"},
      {"[1,", "unexpected end at offset 3"},
      {"@", "expected value at offset 0"},
      {"[1,]", "expected value at offset 3"},
      {"1e", "bad number at offset 2"},
      {"1-2", "bad number at offset 3"},
      {"-", "bad number at offset 1"},
      {"[tru]", "bad literal at offset 1"},
      {"nul", "bad literal at offset 0"},
      {"\"abc", "unterminated string at offset 4"},
      {"\"abc\\", "unterminated string at offset 5"},
      {"\"\\u12\"", "short unicode escape at offset 3"},
      {"\"\\u12g4\"", "bad unicode escape at offset 5"},
      {"\"\\ud83d\\u12x4\"", "bad unicode escape at offset 11"},
      {"\"\\q\"", "bad escape at offset 2"},
      {"[1 2]", "expected , or ] at offset 3"},
      {"[1", "expected , or ] at offset 2"},
      {"{1:2}", "expected key at offset 1"},
      {"{\"a\":1,}", "expected key at offset 7"},
      {"{\"a\" 1}", "expected : at offset 5"},
      {"{\"a\"", "expected : at offset 4"},
      {"{\"a\":1 \"b\"}", "expected , or } at offset 7"},
      {"{\"a\":1", "expected , or } at offset 6"},
      {"0x10", "trailing characters after JSON value"},
      {"{} x", "trailing characters after JSON value"},
      {"truex", "trailing characters after JSON value"},
  };
  for (const ErrorCase& c : cases) {
    Value v;
    std::string error;
    EXPECT_FALSE(parse(c.text, v, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// nested(2, "1") is "[[1]]"; an empty inner text leaves the innermost array empty.
std::string nested(int depth, const std::string& inner) {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// The limit is on the depth of a value, with the outermost at 0. In 65 empty arrays the innermost
// is at depth 64 and passes, as does a number inside 64 arrays. A number inside 65 arrays is at
// depth 65 and fails at its own offset, 65.
TEST(JsonReader, NestingLimit) {
  Value v;
  std::string error;
  EXPECT_TRUE(parse(nested(65, ""), v, &error)) << error;
  EXPECT_TRUE(parse(nested(64, "1"), v, &error)) << error;
  EXPECT_FALSE(parse(nested(65, "1"), v, &error));
  EXPECT_EQ(error, "nesting too deep at offset 65");
  // Deep input stops at the limit rather than recursing through it.
  EXPECT_FALSE(parse(std::string(100000, '['), v, &error));
  // The 66th bracket, at offset 65, is the first value beyond the limit.
  EXPECT_EQ(error, "nesting too deep at offset 65");
}

TEST(JsonReader, LenientNumbersWhateverTheLocale) {
  // German uses a decimal comma, so a conversion that followed the locale would stop at the point
  // in "1.5". setlocale returns null if the locale is not installed; the cases then run in the
  // current one.
  const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  const struct {
    const char* text;
    double value;
  } cases[] = {{"+5", 5}, {".5", 0.5}, {"5.", 5}, {"007", 7}, {"-2.25e1", -22.5}, {" 1.5 ", 1.5}};
  for (const auto& c : cases) {
    Value v;
    ASSERT_TRUE(parse(c.text, v, nullptr)) << c.text;
    EXPECT_EQ(v.type, Value::kNumber);
    EXPECT_DOUBLE_EQ(v.number, c.value) << c.text;
  }
  // Back to "C", the locale a program starts in, so that later tests in the process are not
  // affected.
  if (previous != nullptr) std::setlocale(LC_NUMERIC, "C");
}

TEST(JsonReader, StringsEscapesAndSurrogates) {
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {R"("\u00e9")", "\xC3\xA9"},
      {R"("\u0041\u07FF")", "A\xDF\xBF"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\ud83dx")", "\xED\xA0\xBD" "x"},
      {R"("\udc00")", "\xED\xB0\x80"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {"\"\x01\xFF\"", "\x01\xFF"},
  };
  for (const auto& c : cases) {
    Value v;
    std::string error;
    ASSERT_TRUE(parse(c.text, v, &error)) << c.text << " " << error;
    EXPECT_EQ(v.type, Value::kString);
    EXPECT_EQ(v.string, c.bytes) << c.text;
  }
}

TEST(JsonReader, TreeAndLookups) {
  Value v;
  ASSERT_TRUE(parse(R"( {"a":1,"b":[true,null,"s"],"a":"second","f":7.9,"m":-7.9,
      "h":"0x1F","o":"010","t":"12abc","w":"abc","yes":true} )",
                    v, nullptr));
  EXPECT_EQ(v.type, Value::kObject);
  EXPECT_EQ(v.str("a", "x"), "second");  // a later duplicate wins
  ASSERT_NE(v.get("b"), nullptr);
  ASSERT_EQ(v.get("b")->array.size(), 3u);
  EXPECT_TRUE(v.get("b")->array[0].boolean);
  EXPECT_EQ(v.get("b")->array[1].type, Value::kNull);
  EXPECT_EQ(v.get("missing"), nullptr);
  EXPECT_EQ(v.get("b")->get("a"), nullptr);  // not an object
  EXPECT_DOUBLE_EQ(v.num("f", 0), 7.9);
  // The typed lookups do not convert: "a" holds a string, so num gives its fallback, and str does
  // the same for the number in "f".
  EXPECT_DOUBLE_EQ(v.num("a", -1), -1);
  EXPECT_EQ(v.str("f", "fb"), "fb");

  const struct {
    const char* name;
    std::int64_t expected;
  } integers[] = {{"f", 7}, {"m", -7}, {"h", 31}, {"o", 8}, {"t", 12}, {"w", 99}, {"yes", 99}, {"none", 99}};
  // integer is the lenient one. Numbers are cut towards zero, so -7.9 gives -7. Strings are read
  // with their prefix, "0x1F" as 31 and "010" as octal 8, and "12abc" gives its leading 12. Text
  // without digits, a boolean and a missing name give the fallback.
  for (const auto& c : integers) EXPECT_EQ(v.integer(c.name, 99), c.expected) << c.name;
  Value number;
  ASSERT_TRUE(parse("5", number, nullptr));
  // A lookup on a value that is not an object gives the fallback too.
  EXPECT_EQ(number.integer("f", 3), 3);
}

// The raw strings show the reply as it is sent: \n in them is a backslash and an n, not a line
// break.
TEST(JsonReader, ErrorReplyEscapes) {
  EXPECT_EQ(error_reply("plain"), R"({"ok":false,"error":"plain"})");
  EXPECT_EQ(error_reply("a\"b"), R"({"ok":false,"error":"a\"b"})");
  EXPECT_EQ(error_reply("a\nb\\c\r\t"), R"({"ok":false,"error":"a\nb\\c\r\t"})");
  EXPECT_EQ(error_reply(std::string_view("\x01\x1f", 2)), R"({"ok":false,"error":"\u0001\u001f"})");
  // A byte that is no UTF-8 would make the reply no JSON text: it is escaped like a control byte.
  EXPECT_EQ(error_reply("\xE9"), R"({"ok":false,"error":"\u00e9"})");
  // Valid UTF-8 is copied as it is, so the same letter that was escaped above as a lone byte stays
  // two bytes here.
  EXPECT_EQ(error_reply("caf\xC3\xA9"), "{\"ok\":false,\"error\":\"caf\xC3\xA9\"}");
}

}  // namespace
}  // namespace gbavantro::json
