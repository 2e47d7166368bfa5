// The controller views' rules on their own: pad-code labels, the input-source list, the binding
// grid, the Auto Map status line, gyro output and the player-card layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>
#include <string>

#include "launcher/core/launcher_profiles.h"
#include "launcher/ui/input/controller_views.h"
#include "launcher/ui/input/launcher_pads.h"

namespace {

// Calls the helper functions behind the controller views directly and compares their results with
// tables of cases, without drawing a frame. The label tests swap in fake name functions for
// buttons and axes, and the source tests fill the global pad list. The Auto Map test sets the
// sequence globals by hand. All of these are shared by the whole program, so they are put back
// after use.
const char* fake_button(int32_t b) {
  // Index 3 has an empty name and indexes outside 0 to 6 give null, two ways for a button to have
  // no usable name.
  static const char* const kNames[] = {"a", "b", "x", "", "back", "leftstick", "rightshoulder"};
  return b >= 0 && b < 7 ? kNames[b] : nullptr;
}
// Axis 0 has a name, axis 1 an empty one and the others null, so both fallbacks to the word "axis"
// are reached.
const char* fake_axis(int32_t a) { return a == 0 ? "leftx" : (a == 1 ? "" : nullptr); }

class PadLabels : public ::testing::Test {
 protected:
  void SetUp() override { set_pad_name_source({fake_button, fake_axis}); }
  // The fakes have to go, because the button label test below expects SDL's own names.
  void TearDown() override { set_pad_name_source({nullptr, nullptr}); }
  static std::string label(int code) {
    char buf[48];
    settings_pad_label(code, buf, sizeof buf);
    return buf;
  }
};

// 0 and below is unbound, and 1 upwards is a button number plus one. From 100 a code is an axis
// times two plus its direction, so 103 is axis 1, positive. From 1000 it is a bit mask of buttons:
// 0b10010 has bits 1 and 4, giving "b + select". An empty mask counts as unbound.
TEST_F(PadLabels, CodesByKind) {
  const struct {
    int code;
    const char* text;
  } kCases[] = {
      {0, "(unbound)"},     {-7, "(unbound)"},   {1, "a"},       {3, "x"},         {4, "button"},  // empty name
      {5, "select"},        {6, "l3"},           {7, "r1"},      {100, "leftx-"},  {101, "leftx+"},
      {103, "axis+"},       {104, "axis-"},      {1000 + 0b101, "a + x"},          {1000, "(unbound)"},
      {1000 + 0b10010, "b + select"},
  };
  for (const auto& c : kCases) EXPECT_EQ(label(c.code), c.text) << c.code;
}

// Mask 0b10101 is buttons 0, 2 and 4, or "a + x + select", 14 characters. Six bytes hold the first
// five and the terminator, yet the return value is still 14, as with snprintf.
TEST_F(PadLabels, TruncatesToTheBufferAndReturnsTheFullLength) {
  char buf[6];
  EXPECT_EQ(settings_pad_label(1000 + 0b10101, buf, sizeof buf), static_cast<int>(std::strlen("a + x + select")));
  EXPECT_STREQ(buf, "a + x");
  EXPECT_GT(settings_pad_label(INT32_MAX, nullptr, 0), 0);  // every button held, no buffer
}

// These arguments are button numbers from 0, not pad codes from 1: button 4 here is code 5 in the
// cases above.
TEST(PadButtonLabels, SdlNamesWithTheLauncherRenames) {
  EXPECT_STREQ(settings_pad_button_label(0), "a");
  EXPECT_STREQ(settings_pad_button_label(4), "select");      // SDL's "back"
  EXPECT_STREQ(settings_pad_button_label(7), "l3");          // "leftstick"
  EXPECT_STREQ(settings_pad_button_label(8), "r3");          // "rightstick"
  EXPECT_STREQ(settings_pad_button_label(9), "l1");          // "leftshoulder"
  EXPECT_STREQ(settings_pad_button_label(10), "r1");         // "rightshoulder"
  EXPECT_STREQ(settings_pad_button_label(11), "dpup");
  EXPECT_STREQ(settings_pad_button_label(999), "button");    // outside SDL's table
}

class Sources : public ::testing::Test {
 protected:
  void SetUp() override {
    m_.profile = &kSystemProfileGba;
    m_.max_players = 2;
    g_pad_count = 0;
  }
  void TearDown() override { g_pad_count = 0; }
  // Sets the count to i + 1, so pads have to be attached in rising order from 0. Attaching a lower
  // index later would drop the ones above it from the list.
  static void attach(int i, int instance, const char* name, const char* guid) {
    g_pads[i] = LauncherPadInfo{};
    g_pads[i].instance_id = instance;
    std::strcpy(g_pads[i].name, name);
    std::strcpy(g_pads[i].guid, guid);
    g_pad_count = i + 1;
  }
  LauncherModel m_{};
};

// Five pads give three entries. The second "guid-1" is folded into the first, whose name and
// instance stay, and the pad without a guid is skipped. An empty name and the plain "Gamepad" both
// become "Controller".
TEST_F(Sources, OneEntryPerGuidNamedControllerWhenUnnamed) {
  attach(0, 3, "Pad A", "guid-1");
  attach(1, 4, "Pad A again", "guid-1");
  attach(2, 5, "Gamepad", "guid-2");
  attach(3, 6, "No guid", "");
  attach(4, 7, "", "guid-3");
  PadSourceEntry e[kMaxPadSources];
  ASSERT_EQ(build_pad_sources(&m_, 0, e), 3);
  EXPECT_STREQ(e[0].name, "Pad A");
  EXPECT_EQ(e[0].instance, 3);
  EXPECT_TRUE(e[0].connected);
  EXPECT_STREQ(e[1].name, "Controller");
  EXPECT_STREQ(e[2].name, "Controller");
  EXPECT_STREQ(e[2].guid, "guid-3");
}

// A pad is taken when a different player, within the visible count, has a gamepad source with the
// same guid.
TEST_F(Sources, ControllerHeldByAnotherVisiblePlayerIsTaken) {
  attach(0, 3, "Pad A", "guid-1");
  m_.settings.pad_source[1] = 2;
  std::strcpy(m_.settings.pad_guid[1], "guid-1");
  EXPECT_TRUE(pad_source_taken(&m_, 0, "guid-1"));
  EXPECT_FALSE(pad_source_taken(&m_, 1, "guid-1"));  // its own holder
  EXPECT_FALSE(pad_source_taken(&m_, 0, "guid-9"));
  m_.max_players = 1;  // player 2 not visible: free again
  EXPECT_FALSE(pad_source_taken(&m_, 0, "guid-1"));
}

// The width is divided by the column minimum of 100 and rounded down, then kept between 1 and 4:
// 399 gives 3, and 5000 would give 50 but stops at 4.
TEST(BindsGrid, ColumnsFollowTheWidthFromOneToFour) {
  const struct {
    float available;
    int columns;
  } kCases[] = {{0, 1}, {99, 1}, {100, 1}, {250, 2}, {399, 3}, {400, 4}, {5000, 4}};
  for (const auto& c : kCases) EXPECT_EQ(binds_grid_columns(c.available, 100), c.columns) << c.available;
}

// The order is listed column by column, but cells are filled row by row. Cell 3 is row 1 of the
// second column, so it takes entry 1 * 3 + 1 = 4.
TEST(BindsGrid, FixedOrderListsColumnsAndFillsRows) {
  static const int32_t kOrder[6] = {0, 1, 2, 3, 4, 5};  // column 1: 0 1 2, column 2: 3 4 5
  // A copy, because the profile itself is shared with other tests.
  LauncherSystemProfile profile = kSystemProfileGba;
  profile.pad_bind_order = kOrder;
  profile.pad_bind_columns = 2;
  profile.pad_bind_rows = 3;
  LauncherModel m{};
  m.profile = &profile;
  const BindsGrid g = binds_grid(&m, 6, 10000, 100);
  EXPECT_TRUE(g.fixed);
  EXPECT_EQ(g.columns, 2);
  int cells[6];
  for (int k = 0; k < 6; ++k) cells[k] = binds_grid_button(&m, g, k);
  EXPECT_EQ(std::vector<int>(cells, cells + 6), (std::vector<int>{0, 3, 1, 4, 2, 5}));
  EXPECT_FALSE(binds_grid(&m, 10, 10000, 100).fixed);  // 2 x 3 is not 10 buttons
}

// The global counts steps already started, so 10 names the tenth button, not an eleventh. The flag
// passed as true adds "on the controller" to the text.
TEST(AutoMapStatus, LastOfTenNamesSelect) {
  LauncherModel m{};
  m.profile = &kSystemProfileGba;
  const BindsGrid g = binds_grid(&m, 10, 800, 250);
  s_automap_player = 0;
  s_automap_i = 10;
  char text[160];
  automap_status_text(&m, g, false, text, sizeof text);
  EXPECT_STREQ(text, "Auto Map 10/10 - press Select");
  s_automap_i = 1;
  automap_status_text(&m, g, true, text, sizeof text);
  EXPECT_STREQ(text, "Auto Map 1/10 - press Up on the controller");
  s_automap_i = s_automap_player = -1;
}

// The output has the opposite sign to the first argument and stops at 1536 either way, which 5 and
// -50 both reach with a second argument of 4.
TEST(Gyro, OutputScalesAndClamps) {
  EXPECT_FLOAT_EQ(gyro_output(2.0f, 1.0f), -256.0f);
  EXPECT_FLOAT_EQ(gyro_output(5.0f, 4.0f), -1536.0f);
  EXPECT_FLOAT_EQ(gyro_output(-50.0f, 4.0f), 1536.0f);
  EXPECT_FLOAT_EQ(gyro_output(0.0f, 4.0f), 0.0f);
}

// A card needs 300 pixels plus the gap of 16. For 1300, 1316 / 316 gives 4 columns, cut to the 2
// players, and each card gets (1300 - 16) / 2 = 642.
TEST(PlayerCards, ColumnsAndWidths) {
  const struct {
    float width;
    int players, columns;
    float card;
  } kCases[] = {
      {700, 4, 2, 342},   // 716 / 316 = 2: two rows of two
      {700, 1, 1, 700},   // one player fills the row
      {250, 4, 1, 250},   // narrower than one card
      {1300, 2, 2, 642},  // room for four, two players
  };
  for (const auto& c : kCases) {
    const PlayerCardGrid g = player_card_grid(c.width, 16, c.players);
    EXPECT_EQ(g.columns, c.columns) << c.width << " " << c.players;
    EXPECT_FLOAT_EQ(g.width, c.card) << c.width << " " << c.players;
  }
}

}  // namespace
