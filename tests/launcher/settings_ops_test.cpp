// Settings operations: one table per cycle (every listed value and an "other"), the clamps,
// the capability gates and the labels.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/core/launcher_profiles.h"
#include "launcher/core/launcher_settings_ops.h"

namespace {

// A value to put into a setting and the value expected once the operation has run.
struct Step {
  int from;
  int to;
};

// Each test gets a fresh model with the GBA profile, so capabilities are off and settings hold
// their initial values until the test changes them.
class SettingsOps : public ::testing::Test {
 protected:
  SettingsOps() : model_(std::make_unique<LauncherModel>()) { model_->profile = &kSystemProfileGba; }
  LauncherModel* m() { return model_.get(); }
  VantroLauncherCSettings& s() { return model_->settings; }

  // Sets the field before every step, so the steps are independent and one failure does not spoil
  // the next. The field must belong to the fixture's model, since that is what the operation
  // changes. Captureless lambdas convert to the function pointer, which is how operations with
  // another signature are passed in.
  void check_cycle(const char* what, int& field, void (*op)(LauncherModel*), const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(what) + " from " + std::to_string(step.from));
      field = step.from;
      op(m());
      EXPECT_EQ(field, step.to);
    }
  }

 private:
  std::unique_ptr<LauncherModel> model_;
};

// The last steps of each table start from values outside the list, and the fallback differs. An
// unknown sample rate goes to 32000, while an unknown window width steps as if it were 960 and so
// gives 1280. Supersampling treats values below 1 as 1 and values above 4 as 4, so -1 gives 2 and
// 5 wraps to 1.
TEST_F(SettingsOps, CycleTables) {
  check_cycle("scale", s().scale, launcher_model_cycle_scale, {{1, 2}, {5, 6}, {6, 1}, {0, 1}, {-3, 1}, {9, 1}});
  check_cycle("freq", s().sample_rate, launcher_model_cycle_freq,
              {{32000, 44100}, {44100, 48000}, {48000, 32040}, {32040, 32000}, {22050, 32000}});
  check_cycle("window", s().window_width, launcher_model_cycle_window_size,
              {{960, 1280}, {1280, 1600}, {1600, 1920}, {1920, 960}, {1000, 1280}});
  check_cycle("supersampling", s().supersampling, launcher_model_cycle_supersampling,
              {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {0, 2}, {-1, 2}, {5, 1}});
  check_cycle("aa", s().antialiasing, launcher_model_cycle_aa, {{0, 2}, {2, 4}, {4, 8}, {8, 0}, {3, 0}});
  check_cycle("interp", s().interp_fps, launcher_model_cycle_interp_fps,
              {{0, 90}, {90, 120}, {120, 144}, {144, 165}, {165, 240}, {240, 0}, {60, 90}});
  check_cycle("fullscreen", s().fullscreen, [](LauncherModel* x) { launcher_model_cycle_fullscreen(x); },
              {{0, 1}, {1, 2}, {2, 0}, {-1, 1}, {3, 0}});
  // The value is held to 0 to 50 and moved by 5: 48 stops at 50, -7 counts as 0 and gives 5, and
  // 90 counts as 50 and wraps to 0.
  check_cycle("deadzone", s().pad_deadzone[0], [](LauncherModel* x) { launcher_model_cycle_deadzone_pct(x); },
              {{0, 5}, {48, 50}, {50, 0}, {-7, 5}, {90, 0}});
  // One deadzone setting serves both entries of the array, so the cycle must write the second
  // along with the first.
  EXPECT_EQ(s().pad_deadzone[1], s().pad_deadzone[0]);
}

