// The packages and features views over a fake host: refusals reported, Enable all undone on a
// refusal, lists filtered, sorted and searched, and the camera note's button.
#include <string>
#include <vector>

#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/mods/mod_table.h"
#include "mods_fixture.h"

namespace launcher_mods_test {
namespace {

using fake_mods::put;

// The table offers the package list but no way to enable a package or fetch an error, so the click
// must leave the package off and fall back to the default text.
TEST_F(ModsTest, PackagesOnlyHostRefusesEnablingWithTheDefaultText) {
  auto& p = host_.add_package("speedo", "Speedometer", "1.2.0");
  p.removable = 1;  // "Remove" follows "Enabled", so the box's place is known
  use(fake_mods::kPackages);
  packages();
  packages();
  EXPECT_TRUE(text_log::shown("Speedometer"));
  EXPECT_TRUE(text_log::shown("[disabled]"));
  click_label("Enabled", [&] { draw_in_window([&] { draw_mod_packages(&m_, theme_); }); });
  EXPECT_STREQ(m_.mod_error, "The mod operation failed.");
  EXPECT_EQ(host_.packages[0].enabled, 0);
  // The message is set during the click, so another frame is drawn before looking for it on
  // screen.
  packages();
  EXPECT_TRUE(text_log::shown("The mod operation failed."));
}

TEST_F(ModsTest, FailureTextIsTheHostsUnlessEmpty) {
  use(fake_mods::kAll);
  host_.error = "";
  report_mod_failure(&m_);
  EXPECT_STREQ(m_.mod_error, "The mod operation failed.");
  // mod_error is a fixed buffer: of 400 characters, 255 are kept and the text stays terminated.
  host_.error = std::string(400, 'x');
  report_mod_failure(&m_);
  EXPECT_EQ(std::string(m_.mod_error), std::string(255, 'x'));
  // host_.error still holds the long text, but without the last-error entry it can't be fetched,
  // so the default is used.
  use(fake_mods::kAll & ~fake_mods::kLastError);
  report_mod_failure(&m_);
  EXPECT_STREQ(m_.mod_error, "The mod operation failed.");
}

// A missing table or a missing apply entry means there is nothing to apply, and play may go on.
// Only a refusal by the host stops it.
TEST_F(ModsTest, PlayAppliesModsToTheEffectiveRomAndStopsOnARefusal) {
  EXPECT_TRUE(apply_mods_for_play(&m_));  // no table
  use(fake_mods::kAll & ~fake_mods::kApply);
  EXPECT_TRUE(apply_mods_for_play(&m_));  // no entry
  use(fake_mods::kAll);
  // Both paths are set so that the logged call shows which one is passed: the effective path wins
  // over rom_path.
  put(m_.rom_path, "/games/velocaria.gba");
  put(m_.effective_rom_path, "/cache/patched.gba");
  EXPECT_TRUE(apply_mods_for_play(&m_));
  host_.refuse_all = true;
  host_.error = "mod conflicts with the patch";
  EXPECT_FALSE(apply_mods_for_play(&m_));
  // Two calls for four attempts: the first two returned before reaching the host, while the
  // refused one is still logged.
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"apply_for_play /cache/patched.gba", "apply_for_play /cache/patched.gba"}));
  EXPECT_STREQ(m_.mod_error, "mod conflicts with the patch");
}

// Features a, c, d and e are off and b is on. Calls for a and c succeed and the one for d is
// refused, so c and then a are switched back, and e is never tried.
TEST_F(ModsTest, EnableAllUndoesInReverseOnTheThirdRefusal) {
  for (const char* id : {"a", "b", "c", "d"}) host_.add_feature("pkg", id, id);
  host_.features[1].enabled = 1;  // already on: left alone
  host_.add_feature("pkg", "e", "e");
  use(fake_mods::kAll);
  host_.refuse_set_feature_call = 3;
  host_.error = "disk full";
  set_all_mod_features(&m_, true);
  const std::vector<std::string> expected = {
      "set_feature_enabled pkg a 1", "set_feature_enabled pkg c 1", "set_feature_enabled pkg d 1",
      "set_feature_enabled pkg c 0", "set_feature_enabled pkg a 0"};
  EXPECT_EQ(host_.calls, expected);
  // The undo covers just what this run changed. Since b was on beforehand, it has to stay on.
  for (const auto& f : host_.features) EXPECT_EQ(f.enabled, f.id[0] == 'b' ? 1 : 0) << f.id;
  EXPECT_STREQ(m_.mod_error, "disk full");

  host_.calls.clear();
  // A value of 0 turns the scripted refusal off, so the next run can succeed.
  host_.refuse_set_feature_call = 0;
  set_all_mod_features(&m_, false);
  // After the undo only b is on, and features already in the wanted state get no call.
  EXPECT_EQ(host_.calls, std::vector<std::string>{"set_feature_enabled pkg b 0"});
  EXPECT_STREQ(m_.mod_error, "All mod features disabled. Changes apply on PLAY.");
}

