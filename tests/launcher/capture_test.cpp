// Binding captures, storing captured inputs, player sources and the name tables.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/core/launcher_capture.h"
#include "launcher/core/launcher_profiles.h"

namespace {

// make_unique value-initialises the model, and the tests count on that: a code or flag nobody has
// set reads as 0 or false. Only the profile is set, to the GBA one.
class Capture : public ::testing::Test {
 protected:
  Capture() : model_(std::make_unique<LauncherModel>()) { model_->profile = &kSystemProfileGba; }
  LauncherModel* m() { return model_.get(); }
  // A reference into the model, so a test's edits are what the launcher_model functions read, and
  // their results show up here.
  VantroLauncherCSettings& s() { return model_->settings; }

 private:
  std::unique_ptr<LauncherModel> model_;
};

TEST_F(Capture, ButtonCountsPerProfile) {
  launcher_model_begin_capture(m(), 10);  // the GBA pad has 10 buttons
  EXPECT_FALSE(m()->capture_active);
  launcher_model_begin_capture(m(), 9);
  // The last valid index starts a capture with the defaults checked below: slot 0, keyboard, mouse
  // allowed.
  EXPECT_TRUE(m()->capture_active);
  EXPECT_EQ(m()->capture_index, 9);
  EXPECT_EQ(m()->capture_slot, 0);
  EXPECT_FALSE(m()->capture_pad);
  EXPECT_TRUE(m()->capture_mouse_ok);

  std::vector<LauncherPadButton> thirty(30, LauncherPadButton{"b", 0});
  LauncherSystemProfile wide = kSystemProfileGba;
  // A copy of the GBA profile that claims 30 buttons. It points into the vector, which therefore
  // has to outlive its use in the loop.
  wide.pad_buttons = thirty.data();
  wide.pad_button_count = 30;
  const struct {
    const LauncherSystemProfile* profile;
    // The number of buttons that can be captured, so count - 1 is the last index accepted. No
    // profile gives 12, and the wide one is cut from 30 to 24.
    int count;
  } cases[] = {{&kSystemProfileGba, 10}, {nullptr, 12}, {&wide, 24}, {&kSystemProfileGenesis, 8}};
  for (const auto& c : cases) {
    m()->profile = c.profile;
    m()->capture_active = false;
    launcher_model_begin_capture(m(), c.count - 1);
    EXPECT_TRUE(m()->capture_active) << c.count;
    // A refused start leaves a running capture as it is, so the flag is cleared by hand to make a
    // refusal visible.
    m()->capture_active = false;
    launcher_model_begin_capture(m(), c.count);
    // For Genesis only the accepted index 7 is checked; what index 8 does is left open.
    if (c.profile != &kSystemProfileGenesis) {
      EXPECT_FALSE(m()->capture_active) << c.count;
    }
  }
  // The loop ended on the Genesis profile, so the mode is read as one of its pads: this one has 12
  // buttons instead of 8.
  s().pad_mode[0] = 1;  // Genesis 6-Button
  EXPECT_EQ(launcher_model_active_button_count(m(), 0), 12);
  s().pad_mode[1] = 7;  // no such mode: the profile's count
  EXPECT_EQ(launcher_model_active_button_count(m(), 5), 12);
}

// At most one kind of capture runs at a time, and a valid start ends the others. An index out of
// range is refused and leaves what was there before.
TEST_F(Capture, KindsEndEachOther) {
  launcher_model_begin_hk_capture(m(), 17);
  EXPECT_TRUE(m()->hk_capture_active);
  launcher_model_begin_capture_slot(m(), 2, 1);
  EXPECT_FALSE(m()->hk_capture_active);
  EXPECT_EQ(m()->capture_slot, 1);
  launcher_model_begin_camera_capture(m(), 11);
  EXPECT_FALSE(m()->capture_active);
  EXPECT_TRUE(m()->camera_capture_active);
  launcher_model_begin_hk_capture(m(), 3);
  EXPECT_FALSE(m()->camera_capture_active);
  // Hotkeys run from 0 to 17, so 18 is refused and the index stays at 3 from the call above.
  launcher_model_begin_hk_capture(m(), 18);
  EXPECT_EQ(m()->hk_capture_index, 3);
  launcher_model_begin_camera_capture(m(), 12);
  EXPECT_FALSE(m()->camera_capture_active);
  // There is no slot 7; the capture still starts, but in slot 0.
  launcher_model_begin_capture_slot(m(), 4, 7);
  EXPECT_EQ(m()->capture_slot, 0);
  launcher_model_begin_pad_capture(m(), 99);  // out of range: only switches to the controller
  EXPECT_TRUE(m()->capture_pad);
  // Still 4, from the capture begun just before.
  EXPECT_EQ(m()->capture_index, 4);
}

TEST_F(Capture, StoringFollowsTheCaptureKind) {
  // config_page chooses the player whose bindings are edited, so the codes below land in row 3.
  m()->config_page = 3;
  launcher_model_begin_capture(m(), 5);
  launcher_model_set_captured_pad(m(), 42);  // keyboard capture: a pad code is not taken
  launcher_model_set_captured_key(m(), 29);
  EXPECT_EQ(s().pad_codes[3][5], 0);
  EXPECT_EQ(s().key_codes[3][5], 29);
  EXPECT_TRUE(m()->capture_active);  // storing does not end it
  launcher_model_begin_pad_capture(m(), 6);
  // The reverse case: during a controller capture a key is ignored and only the pad code is
  // stored.
  launcher_model_set_captured_key(m(), 30);
  launcher_model_set_captured_pad(m(), 103);
  EXPECT_EQ(s().key_codes[3][6], 0);
  EXPECT_EQ(s().pad_codes[3][6], 103);

  launcher_model_begin_assist_capture(m(), 0, 1);  // refused without binding mode
  EXPECT_FALSE(m()->assist_capture_active);
  m()->binding_mode = true;
  m()->assist_count = 2;
  // The last argument chooses the device, 0 here for the keyboard, so the next key goes to
  // assist_keys[1] and not into the player's own row.
  launcher_model_begin_assist_capture(m(), 1, 0);
  EXPECT_TRUE(m()->assist_capture_active);
  launcher_model_set_captured_key(m(), 77);
  EXPECT_EQ(s().assist_keys[1], 77);
  launcher_model_begin_assist_capture(m(), 2, 0);  // past assist_count
  EXPECT_EQ(m()->capture_index, 1);
  launcher_model_cancel_capture(m());
  EXPECT_FALSE(m()->capture_active);
  // With no capture running a key has nowhere to go, and the binding keeps 77.
  launcher_model_set_captured_key(m(), 1);
  EXPECT_EQ(s().assist_keys[1], 77);
}

TEST_F(Capture, MapAllVisitsThePlayStationOrder) {
  launcher_model_begin_map_all(m());  // GBA: nothing
  EXPECT_FALSE(m()->map_all_active);
  m()->profile = &kSystemProfilePsx;
  // The controller is used only when the source is 2 and a GUID is set; the end of this test
  // clears the GUID and gets the keyboard.
  s().pad_source[0] = 2;
  std::snprintf(s().pad_guid[0], sizeof s().pad_guid[0], "%s", "030000005e0400008e02000014010000");
  launcher_model_begin_map_all(m());
  // Button indices in the order they are asked for. Each number from 0 to 23 appears once, so no
  // input is skipped or asked for twice.
  const std::vector<int> expected = {0, 1, 2, 3, 16, 17, 18, 19, 6, 5, 7, 4, 20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12, 13};
  std::vector<int> visited = {m()->capture_index};
  EXPECT_TRUE(m()->capture_pad);
  // The first step need not wait. After each advance the button just pressed may still be held,
  // and without the wait it would be taken for the next input too.
  EXPECT_FALSE(m()->capture_wait_pad_release);
  for (int i = 1; i < 24; ++i) {
    launcher_model_map_all_advance(m());
    visited.push_back(m()->capture_index);
    EXPECT_TRUE(m()->capture_wait_pad_release);
  }
  EXPECT_EQ(visited, expected);
  launcher_model_map_all_advance(m());  // the 24th advance ends it
  EXPECT_FALSE(m()->map_all_active);
  EXPECT_FALSE(m()->capture_active);
  EXPECT_FALSE(m()->capture_pad);
  EXPECT_FALSE(m()->capture_wait_pad_release);
  EXPECT_EQ(m()->map_all_step, 0);

  s().pad_guid[0][0] = '\0';  // no controller chosen: the keyboard
  launcher_model_begin_map_all(m());
  launcher_model_map_all_advance(m());
  EXPECT_FALSE(m()->capture_pad);
  EXPECT_EQ(m()->capture_index, 1);
}

TEST_F(Capture, SourcesAndControllerIdentity) {
  const std::string long_name(70, 'n');
  const std::string long_guid(50, 'g');
  launcher_model_set_source(m(), 9, 2, 4, nullptr, nullptr);  // player clamps to 8
  EXPECT_EQ(s().pad_source[7], 2);
  EXPECT_STREQ(m()->pad_name[7], "Gamepad");
  // The device is stored one higher than given, 4 as 5, which leaves 0 to mean no controller.
  EXPECT_EQ(s().pad_device[7], 5);
  launcher_model_set_source(m(), 0, 2, 0, long_name.c_str(), long_guid.c_str());
  // Long strings are cut to fit with their terminator: 63 characters of the name and 39 of the
  // GUID.
  EXPECT_EQ(std::string(m()->pad_name[0]), long_name.substr(0, 63));
  EXPECT_EQ(std::string(s().pad_guid[0]), long_guid.substr(0, 39));
  EXPECT_STREQ(launcher_model_player_src_label(m(), 0), long_name.substr(0, 63).c_str());

  const struct {
    int source;
    // The source is clamped to 0..2. Only an exact 2 keeps the controller: 5 is stored as 2, but
    // its name and device are cleared.
    int stored;
  } sources[] = {{-4, 0}, {0, 0}, {1, 1}, {5, 2}};
  for (const auto& c : sources) {
    // A real controller is set first, so that the cleared fields below prove something.
    launcher_model_set_source(m(), 0, 2, 3, "Pad", "guid");
    launcher_model_set_source(m(), 0, c.source, 3, "Pad", "guid");
    EXPECT_EQ(s().pad_source[0], c.stored) << c.source;
    EXPECT_STREQ(m()->pad_name[0], "") << c.source;
    EXPECT_EQ(s().pad_device[0], 0) << c.source;
  }
  const char* labels[] = {"None", "Keyboard", "Gamepad"};  // cycling on from 2, controller fields cleared
  for (const char* label : labels) {
    launcher_model_cycle_player_src(m(), 0);
    EXPECT_STREQ(launcher_model_player_src_label(m(), 0), label);
  }
  m()->mouse_offered = true;
  launcher_model_set_mouse_source(m(), 1);
  EXPECT_STREQ(launcher_model_player_src_label(m(), 0), "Keyboard + Mouse");
}

TEST_F(Capture, PadModesFollowTheRules) {
  // Nothing changes until player sources and pad modes are both offered, which happens two lines
  // down.
  launcher_model_set_pad_mode(m(), 0, 2);  // capabilities off
  EXPECT_EQ(s().pad_mode[0], 0);
  m()->player_sources_offered = m()->pad_modes_offered = true;
  const struct {
    int source;
    int mode;
    // Source 1 is the keyboard: asking for mode 1 leaves 0, while mode 2 is taken. For a gamepad
    // -3 ends as 1 and 7 as 2.
    int stored;
  } builtin[] = {{1, 1, 0}, {1, 2, 2}, {2, -3, 1}, {2, 7, 2}, {2, 1, 1}};
  for (const auto& c : builtin) {
    s().pad_mode[1] = 0;
    s().pad_source[1] = c.source;
    launcher_model_set_pad_mode(m(), 4, c.mode);  // player clamps to 2
    EXPECT_EQ(s().pad_mode[1], c.stored) << c.source << " " << c.mode;
  }
  // Changing the source also moves the mode: the keyboard gets 2, and going back to a gamepad
  // gives 1.
  launcher_model_set_source(m(), 0, 1, 0, nullptr, nullptr);
  EXPECT_EQ(s().pad_mode[0], 2);
  launcher_model_set_source(m(), 0, 2, 0, nullptr, nullptr);
  EXPECT_EQ(s().pad_mode[0], 1);
  m()->profile = &kSystemProfileGenesis;
  // The Genesis profile brings its own modes, 0 and 1, so 5 is cut to 1 and 0 is a valid choice.
  launcher_model_set_pad_mode(m(), 0, 5);
  EXPECT_EQ(s().pad_mode[0], 1);
  launcher_model_set_pad_mode(m(), 0, 0);
  EXPECT_EQ(s().pad_mode[0], 0);
}

TEST_F(Capture, ClampsAndSwitches) {
  launcher_model_set_mouse_sensitivity(m(), 0.001f);
  EXPECT_FLOAT_EQ(s().mouse_sensitivity, 0.01f);
  launcher_model_set_mouse_sensitivity(m(), 2.0f);
  EXPECT_FLOAT_EQ(s().mouse_sensitivity, 0.5f);
  launcher_model_set_deadzone(m(), 1, 150);
  EXPECT_EQ(s().pad_deadzone[1], 100);
  s().pad_deadzone[2] = 5;
  // A step of -10 from 5 stops at 0 and does not go negative.
  launcher_model_deadzone_delta(m(), 2, -10);
  EXPECT_EQ(s().pad_deadzone[2], 0);
  // Ignored while the gyro is not offered, so the field keeps its 0; the same call after
  // gyro_offered is clamped to 4.
  launcher_model_set_gyro_sensitivity(m(), 9.0f);
  EXPECT_FLOAT_EQ(s().gyro_sensitivity, 0.0f);
  m()->gyro_offered = true;
  launcher_model_set_gyro_sensitivity(m(), 9.0f);
  EXPECT_FLOAT_EQ(s().gyro_sensitivity, 4.0f);
  launcher_model_set_mouse_bind(m(), 2, -9);
  // Every negative binding is not kept as such: -9 is stored as -1.
  EXPECT_EQ(s().mouse_binds[2], -1);
  launcher_model_set_mouse_bind(m(), 3, 4);
  launcher_model_toggle_mouse_invert_y(m());
  EXPECT_EQ(s().mouse_invert_y, 1);

  // Switching the skip on takes two steps, request and confirm, while switching it off again
  // happens at once without a dialog.
  launcher_model_request_skip_toggle(m());
  EXPECT_TRUE(m()->skip_confirm_open);
  launcher_model_skip_confirm(m());
  EXPECT_EQ(s().skip_launcher, 1);
  EXPECT_FALSE(m()->skip_confirm_open);
  launcher_model_request_skip_toggle(m());
  EXPECT_EQ(s().skip_launcher, 0);
  EXPECT_FALSE(m()->skip_confirm_open);

  s().scale = 0;
  EXPECT_STREQ(launcher_model_scale_label(m()), "1x");
  s().sample_rate = 32768;
  EXPECT_STREQ(launcher_model_freq_label(m()), "32768 Hz");

  m()->binding_mode = true;
  m()->defaults_available = true;
  m()->defaults.key_codes[7][23] = 5;
  s().key_codes[7][23] = 9;
  // Player 12 is clamped to the last row, 7, and 23 is the last button index, so this checks the
  // far corner of the table.
  launcher_model_reset_player_bindings(m(), 12);
  EXPECT_EQ(s().key_codes[7][23], 5);
  m()->assist_default_pads[0] = 1001;
  launcher_model_reset_assist_bindings(m());
  EXPECT_EQ(s().assist_pads[0], 1001);
}

TEST(LauncherNames, TablesAndPastTheEnd) {
  const struct {
    const char* (*fn)(unsigned);
    unsigned last;
    const char* last_name;
  } tables[] = {{launcher_button_name, 11, "Select"},
                {launcher_hotkey_name, 17, "Fast-forward toggle"},
                {launcher_view_name, 7, "Lobby"}};
  for (const auto& t : tables) {
    EXPECT_STREQ(t.fn(t.last), t.last_name);
    EXPECT_STREQ(t.fn(t.last + 1), "?");
    // -1 becomes the largest unsigned value, which must be caught by the same bound as last + 1.
    EXPECT_STREQ(t.fn(static_cast<unsigned>(-1)), "?");
  }
  EXPECT_STREQ(launcher_button_name(0), "Up");
  EXPECT_STREQ(launcher_hotkey_name(3), "Pause (dimmed)");
  EXPECT_STREQ(launcher_view_name(5), "Assist Tools");
}

}  // namespace