// Without the matching capability the cycles must leave the field alone. The starting values are
// ones that would move if the gate were open: 2 to 3, 1 to 2 and 50 to 100.
TEST_F(SettingsOps, GatedCycleTables) {
  // Off: nothing moves.
  s().fmv_filter = 2;
  launcher_model_cycle_fmv_filter(m());
  s().vsync_mode = 1;
  launcher_model_cycle_vsync(m());
  s().rewind_depth = 50;
  launcher_model_cycle_rewind_depth(m());
  EXPECT_EQ(s().fmv_filter, 2);
  EXPECT_EQ(s().vsync_mode, 1);
  EXPECT_EQ(s().rewind_depth, 50);

  m()->fmv_filter_offered = m()->vsync_offered = m()->rewind_offered = true;
  check_cycle("fmv", s().fmv_filter, launcher_model_cycle_fmv_filter, {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {0, 1}, {7, 1}});
  check_cycle("vsync", s().vsync_mode, launcher_model_cycle_vsync, {{1, 2}, {2, 3}, {3, 1}, {0, 2}});
  // In this setting 2 means off. The toggle turns 2 into 1 and anything else into 2, so switching
  // off from adaptive (3) and back on gives plain on.
  check_cycle("vsync toggle", s().vsync_mode, launcher_model_toggle_vsync, {{2, 1}, {1, 2}, {3, 2}, {9, 2}});
  check_cycle("depth", s().rewind_depth, launcher_model_cycle_rewind_depth,
              {{50, 100}, {100, 150}, {150, 200}, {200, 50}, {75, 100}});
  check_cycle("interval", s().rewind_interval, launcher_model_cycle_rewind_interval,
              {{1, 4}, {4, 8}, {8, 12}, {12, 15}, {15, 30}, {30, 1}, {20, 30}});
  // The labels show the nearest listed value below: 75 reads as 50 and 20 as 15. The cycles above
  // step from that same value, which is why 75 goes to 100 and 20 to 30.
  s().rewind_depth = 75;
  s().rewind_interval = 20;
  EXPECT_STREQ(launcher_model_rewind_depth_label(m()), "50");
  EXPECT_STREQ(launcher_model_rewind_interval_label(m()), "15");
  launcher_model_set_vsync(m(), 4);  // refused: stays Off
  // The last toggle step above left the mode at 2, so an unchanged 2 shows that the unknown mode 4
  // was refused and not clamped to 3.
  EXPECT_EQ(s().vsync_mode, 2);
  launcher_model_set_vsync(m(), 3);
  EXPECT_STREQ(launcher_model_vsync_label(m()), "Adaptive");
}

TEST_F(SettingsOps, ClampsAndToggles) {
  launcher_model_set_scale(m(), 0);
  EXPECT_EQ(s().scale, 1);
  launcher_model_set_scale(m(), 9);
  EXPECT_EQ(s().scale, 6);
  s().volume = 95;
  // The sum is clamped, not refused: 95 + 10 stops at 100, and 100 - 300 stops at 0.
  launcher_model_volume_delta(m(), 10);
  EXPECT_EQ(s().volume, 100);
  launcher_model_volume_delta(m(), -300);
  EXPECT_EQ(s().volume, 0);
  launcher_model_set_fullscreen(m(), 7);
  EXPECT_EQ(s().fullscreen, 2);
  EXPECT_STREQ(launcher_model_fullscreen_label(m()), "Exclusive");
  // The toggle returns the new state. Exclusive (2) counts as fullscreen and goes to 0; the second
  // call goes to 1, not back to 2.
  EXPECT_EQ(launcher_model_toggle_fullscreen(m()), 0);
  EXPECT_EQ(launcher_model_toggle_fullscreen(m()), 1);

  // Linear and sharp are separate fields. While sharp is not offered, the toggle changes linear
  // and leaves the stored sharp value alone; once it is offered, the toggle clears sharp as well.
  s().sharp_filter = 1;
  launcher_model_toggle_filter(m());  // sharp not offered: stays
  EXPECT_EQ(s().linear_filter, 1);
  EXPECT_EQ(s().sharp_filter, 1);
  m()->sharp_filter_offered = true;
  s().linear_filter = 0;
  launcher_model_toggle_filter(m());
  EXPECT_EQ(s().sharp_filter, 0);
  // Three steps bring the walk back to Linear, so the loop covers the full circle.
  const char* walk[] = {"Sharp fractional", "Nearest", "Linear"};  // from linear on
  for (const char* label : walk) {
    launcher_model_cycle_scaling_filter(m());
    EXPECT_STREQ(launcher_model_scaling_filter_label(m()), label);
  }

  launcher_model_set_run_ahead(m(), 3);
  EXPECT_EQ(s().run_ahead, 0);
  m()->run_ahead_offered = true;
  launcher_model_set_run_ahead(m(), 9);
  EXPECT_EQ(s().run_ahead, 4);
  m()->scanlines_offered = true;
  launcher_model_toggle_scanlines(m());
  EXPECT_EQ(s().scanline_strength, 50);
  // A strength of 0 percent is raised to 1, so this setter cannot be used to switch the scanlines
  // off.
  launcher_model_set_scanline_strength_pct(m(), 0);
  EXPECT_EQ(launcher_model_scanline_strength_pct(m()), 1);
  // A null model answers 50, the same strength the toggle gives when it switches scanlines on.
  EXPECT_EQ(launcher_model_scanline_strength_pct(nullptr), 50);
}