// The button works on the features the user can see. With concealing on, "secret" gets no call,
// although the message still speaks of all features.
TEST_F(ModsTest, EnableAllButtonLeavesConcealedFeaturesAlone) {
  host_.add_feature("pkg", "shown", "Shown");
  host_.add_feature("pkg", "secret", "Secret").hidden = 1;
  use(fake_mods::kAll, /*conceal=*/1);
  features();
  features();
  click_label("Enable all", [&] { draw_in_window([&] { draw_mod_features(&m_, theme_); }); });
  EXPECT_EQ(host_.calls, std::vector<std::string>{"set_feature_enabled pkg shown 1"});
  EXPECT_STREQ(m_.mod_error, "All mod features enabled. Changes apply on PLAY.");
}

// Concealing needs at least one feature, all of them hidden. "hidden_pkg" meets that; "plain" has
// a visible feature and "bare" has none, so both stay.
TEST_F(ModsTest, ConcealingDropsAPackageWhoseFeaturesAreAllHidden) {
  host_.add_package("hidden_pkg", "Hidden Package", "1");
  host_.add_package("plain", "Plain Package", "1");
  host_.add_package("bare", "Bare Package", "1");
  host_.add_feature("hidden_pkg", "x", "X").hidden = 1;
  host_.add_feature("plain", "y", "Y");
  use(fake_mods::kAll, /*conceal=*/1);
  m_.mod_show_packages = true;
  packages();
  packages();
  EXPECT_FALSE(text_log::shown("Hidden Package"));
  EXPECT_TRUE(text_log::shown("Plain Package"));
  EXPECT_TRUE(text_log::shown("Bare Package"));
  // The selection is an index into the host's packages, not into the filtered list, so the first
  // row shown has index 1.
  EXPECT_EQ(m_.mod_package_selected, 1);  // the first listed package, not the concealed one
}

