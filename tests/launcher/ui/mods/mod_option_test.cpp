// The option editors: integers clamp then step down from min and commit on leaving the field
// or on a step button; texts commit only on leaving the field; booleans are exactly "true".
#include <cstring>
#include <string>

#include "mods_fixture.h"

namespace launcher_mods_test {
namespace {

using fake_mods::put;

TEST(ModIntegerCommit, ClampsThenStepsDownFromMin) {
  constexpr int64_t kMax = INT64_MAX, kMin = INT64_MIN;
  const struct {
    int64_t value, min, max, step, committed;
  } cases[] = {
      {47, 0, 100, 10, 40},     {500, 0, 100, 10, 100}, {-5, 0, 100, 10, 0},   {47, 3, 100, 10, 43},
      {47, 0, 100, 0, 47},      {47, 0, 100, -4, 47},   {7, 10, 5, 1, 10},      // min above max yields min
      {kMax, kMin, kMax, 2, kMax - 1}, {kMin, kMin, kMax, 3, kMin},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mod_integer_commit_value(c.value, c.min, c.max, c.step), c.committed) << c.value << " step " << c.step;
}

class OptionTest : public ModsTest {
 protected:
  // One option row in the test window; remembers the control's rectangle.
  void row() {
    frame([&] {
      draw_in_window([&] {
        ImGui::PushID(option_.id);
        if (draw_mod_option_row(option_, nullptr, edit_)) {
          changed_ = true;
          committed_ = edit_;
        }
        ImGui::PopID();
        min_ = ImGui::GetItemRectMin();
        max_ = ImGui::GetItemRectMax();
      });
    });
  }
  void type(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(*c));
    row();
  }
  void press_enter() {
    ImGui::GetIO().KeysDown[kEnter] = true;
    row();
    ImGui::GetIO().KeysDown[kEnter] = false;
    row();
  }
  void click_field() {
    mouse(min_.x + 20, (min_.y + max_.y) / 2);
    row();
    ImGui::GetIO().MouseDown[0] = true;
    row();
    ImGui::GetIO().MouseDown[0] = false;
    row();
  }

  VantroLauncherCModOption option_{};
  char edit_[128] = {};
  bool changed_ = false;
  std::string committed_;  // the edit buffer when the row last reported a change
  ImVec2 min_, max_;
};

TEST_F(OptionTest, IntegerTypedCommitsOnLeavingTheField) {
  put(option_.id, "speed"), put(option_.label, "Speed"), put(option_.value, "0");
  option_.kind = 2, option_.min = 0, option_.max = 100, option_.step = 10;
  row();
  row();
  click_field();
  type("47");
  EXPECT_FALSE(changed_) << "typing alone commits nothing";
  press_enter();
  ASSERT_TRUE(changed_);
  EXPECT_EQ(committed_, "40");

  put(option_.value, "40");
  changed_ = false;
  row();
  click_field();
  type("500");
  press_enter();
  ASSERT_TRUE(changed_);
  EXPECT_EQ(committed_, "100");
}

TEST_F(OptionTest, IntegerThatIsNotANumberStartsAtMinAndAStepCommitsAtOnce) {
  put(option_.id, "n"), put(option_.label, "Count"), put(option_.value, "12abc");
  option_.kind = 7, option_.min = 5, option_.max = 9, option_.step = 0;  // unknown kind: an integer; step 1
  row();
  row();
  EXPECT_FALSE(changed_);
  // The "+" button ends the field's group.
  const float button = ImGui::GetFrameHeight();
  mouse(max_.x - button / 2, (min_.y + max_.y) / 2);
  row();
  ImGui::GetIO().MouseDown[0] = true;
  row();
  ImGui::GetIO().MouseDown[0] = false;
  row();
  ASSERT_TRUE(changed_);
  EXPECT_EQ(committed_, "6");
}

TEST_F(OptionTest, TextCommitsOnlyOnDeactivationAndKeepsTypingOverHostChanges) {
  put(option_.id, "tag"), put(option_.label, "Tag"), put(option_.value, ""), option_.kind = 3;
  row();
  row();
  click_field();
  type("new");
  put(option_.value, "host changed");
  row();
  EXPECT_FALSE(changed_);
  press_enter();
  ASSERT_TRUE(changed_);
  EXPECT_EQ(committed_, "new");
}

TEST_F(OptionTest, BooleanIsOnlyExactlyTrue) {
  put(option_.id, "b"), put(option_.label, "Boost"), option_.kind = 0;
  for (const char* value : {"TRUE", "True", "1", "yes"}) {
    put(option_.value, value);
    row();
    row();
    click_field();
    EXPECT_TRUE(changed_) << value;
    EXPECT_EQ(committed_, "true") << value;  // it was unticked, so a click turns it on
    changed_ = false;
  }
}

}  // namespace
}  // namespace launcher_mods_test