TEST_F(SettingsOps, Labels) {
  s().window_width = 1280;
  s().aspect_index = 2;
  // The height follows from width and aspect, with the fraction dropped: 1280 * 9 / 21 is 548.57
  // and shows as 548. A width of 0 falls back to 960, and at 16:9 that gives 540.
  EXPECT_STREQ(launcher_model_window_size_label(m()), "1280 \u00d7 548");
  s().window_width = 0;
  s().aspect_index = 1;
  EXPECT_STREQ(launcher_model_window_size_label(m()), "960 \u00d7 540");
  // Values outside a list still get a label: antialiasing 3 reads as On, while supersampling 9 and
  // -2 read as the ends, 4x and 1x. Labels only read the setting, so the stored value stays out of
  // range.
  s().antialiasing = 3;
  EXPECT_STREQ(launcher_model_aa_label(m()), "On");
  s().supersampling = 9;
  EXPECT_STREQ(launcher_model_supersampling_label(m()), "4x");
  s().supersampling = -2;
  EXPECT_STREQ(launcher_model_supersampling_label(m()), "1x");
  // Labels must answer for a null model too, each with a fixed default text.
  EXPECT_STREQ(launcher_model_fmv_filter_label(nullptr), "Bicubic");
  EXPECT_STREQ(launcher_model_interp_fps_label(m()), "Display refresh");
  s().interp_fps = 144;
  EXPECT_STREQ(launcher_model_interp_fps_label(m()), "144 fps");
  s().pad_deadzone[0] = 70;
  EXPECT_STREQ(launcher_model_deadzone_pct_label(m()), "50%");
  EXPECT_STREQ(launcher_model_view_mode_label(nullptr), "Native");
  EXPECT_STREQ(launcher_model_vsync_label(nullptr), "On");
}

TEST_F(SettingsOps, ScreenKindsWalkTheProfileList) {
  const char* names[] = {"Unlit", "Frontlit", "Backlit", "Classic", "Raw"};
  for (int i = 0; i < 5; ++i) {
    // The return value is 1 only when the step wraps to the start of the list. The model starts at
    // Raw, so that happens on the fifth step.
    EXPECT_EQ(launcher_model_cycle_screen_kind(m()), i == 4 ? 1 : 0);
    EXPECT_STREQ(launcher_model_screen_kind_label(m()), names[i]);
  }
  // A negative kind counts as 0 before the step, so -4 moves to 1.
  s().screen = -4;
  launcher_model_cycle_screen_kind(m());
  EXPECT_EQ(s().screen, 1);
  m()->profile = nullptr;  // the four built-in kinds
  // With four kinds, 9 is read as the last one, so the label is Trinitron and the next step wraps
  // and returns 1.
  s().screen = 9;
  EXPECT_STREQ(launcher_model_screen_kind_label(m()), "Trinitron");
  EXPECT_EQ(launcher_model_cycle_screen_kind(m()), 1);
}

