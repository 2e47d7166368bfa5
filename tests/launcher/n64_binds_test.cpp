// The N64 store of input.cfg: the file after one change, the reader's strict line rules, the
// slot-0 line that starts an input afresh, and the labels of the controller page.
#include <string>

#include <gtest/gtest.h>

#include "launcher/stores/n64_binds.h"
#include "stores_fixture.h"

namespace {

using stores_test::read_text;
using stores_test::WorkFolder;

// Checks the key and pad bindings kept in input.cfg by changing them through the public calls,
// reading the file and loading it again. The store loads the file on first use and then answers
// from memory, so a test that edits the file must either do so before the first load or call init.
// A binding is a pair of type and code, addressed by device, input and slot. Each input has two
// slots, and an input without a valid line keeps its defaults.
constexpr int kKb = 0, kPad = 1;
constexpr int kInA = 0, kInZ = 2, kInStart = 3, kInL = 8;

struct Bound {
  int32_t type;
  int32_t code;
  bool operator==(const Bound&) const = default;
};

// The pair starts at 99, a value no test expects, so a call that forgets to write its outputs is
// noticed.
Bound get(const std::string& path, int device, int input, int slot) {
  Bound b{99, 99};
  vui_n64_binds_get(path.c_str(), device, input, slot, &b.type, &b.code);
  return b;
}

// The test library finds this through the type's namespace and prints both numbers when a
// comparison fails.
std::ostream& operator<<(std::ostream& os, const Bound& b) { return os << "{" << b.type << ", " << b.code << "}"; }

class N64Binds : public stores_test::StoresCase {};

TEST_F(N64Binds, FileAfterOneChangeEqualsGolden) {
  WorkFolder work;
  vui_n64_binds_init(nullptr);
  EXPECT_FALSE(stores_test::exists(work.file("input.cfg")));  // loading creates nothing
  // An empty path, like the null one above, means input.cfg in the working folder.
  vui_n64_binds_set("", kKb, kInL, 0, VUI_N64_KEY, 21);
  stores_test::expect_golden("n64_binds/after_one_change.cfg", read_text(work.file("input.cfg")));
}

TEST_F(N64Binds, ReaderRules) {
  WorkFolder work;
  const std::string path = work.write("input.cfg",
                                      "kb.A.1=key:5\r\n"        // slot 1 before slot 0: lost
                                      "kb.A.0=key:6\r\n"
                                      "KB.B.0=key:7\n"          // device word in upper case
                                      "kb.b.0=key:7\n"          // input key in lower case
                                      "kb.Z.0=axis:3\n"         // no direction
                                      "kb.Z.1=key:\n"           // no number
                                      " kb.R.0=key:9\n"         // white space before the device
                                      "kb.START.0= key:9\n"     // white space after '='
                                      "kb.START.1=key:9\n"
                                      "pad.L. 1 =joyaxis-:4\n"  // the slot tolerates white space
                                      "pad.L.2=key:1\n"
                                      "pad.C.UP.0=key:1\n"      // the key runs to the last dot
                                      "pad.A.0=none\n"
                                      "#kb.R.0=key:10\n");
  vui_n64_binds_init(path.c_str());
  EXPECT_EQ(get(path, kKb, kInA, 0), (Bound{VUI_N64_KEY, 6}));
  // A valid slot-0 line clears both slots before it sets its own. The slot-1 line came earlier in
  // the file, so its key 5 is gone.
  EXPECT_EQ(get(path, kKb, kInA, 1), (Bound{VUI_N64_NONE, -1}));
  EXPECT_EQ(get(path, kKb, 1, 0), (Bound{VUI_N64_KEY, 29}));
  // Both Z lines are malformed, and a rejected line must not clear anything, so the two defaults
  // remain.
  EXPECT_EQ(get(path, kKb, kInZ, 0), (Bound{VUI_N64_KEY, 225}));
  EXPECT_EQ(get(path, kKb, kInZ, 1), (Bound{VUI_N64_KEY, 44}));
  EXPECT_EQ(get(path, kKb, 9, 0), (Bound{VUI_N64_KEY, 8}));
  EXPECT_EQ(get(path, kKb, kInStart, 0), (Bound{VUI_N64_KEY, 40}));
  // The slot-0 line for this input was rejected, so slot 1 is set beside the default key 40 in
  // slot 0.
  EXPECT_EQ(get(path, kKb, kInStart, 1), (Bound{VUI_N64_KEY, 9}));
  EXPECT_EQ(get(path, kPad, kInL, 1), (Bound{VUI_N64_JOY_AXIS_NEG, 4}));
  // The name before the last dot is "C.UP", and the line does not bind this input, which keeps its
  // default.
  EXPECT_EQ(get(path, kPad, 10, 0), (Bound{VUI_N64_AXIS_NEG, 3}));
  EXPECT_EQ(get(path, kPad, kInA, 0), (Bound{VUI_N64_NONE, -1}));
}

TEST_F(N64Binds, UnbindingSurvivesAReloadOnlyInSlotOne) {
  WorkFolder work;
  const std::string path = work.file("input.cfg");
  // Empty slots get no line. For Z the line of slot 0 is still written, and on loading it clears
  // both slots, so the empty slot 1 survives. For A the missing line is the one of slot 0, so
  // nothing clears the default and key 27 returns.
  vui_n64_binds_set(path.c_str(), kKb, kInZ, 1, VUI_N64_NONE, -1);
  vui_n64_binds_set(path.c_str(), kKb, kInA, 0, VUI_N64_NONE, -1);
  vui_n64_binds_set(path.c_str(), kPad, kInA, 0, 12, 3);  // an unknown type is written "none"
  const std::string text = read_text(path);
  EXPECT_EQ(text.find("kb.A.0"), std::string::npos);
  EXPECT_EQ(text.find("kb.Z.1"), std::string::npos);
  EXPECT_NE(text.find("\npad.A.0=none\n"), std::string::npos);
  vui_n64_binds_init(path.c_str());
  EXPECT_EQ(get(path, kKb, kInA, 0), (Bound{VUI_N64_KEY, 27}));  // no line: the default again
  EXPECT_EQ(get(path, kKb, kInZ, 1), (Bound{VUI_N64_NONE, -1}));
  vui_n64_binds_reset_device(path.c_str(), kKb);
  // There are only devices 0 and 1; another number is ignored.
  vui_n64_binds_reset_device(path.c_str(), 2);
  EXPECT_EQ(get(path, kKb, kInZ, 1), (Bound{VUI_N64_KEY, 44}));
}

// The file first says key 5 and is changed to key 6 after the out-of-range calls. Had one of them
// loaded the file, the last read would still give 5.
TEST_F(N64Binds, OutOfRangeGetLoadsNothing) {
  WorkFolder work;
  const std::string path = work.write("input.cfg", "kb.A.0=key:5\n");
  EXPECT_EQ(get(path, kKb, kInA, 2), (Bound{VUI_N64_NONE, -1}));
  EXPECT_EQ(get(path, kKb, 18, 0), (Bound{VUI_N64_NONE, -1}));
  EXPECT_EQ(get(path, 2, 0, 0), (Bound{VUI_N64_NONE, -1}));
  vui_n64_binds_set(path.c_str(), kKb, -1, 0, VUI_N64_KEY, 5);
  work.write("input.cfg", "kb.A.0=key:6\n");  // the first load happens only now
  EXPECT_EQ(get(path, kKb, kInA, 0), (Bound{VUI_N64_KEY, 6}));
  vui_n64_binds_get(path.c_str(), kKb, kInA, 0, nullptr, nullptr);
}

TEST_F(N64Binds, Labels) {
  struct Case {
    int32_t type;
    int32_t code;
    const char* text;
  };
  // Keys without a name show their number, while unknown pad buttons and axes get a general word.
  // An empty or unknown type gives a dash.
  const Case cases[] = {
      {VUI_N64_KEY, 40, "Return"},        {VUI_N64_KEY, 300, "Key 300"},         {VUI_N64_KEY, 513, "Key 513"},
      {VUI_N64_BUTTON, 9, "LB"},          {VUI_N64_BUTTON, 14, "D-Pad Right"},   {VUI_N64_BUTTON, 20, "Button"},
      {VUI_N64_BUTTON, -1, "Button"},     {VUI_N64_AXIS_POS, 4, "LT"},           {VUI_N64_AXIS_POS, 1, "L-Stick Down"},
      {VUI_N64_AXIS_POS, 6, "Axis+"},     {VUI_N64_AXIS_NEG, 3, "R-Stick Up"},   {VUI_N64_AXIS_NEG, 7, "Axis-"},
      {VUI_N64_JOY_BUTTON, 3, "Btn 3"},   {VUI_N64_JOY_AXIS_POS, 2, "Axis 2+"},  {VUI_N64_JOY_AXIS_NEG, 5, "Axis 5-"},
      {VUI_N64_NONE, -1, "\xe2\x80\x94"}, {8, 0, "\xe2\x80\x94"},
  };
  for (const Case& c : cases) {
    // Old text in the buffer shows whether the call really wrote a label.
    char text[32] = "stale";
    vui_n64_binds_label(c.type, c.code, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.type << " " << c.code;
  }
  // Four bytes leave room for three characters and the terminator, so the label is cut to "L-S". A
  // size of 0 or a null buffer must write nothing.
  char small[4] = "abc";
  vui_n64_binds_label(VUI_N64_AXIS_POS, 0, small, sizeof small);
  EXPECT_STREQ(small, "L-S");
  vui_n64_binds_label(VUI_N64_AXIS_POS, 0, small, 0);
  EXPECT_STREQ(small, "L-S");
  vui_n64_binds_label(VUI_N64_AXIS_POS, 0, nullptr, 4);
}

}  // namespace
