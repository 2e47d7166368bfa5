// The JSON writer of every reply and report: commas by themselves, numbers whole however long,
// fixed-point numbers exactly as "%.*f" prints them in the "C" locale, nothing non-finite in the
// output, and outside text escaped.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "debug/server/json_writer.h"
#include "support/strict_json.h"

namespace gbavantro::debug {
namespace {

// The reference text for the fixed-point test. snprintf follows the current locale, so the caller
// must have "C" set when it calls this.
std::string printf_fixed(double v, int decimals) {
  char text[400];  // the largest double with three decimals takes 313
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

TEST(JsonWriter, CommasNestingAndValueKinds) {
  std::string out;
  JsonWriter w(out);
  // A value that follows its key takes no comma, while the next member or element does. Closing an
  // inner container must bring back the outer one's comma state, as the elements after {} and []
  // show.
  w.begin_object().member("ok", true).member("n", -5).member("s", "a\"b").key("list").begin_array();
  w.value(1u).begin_object().end_object().begin_array().end_array().null().value(false).end_array();
  // The cast selects the C string overload. A null pointer is written as null, not as an empty
  // string.
  w.member("name", static_cast<const char*>(nullptr)).key("empty").begin_object().end_object().end_object();
  EXPECT_EQ(out, R"({"ok":true,"n":-5,"s":"a\"b","list":[1,{},[],null,false],"name":null,"empty":{}})");
  EXPECT_TRUE(testing::is_strict_json(out));

  std::string tail = "prefix:";
  // The output already holds text, yet the first element gets no comma: the state belongs to the
  // nesting, not to the string's length. Raw pieces are copied as they are but still separated.
  JsonWriter(tail).begin_array().raw(R"({"x":1})").raw("[2]").end_array();
  EXPECT_EQ(tail, R"(prefix:[{"x":1},[2]])");
}

TEST(JsonWriter, IntegersOfEveryWidthWhole) {
  std::string out;
  JsonWriter w(out);
  // The smallest 64-bit integer has no positive counterpart in its own type, and the largest
  // unsigned one does not fit a signed type. Each needs its full range kept.
  w.begin_array().value(std::numeric_limits<std::int64_t>::min()).value(std::numeric_limits<std::uint64_t>::max());
  // The 8-bit types are character types in C++, so they must be written as numbers and not as
  // characters. The -0 here is an integer and therefore plain 0.
  w.value(std::int8_t{-128}).value(std::uint8_t{255}).value(std::uint16_t{65535}).value(-0).end_array();
  EXPECT_EQ(out, "[-9223372036854775808,18446744073709551615,-128,255,65535,0]");
}

TEST(JsonWriter, FixedPointAsPrintfWritesItWhateverTheLocale) {
  // Where the locale is not installed, setlocale fails and leaves the current one in place. The
  // test then still compares the digits but no longer exercises a decimal comma.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a comma locale, where installed
  // The list mixes signed zero, exact ties such as 0.125 at two decimals, values that round to
  // zero but keep their sign (-0.004 gives -0.00) and the longest doubles.
  const double values[] = {0.0,     -0.0,    -0.004,  0.005,   0.015,    12.25,      -123.45,  159.999,
                           1e30,    -1e30,   1e308,   DBL_MAX, -DBL_MAX, FLT_MAX,    DBL_MIN,  -DBL_MIN,
                           2.5e-7,  0.125,   1e15,    9007199254740993.0, 1e22, 4294967295.5};
  std::setlocale(LC_NUMERIC, "C");
  for (const double v : values) {
    for (const int decimals : {0, 1, 2, 3}) {
      std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
      std::string out;
      JsonWriter(out).fixed(v, decimals);
      // Back to "C" before the comparison, or the reference itself would be printed with a comma.
      std::setlocale(LC_NUMERIC, "C");
      EXPECT_EQ(out, printf_fixed(v, decimals)) << v << " with " << decimals;
      EXPECT_TRUE(testing::is_strict_json(out)) << out;
    }
  }
  std::string big;  // a view position of 1e30 as the hub holds it, in single precision
  // Widening a float to double is exact, so the digits are those of the float nearest to 1e30 and
  // not a one followed by zeros.
  JsonWriter(big).fixed(static_cast<double>(1e30f), 2);
  EXPECT_EQ(big, "1000000015047466219876688855040.00");
}

TEST(JsonWriter, NonFiniteNumbersNeverReachTheText) {
  std::string out;
  JsonWriter w(out);
  // The key stays and only its value turns into null, so a reader still finds every member.
  w.begin_object().member_fixed("a", std::numeric_limits<double>::infinity(), 1);
  w.member_fixed("b", -std::numeric_limits<double>::infinity(), 2);
  w.member_fixed("c", std::numeric_limits<double>::quiet_NaN(), 3).member_fixed("d", 1.5, 1).end_object();
  EXPECT_EQ(out, R"({"a":null,"b":null,"c":null,"d":1.5})");
}

TEST(JsonWriter, HexTextsAndBytes) {
  std::string out;
  JsonWriter w(out);
  const std::uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  // The width is a minimum: 0xAB is padded to sixteen digits, while a nine-digit value given width
  // 4 keeps all nine. Zero still prints one digit.
  w.begin_array().hex(0x0800011C, 8, "0x", true).hex(0xAB, 16).hex(0x123456789ULL, 4).hex(0, 1);
  w.hex_bytes(bytes, sizeof bytes).hex_bytes(bytes, 0).end_array();
  EXPECT_EQ(out, R"(["0x0800011C","00000000000000ab","123456789","0","000fa5ff",""])");
}

TEST(JsonWriter, OutsideTextIsEscapedIntoValidJson) {
  // The third text is given with its length because it contains a zero byte. Valid UTF-8 passes
  // through unchanged, while a byte that is not part of any, such as E9, is escaped as the code
  // point of the same number.
  const struct {
    std::string_view text;
    const char* json;
  } cases[] = {
      {"plain", R"("plain")"},
      {"q\"b\\", R"("q\"b\\")"},
      {"line\nfeed\r\ttab", R"("line\nfeed\r\ttab")"},
      {std::string_view("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"\xE9\xFF", R"("\u00e9\u00ff")"},
  };
  for (const auto& c : cases) {
    std::string out;
    JsonWriter(out).value(c.text);
    EXPECT_EQ(out, c.json);
    EXPECT_TRUE(testing::is_strict_json(out)) << out;
    // The same text as a member name, since keys need the escaping as much as values do.
    std::string member;
    JsonWriter(member).begin_object().member(c.text, 1).end_object();
    EXPECT_TRUE(testing::is_strict_json(member)) << member;
  }
  EXPECT_EQ(error_reply_text("bad \"x\"\n"), R"({"ok":false,"error":"bad \"x\"\n"})");
}

// The checker the other tests lean on refuses what a lenient reader would let through.
TEST(StrictJson, RefusesWhatLenientReadersForgive) {
  // Includes a repeated key, text after the first value, a bare control character and a raw byte
  // that is not UTF-8. The last one has a good number followed by a key that is never closed.
  const char* refused[] = {
      "",          "{",          "[1,]",        "{\"a\":1,}",   "inf",          "-inf",       "nan",
      "NaN",       "Infinity",   "01",          "+1",           "1.",           ".5",         "1e",
      "1e+",       "-",          "\"\x01\"",    "\"\\x\"",      "\"\\u12g4\"",  "\"\xE9\"",   "tru",
      "{} {}",     "{\"a\":1,\"a\":2}",         "{a:1}",        "[1 2]",        "\"open",     "1.0f",
      "{\"dx\":1000000015047466219876688855040.00,\"false}",
  };
  for (const char* text : refused) EXPECT_FALSE(testing::is_strict_json(text)) << text;
  // The other side of the check: negative zero, both cases of the exponent, blanks around a value
  // and a number with more digits than a double can hold are all valid JSON.
  const char* accepted[] = {
      "0",  "-0",  "-0.00",  "1e30",  "1E+39",  "123.456e-7",  " [ ] ",  "{\"a\":[{\"b\":null}]}",
      "\"\\u00e9\\n\\/\"",   "\"caf\xC3\xA9\"",  "1000000015047466219876688855040.00",
  };
  for (const char* text : accepted) EXPECT_TRUE(testing::is_strict_json(text)) << text;
}

}  // namespace
}  // namespace gbavantro::debug
