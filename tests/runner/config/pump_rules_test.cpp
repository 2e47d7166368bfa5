// The host pump's rules that need no window: the assist script grammar, the assist gate, the
// gyro formula and the solar override steps.
#include <gtest/gtest.h>

#include <limits>

#include "runner/config/assist_script.h"
#include "runner/config/pump_rules.h"

namespace gbavantro {
namespace {

TEST(AssistScript, ValidScripts) {
  // The last ';' adds no event, and two events may share frame 180: frames must not go down, but
  // they need not rise.
  const AssistScriptParse p = parse_assist_script("60:fast_on;120:fast_off;180:save3;180:load10;200:rewind;");
  ASSERT_FALSE(p.invalid_event);
  ASSERT_EQ(p.events.size(), 5u);
  EXPECT_EQ(p.events[0].frame, 60u);
  EXPECT_EQ(p.events[0].type, AssistAction::kFastOn);
  EXPECT_EQ(p.events[2].type, AssistAction::kSave);
  EXPECT_EQ(p.events[2].slot, 3);
  // The text is the action without its frame number.
  EXPECT_EQ(p.events[2].text, "save3");
  EXPECT_EQ(p.events[3].type, AssistAction::kLoad);
  EXPECT_EQ(p.events[3].slot, 10);
  EXPECT_EQ(p.events[4].type, AssistAction::kRewind);
  EXPECT_TRUE(parse_assist_script("").events.empty());
  EXPECT_FALSE(parse_assist_script("").invalid_event);
  // The largest unsigned 64-bit value is still a valid frame; one more is refused in the next
  // test.
  EXPECT_EQ(parse_assist_script("18446744073709551615:fast_on").events.size(), 1u);
}

TEST(AssistScript, InvalidEventsNameTheEvent) {
  struct Case {
    const char* script;
    const char* bad;
  };
  // A frame is plain digits from 1 upward, with no sign or space, and may not be lower than the
  // one before. Slots run from 1 to 10, and action names are lower case. An empty event between
  // two semicolons is an error, although a single one at the end is not.
  const Case cases[] = {
      {"0:fast_on", "0:fast_on"},
      {"5:save11", "5:save11"},
      {"5:save0", "5:save0"},
      {"5:save", "5:save"},
      {"5:save1x", "5:save1x"},
      {"10:fast_on;5:fast_off", "5:fast_off"},
      {" 5:fast_on", " 5:fast_on"},
      {"5 :fast_on", "5 :fast_on"},
      {"5: fast_on", "5: fast_on"},
      {"99999999999999999999:fast_on", "99999999999999999999:fast_on"},
      {"18446744073709551616:fast_on", "18446744073709551616:fast_on"},
      {"5:fast_on;;6:fast_off", ""},
      {"5fast_on", "5fast_on"},
      {":fast_on", ":fast_on"},
      {"+5:fast_on", "+5:fast_on"},
      {"5:FAST_ON", "5:FAST_ON"},
  };
  for (const Case& c : cases) {
    const AssistScriptParse p = parse_assist_script(c.script);
    // Presence is checked apart from the text, because for ";;" the reported event is itself an
    // empty string.
    ASSERT_TRUE(p.invalid_event) << c.script;
    EXPECT_EQ(*p.invalid_event, c.bad) << c.script;
    // One bad event discards the whole script: in "10:fast_on;5:fast_off" the valid first event is
    // dropped too.
    EXPECT_TRUE(p.events.empty()) << c.script;
  }
}

TEST(PumpRules, AssistGate) {
  // Of the four combinations, only true followed by false closes the gate.
  EXPECT_TRUE(assist_allowed(false, false));
  EXPECT_TRUE(assist_allowed(false, true));
  EXPECT_TRUE(assist_allowed(true, true));
  EXPECT_FALSE(assist_allowed(true, false));
}

TEST(PumpRules, GyroFormula) {
  struct Case {
    bool steer;
    int dx;
    float z, sensitivity, calibration;
    int want;
  };
  // Mouse steering gives 25 per dx unit times the sensitivity: 4 * 25 * 0.25 = 25. The gyro gives
  // -128 * z * sensitivity * calibration: -128 * 0.5 * 0.25 * 2 = -32. A calibration that is zero,
  // negative or infinite counts as 1, and results are held within -1536 to 1536.
  const Case cases[] = {
      {true, 4, 9.0f, 1.0f, 1.0f, 100},       // mouse wins over the gyro
      {true, 4, 0.0f, 0.25f, 0.0f, 25},       // calibration 0 reads as 1
      {false, 0, 1.0f, 1.0f, 1.0f, -128},
      {false, 0, 0.5f, 0.25f, 2.0f, -32},
      {false, 0, 0.01f, 1.0f, 1.0f, -1},      // -1.28 truncates toward zero
      {false, 0, -0.01f, 1.0f, 1.0f, 1},
      {true, 1000, 0.0f, 1.0f, 1.0f, 1536},   // clamped
      {false, 0, 100.0f, 1.0f, 1.0f, -1536},
      {false, 0, 1.0f, 1.0f, std::numeric_limits<float>::infinity(), -128},
      {false, 0, 1.0f, 1.0f, -2.0f, -128},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gyro_sample_offset(c.steer, c.dx, c.z, c.sensitivity, c.calibration), c.want)
        << c.steer << " " << c.dx << " " << c.z << " " << c.calibration;
  }
}

TEST(PumpRules, SolarSteps) {
  // From off, up enters at the lowest step and down at the highest. Once on, the ends hold at 0
  // and 8 instead of wrapping or going back to off.
  EXPECT_EQ(next_solar_step(kSolarOverrideOff, true, false), 0);
  EXPECT_EQ(next_solar_step(kSolarOverrideOff, false, true), 8);
  EXPECT_EQ(next_solar_step(8, true, false), 8);
  EXPECT_EQ(next_solar_step(0, false, true), 0);
  EXPECT_EQ(next_solar_step(3, true, false), 4);
  EXPECT_EQ(next_solar_step(3, false, true), 2);
  // Both directions at once cancel out.
  EXPECT_EQ(next_solar_step(3, true, true), 3);
  EXPECT_EQ(next_solar_step(kSolarOverrideOff, false, false), kSolarOverrideOff);
  EXPECT_EQ(kSolarSteps[0], 0u);
  EXPECT_EQ(kSolarSteps[8], 159u);
}

}  // namespace
}  // namespace gbavantro