// Each case differs from its pair at the key under test while the earlier keys are equal, so that
// key alone decides the result.
TEST_F(ModsTest, FeatureOrderIsGroupNameThenPackageThenIdStable) {
  // The index differs within each pair, though the order must not depend on it. In the last case
  // all keys are equal and the answer is false, as a strict ordering needs and as a stable sort
  // relies on to keep equal items in place.
  auto item = [](int index, const char* group, const char* name, const char* pkg, const char* id) {
    ModFeatureListItem it{};
    it.index = index;
    put(it.feature.group, group), put(it.feature.name, name), put(it.feature.package_id, pkg), put(it.feature.id, id);
    return it;
  };
  const struct {
    ModFeatureListItem a, b;
    bool less;
  } cases[] = {
      {item(0, "", "Zeta", "p", "i"), item(1, "Audio", "Alpha", "p", "i"), true},  // the general group first
      {item(0, "Audio", "Beta", "p", "i"), item(1, "Audio", "Alpha", "p", "i"), false},
      {item(0, "Audio", "Same", "pkg_b", "i"), item(1, "Audio", "Same", "pkg_a", "i"), false},
      {item(0, "Audio", "Same", "p", "a"), item(1, "Audio", "Same", "p", "b"), true},
      {item(0, "Audio", "Same", "p", "a"), item(1, "Audio", "Same", "p", "a"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(mod_feature_less(c.a, c.b), c.less) << c.a.feature.name << c.b.feature.name;
}

// No text field here contains "expe", so those matches come from the badge word for stability 1.
// "drifta" fails because the space in "Drift Assist" counts.
TEST_F(ModsTest, SearchLowerCasesAndFindsBadgeWords) {
  VantroLauncherCModFeature f{};
  put(f.name, "Drift Assist"), put(f.package_name, "Handling Pack"), put(f.notice, "Needs a pad");
  f.stability = 1;
  const struct {
    const char* query;
    bool match;
  } cases[] = {{"", true}, {"DRIFT", true}, {"handling pack", true}, {"expe", true}, {"EXPERI", true},
               {"pad", true}, {"developer", false}, {"drifta", false}};
  for (const auto& c : cases) EXPECT_EQ(mod_feature_text_matches(c.query, f), c.match) << c.query;
  VantroLauncherCModPackage p{};
  put(p.name, "Speedometer"), put(p.id, "speedo"), put(p.author, "Ana Lima"), put(p.description, "Shows KM/H");
  // "meter speedo" runs across two fields: the end of the name "Speedometer", a space, then the id
  // "speedo". The search therefore sees the fields joined by spaces, name before id.
  for (const char* q : {"SPEEDO", "ana", "km/h", "meter speedo"}) EXPECT_TRUE(mod_text_matches(q, p)) << q;
  EXPECT_FALSE(mod_text_matches("mph", p));
}

// Selections are host indices while rows are sorted by group. Zoom is 0, Audio boost 1 and Hidden
// 2, so leaving the unlisted 2 lands on 1, the first row.
TEST_F(ModsTest, ListIsSortedAndAHiddenSelectionMovesToTheFirstItem) {
  host_.add_feature("p", "z", "Zoom", "Camera");
  host_.add_feature("p", "a", "Audio boost", "Audio");
  host_.add_feature("p", "h", "Hidden", "Audio").hidden = 1;
  use(fake_mods::kAll);
  m_.mod_feature_selected = 2;  // hidden and disabled: not listed
  features();
  features();
  EXPECT_EQ(m_.mod_feature_selected, 1);  // "Audio" sorts before "Camera"
  EXPECT_FALSE(text_log::shown("Hidden"));
  // A search without matches empties the list but must not drop the selection, which the detail
  // pane still needs.
  put(m_.mod_search, "nothing like it");
  features();
  EXPECT_TRUE(text_log::shown("No matching features."));
  EXPECT_TRUE(text_log::shown("Audio boost"));  // the detail pane keeps the selected feature
}

// While the feature is off the pane shows just a hint; the button appears once it is on.
TEST_F(ModsTest, CameraFeatureOpensTheControllerPageForPlayerOne) {
  auto& f = host_.add_feature("cam", "orbit", "Orbit Camera");
  f.camera_input = 1;
  use(fake_mods::kAll);
  features();
  features();
  EXPECT_TRUE(text_log::seen("Enable this feature to expose its camera bindings on the Controller page."));
  EXPECT_FALSE(text_log::seen("Review Camera Bindings"));
  host_.features[0].enabled = 1;
  // Starts from another page, so the 0 expected after the click can come only from the button.
  m_.config_page = 3;
  features();
  features();
  EXPECT_TRUE(text_log::seen("Review Camera Bindings"));
  // The button stands right under the note (the log places an item only when a label follows it
  // directly, and a separator follows the button).
  const text_log::ItemRect* note = text_log::rect_of(
      "This mod adds live camera input. Review the current right-stick and keyboard bindings before playing.");
  ASSERT_NE(note, nullptr);
  // The note's bottom edge, plus one item spacing, plus half a frame height gives the button's
  // vertical middle.
  const float y = note->y1 + ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeight() / 2;
  click(note->x0 + 20, y, [&] { draw_in_window([&] { draw_mod_features(&m_, theme_); }); });
  EXPECT_EQ(m_.view, 2);
  EXPECT_EQ(m_.config_page, 0);
  // The controller page then brings in its 3D CAMERA card for player 1.
  EXPECT_TRUE(mods_camera_feature_active(&m_));
  for (int i = 0; i < 2; ++i) frame([&] { draw_in_window([&] { panel_controller_config_draw(&m_, &theme_); }); });
  EXPECT_TRUE(text_log::seen("3D CAMERA"));
  host_.features[0].enabled = 0;
  // The answer follows the host's enabled flag at once, with no frame drawn in between.
  EXPECT_FALSE(mods_camera_feature_active(&m_));
}

}  // namespace
}  // namespace launcher_mods_test