TEST_F(SettingsOps, ViewModeWalks) {
  // 21:9 only (mask 4) with the adaptive view: 4:3 -> 21:9 -> Adaptive -> 4:3.
  m()->aspect_mask = 4;
  m()->adaptive_offered = true;
  const char* walk[] = {"21:9 (Ultrawide)", "Adaptive", "4:3 (Native)", "21:9 (Ultrawide)"};
  for (const char* label : walk) {
    launcher_model_cycle_view_mode(m());
    EXPECT_STREQ(launcher_model_view_mode_label(m()), label);
  }
  // Neither presets nor mask: Native -> 16:9 fixed -> Adaptive -> Native.
  m()->aspect_mask = 0;
  // The first walk ends at 21:9, so all three fields that make up the view mode are cleared to
  // start the next one from Native. The adaptive offer is still on from above.
  s().aspect_index = s().adaptive_view = s().widescreen = 0;
  m()->widescreen_offered = true;
  const char* fixed[] = {"16:9 fixed", "Adaptive", "Native"};
  for (const char* label : fixed) {
    launcher_model_cycle_view_mode(m());
    EXPECT_STREQ(launcher_model_view_mode_label(m()), label);
  }
  // Host presets: step through, then adaptive, then back to the first.
  const char* presets[] = {"A", "B"};
  // The walk before ended at Native, with the aspect index at 0. That already stands for preset A,
  // so the first step gives B.
  m()->aspect_names = presets;
  m()->aspect_count = 2;
  const char* host_walk[] = {"B", "Adaptive", "A"};
  for (const char* label : host_walk) {
    launcher_model_cycle_view_mode(m());
    EXPECT_STREQ(launcher_model_view_mode_label(m()), label);
  }
}

TEST_F(SettingsOps, AspectCycle) {
  // An index that the mask does not offer moves on to the next offered one or wraps to 0: with
  // mask 2, index 2 gives 0, and with mask 4, index 1 gives 2.
  const std::vector<std::pair<int, std::vector<Step>>> masks = {
      {2, {{0, 1}, {1, 0}, {2, 0}, {-1, 1}}},
      {4, {{0, 2}, {2, 0}, {1, 2}}},
      {6, {{0, 1}, {1, 2}, {2, 0}}},
  };
  for (const auto& [mask, steps] : masks) {
    m()->aspect_mask = mask;
    check_cycle(("mask " + std::to_string(mask)).c_str(), s().aspect_index, launcher_model_cycle_aspect, steps);
  }
  // The loop leaves the mask at 6, which has bits 1 and 2. Aspect 0 is offered without a bit of
  // its own, and aspect 3 would need bit 3, which is not set.
  EXPECT_EQ(launcher_model_aspect_offered(m(), 0), 1);
  EXPECT_EQ(launcher_model_aspect_offered(m(), 2), 1);
  EXPECT_EQ(launcher_model_aspect_offered(m(), 3), 0);
  // In fullscreen with the adaptive view on, the aspect cycle does nothing. With mask 6 it would
  // otherwise move from 0 to 1.
  m()->adaptive_offered = true;
  s().adaptive_view = 1;
  s().fullscreen = 1;
  s().aspect_index = 0;
  launcher_model_cycle_aspect(m());
  EXPECT_EQ(s().aspect_index, 0);
}

TEST_F(SettingsOps, RendererChoices) {
  const char* ids[] = {"gl", "vk", "sw"};
  const char* labels[] = {"OpenGL", "", "Software"};
  m()->renderer_offered = true;
  m()->renderer_ids = ids;
  m()->renderer_labels = labels;
  m()->renderer_count = 3;
  // The id counts for more than the index: index 2 is valid in this list, yet the unknown id sends
  // the choice to the first renderer, and both fields are rewritten to agree.
  std::snprintf(s().renderer_id, sizeof s().renderer_id, "%s", "removed");
  s().renderer_index = 2;
  launcher_model_apply_renderer_settings(m());  // a stale id selects the first renderer
  EXPECT_EQ(s().renderer_index, 0);
  EXPECT_STREQ(s().renderer_id, "gl");
  launcher_model_toggle_renderer(m());
  EXPECT_STREQ(launcher_model_renderer_label(m()), "vk");  // empty label shows the id
  // An index past the end is clamped to the last entry, so 10 gives 2 and the id sw. The label
  // lookup below does not clamp: index 3 gives an empty text.
  launcher_model_set_renderer(m(), 10);
  EXPECT_STREQ(s().renderer_id, "sw");
  launcher_model_set_renderer_id(m(), "gl");
  EXPECT_EQ(s().renderer_index, 0);
  EXPECT_STREQ(launcher_model_renderer_label_at(m(), 3), "");

  // With no host list, two built-in renderers remain, so index 5 is clamped to 1. What index 1 is
  // called depends on the profile: OpenGL for the GBA profile set by the fixture, Software for the
  // NES one.
  m()->renderer_ids = nullptr;
  m()->renderer_labels = nullptr;
  m()->renderer_count = 0;
  EXPECT_EQ(launcher_model_renderer_count(m()), 2);
  s().renderer_index = 5;
  launcher_model_apply_renderer_settings(m());
  EXPECT_EQ(s().renderer_index, 1);
  EXPECT_STREQ(launcher_model_renderer_label(m()), "OpenGL");
  m()->profile = &kSystemProfileNes;
  EXPECT_STREQ(launcher_model_renderer_label(m()), "Software");
}

TEST_F(SettingsOps, ViewsAndDefaults) {
  launcher_model_set_view(m(), 3);
  m()->online_page_open = true;
  // An unknown view is refused and the current one stays, whereas open_config below clamps its
  // page number, turning 12 into 7.
  launcher_model_set_view(m(), 10);
  EXPECT_EQ(m()->view, 3);
  launcher_model_set_view(m(), 1);
  EXPECT_FALSE(m()->online_page_open);
  launcher_model_open_config(m(), 12);
  EXPECT_EQ(m()->view, 2);
  EXPECT_EQ(m()->config_page, 7);

  // Without stored defaults the request must not open the confirmation, as there would be nothing
  // to restore.
  launcher_model_request_restore_defaults(m());
  EXPECT_FALSE(m()->restore_defaults_confirm);
  m()->defaults_available = true;
  m()->defaults.scale = 4;
  m()->defaults.run_ahead = 9;
  m()->defaults.rewind_depth = 150;
  // Restored values pass through the same limits as set ones: an interval of 20 becomes 15 and a
  // run-ahead of 9 becomes 4. Each restore closes the confirmation, so every round has to request
  // it again.
  for (const Step& interval : std::vector<Step>{{30, 30}, {20, 15}}) {
    m()->defaults.rewind_interval = interval.from;
    launcher_model_request_restore_defaults(m());
    EXPECT_TRUE(m()->restore_defaults_confirm);
    launcher_model_restore_defaults(m());
    EXPECT_EQ(s().rewind_interval, interval.to);
    EXPECT_FALSE(m()->restore_defaults_confirm);
  }
  EXPECT_EQ(s().scale, 4);
  EXPECT_EQ(s().run_ahead, 4);
  EXPECT_EQ(s().rewind_depth, 150);
}

TEST_F(SettingsOps, ShaderPathTakesTheSecondRenderer) {
  const char* ids[] = {"gl", "vk"};
  launcher_model_set_shader_path(m(), "crt.slangp");
  EXPECT_STREQ(s().shader_path, "");
  m()->shader_offered = true;
  m()->renderer_ids = ids;
  m()->renderer_count = 2;
  // Setting a path changes more than the path: it also sets output_method to 2 and selects
  // renderer 1, with index and id kept in step. The first call above, made before shaders were
  // offered, had to leave the path empty.
  launcher_model_set_shader_path(m(), "crt.slangp");
  EXPECT_STREQ(s().shader_path, "crt.slangp");
  EXPECT_EQ(s().output_method, 2);
  EXPECT_EQ(s().renderer_index, 1);
  EXPECT_STREQ(s().renderer_id, "vk");
  launcher_model_clear_shader_path(m());
  EXPECT_STREQ(s().shader_path, "");
}

}  // namespace
