// Parts of the controller views that other consoles' profiles and host options switch on, drawn
// on Dear ImGui's null backend: the N64 pak card, the SNES rename dialog, the assist shortcut
// card and page, and the host-option cards.
#include <cstring>
#include <string>

#include "launcher/core/launcher_device_options.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/ui/input/controller_views.h"
#include "launcher/ui/input/launcher_pads.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui_fixture.h"

namespace launcher_ui_test {
namespace {

// Draws the controller page and the assist page from a launcher model filled in by hand, then
// reads from the text log which labels the latest frame drew. A test picks a profile, sets the
// model fields that switch a card on or off, draws one or more frames and checks the labels.
// Clicks aim at item positions logged by an earlier frame, so a label has to be drawn before it
// can be clicked. The last test counts vertices by colour instead, because a warning colour leaves
// no trace in the text.
const char* const kAssistNames[] = {"Rewind", "Fast-forward"};

// Ignores both strings and reports the same cartridge each time, so "POCKET RACER" on the card can
// only come from this callback's answer.
int fake_inspect(const char*, const char*, VantroLauncherCTpakInfo* out) {
  std::strcpy(out->title, "POCKET RACER");
  out->save_size = 32768;
  return 1;
}

class OtherProfiles : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    m_.max_players = 1;
    m_.view = 2;
    // The pad list is global and outlives a test, so the count is cleared before each one.
    g_pad_count = 0;
  }
  // The window sits at the origin with a fixed size and no decoration, so the positions logged in
  // one frame still hold for the mouse in the next.
  void draw(void (*body)(LauncherModel*, const LauncherTheme&)) {
    frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(kWindowW, kWindowH));
      ImGui::Begin("##page", nullptr, ImGuiWindowFlags_NoDecoration);
      body(&m_, theme_);
      ImGui::End();
    });
  }
  void page() { draw(draw_controller_config_view); }
  // Takes three frames: hover, press, release. A Dear ImGui button acts on the release, and only
  // if the press began on it, so the states cannot share a frame.
  void click_label(const char* label) {
    const text_log::ItemRect* r = text_log::rect_of(label);
    ASSERT_NE(r, nullptr) << label;
    mouse((r->x0 + r->x1) / 2, (r->y0 + r->y1) / 2);
    page();
    ImGui::GetIO().MouseDown[0] = true;
    page();
    ImGui::GetIO().MouseDown[0] = false;
    page();
  }
  LauncherModel m_{};
};

TEST_F(OtherProfiles, N64PakCardShowsAnEmptyPortThenTheInspectedTitle) {
  m_.profile = &kSystemProfileN64;
  m_.inspect_tpak_fn = fake_inspect;
  m_.settings.tpak_enabled[0] = 1;
  // Without a pak port the card checks below would fail for an unrelated reason, so this stops the
  // test first.
  ASSERT_GE(launcher_model_pak_ports(&m_), 1);
  page();
  page();
  EXPECT_TRUE(text_log::seen("CONTROLLER PAK"));
  EXPECT_TRUE(text_log::seen("Transfer Pak"));
  EXPECT_TRUE(text_log::seen("Empty"));
  EXPECT_TRUE(text_log::seen("No cartridge"));
  EXPECT_TRUE(text_log::seen("Insert cartridge..."));
  EXPECT_FALSE(text_log::seen("Battery save"));
  // With a path set, the next frame shows the inspected title, and the battery save row that was
  // absent for the empty port appears.
  launcher_model_set_tpak_rom(&m_, 0, "/carts/racer.gbc");
  page();
  EXPECT_TRUE(text_log::shown("POCKET RACER"));
  EXPECT_TRUE(text_log::seen("Change cartridge..."));
  EXPECT_TRUE(text_log::seen("Battery save"));
  EXPECT_TRUE(text_log::seen("Default (runtime chooses)"));
}

TEST_F(OtherProfiles, SnesRenameOkStaysDisabledWhileTheNameIsEmpty) {
  m_.profile = &kSystemProfileSnes;
  m_.settings.pad_source[0] = 2;
  std::strcpy(m_.settings.pad_guid[0], "guid-1");  // a chosen gamepad, no name yet
  page();
  page();
  EXPECT_TRUE(text_log::seen("Save Profile"));
  click_label("Rename");
  page();
  EXPECT_TRUE(text_log::seen("Display name for this controller:"));
  // OK, the dialog's last label, sits right after Cancel; disabled, so the dialog stays.
  const text_log::ItemRect* cancel = text_log::rect_of("Cancel");
  ASSERT_NE(cancel, nullptr);
  // OK is found by its offset from Cancel, 60 pixels past the right edge and at the same height.
  mouse(cancel->x1 + 60, (cancel->y0 + cancel->y1) / 2);
  page();
  ImGui::GetIO().MouseDown[0] = true;
  page();
  ImGui::GetIO().MouseDown[0] = false;
  page();
  // One frame more than the click needs: a dialog closed by the release would be missing from this
  // frame's log.
  page();
  EXPECT_TRUE(text_log::seen("Display name for this controller:"));
}

TEST_F(OtherProfiles, AssistCardWithoutAGamepadHidesTheControllerColumn) {
  m_.profile = &kSystemProfilePsx;
  m_.assist_count = 2;
  m_.assist_table_b = kAssistNames;
  // Source 1 is the keyboard and 2 a gamepad, so player 1 has no pad here and the controller
  // column is unavailable.
  m_.settings.pad_source[0] = 1;
  m_.settings.assist_keys[0] = 21;  // R
  EXPECT_FALSE(assist_pad_column_available(&m_));
  page();
  EXPECT_TRUE(text_log::seen("HOST SHORTCUTS"));
  EXPECT_TRUE(text_log::shown("Rewind"));
  EXPECT_TRUE(text_log::shown("R"));
  EXPECT_TRUE(text_log::seen("Controller shortcuts hidden: set Player 1's input source to a gamepad."));
  // The hint checked above starts with the same word, so this can hold only if seen() compares
  // whole labels.
  EXPECT_FALSE(text_log::seen("Controller"));
}

TEST_F(OtherProfiles, AssistPageHidesTableWithoutSettingsBindingsAndSliderWithEqualRange) {
  m_.profile = &kSystemProfileGba;
  m_.assist_offered = true;
  m_.assist_count = 2;
  m_.assist_table_b = kAssistNames;
  // A range of 4 to 4 leaves nothing to slide, so the speed card is left out. Raising the maximum
  // to 10 below brings it back.
  m_.ff_multiplier_min = m_.ff_multiplier_max = 4;
  draw(draw_assist_tools);
  EXPECT_TRUE(text_log::seen("Enable Assist Tools / Cheats"));
  EXPECT_FALSE(text_log::seen("FAST-FORWARD SPEED"));
  EXPECT_FALSE(text_log::seen("ASSIST CONTROLS"));
  m_.binding_mode = true;
  m_.ff_multiplier_max = 10;
  // 1000 plus a bit mask: 0b11 sets bits 0 and 1, which gives code 1003 for two buttons held
  // together.
  m_.settings.assist_pads[1] = 1000 + 0b11;  // a chord
  draw(draw_assist_tools);
  EXPECT_TRUE(text_log::seen("FAST-FORWARD SPEED"));
  EXPECT_TRUE(text_log::seen("ASSIST CONTROLS"));
  EXPECT_TRUE(text_log::seen("Controller"));  // every profile but the PS1's has the column
  EXPECT_TRUE(text_log::seen("Reset Assist Controls"));
}

TEST_F(OtherProfiles, HostOptionCardsFollowTheirFlags) {
  m_.profile = &kSystemProfileGba;
  m_.settings.pad_source[0] = 1;
  m_.mouse_offered = true;
  m_.gyro_offered = true;
  m_.zapper_offered = true;
  m_.settings.mouse_binds[0] = 99;  // past the profile's buttons
  page();
  page();
  EXPECT_TRUE(text_log::seen("MOUSE"));
  EXPECT_TRUE(text_log::seen("MOTION"));
  EXPECT_TRUE(text_log::seen("No gyro controller detected"));
  EXPECT_TRUE(text_log::seen("ZAPPER (LIGHT GUN)"));
  EXPECT_FALSE(text_log::seen("3D CAMERA"));  // no mods table
  // The page index counts from 0, so 1 is player 2, and the player count has to rise to 2 for that
  // page to exist.
  m_.config_page = 1;
  m_.max_players = 2;
  page();
  EXPECT_FALSE(text_log::seen("MOTION"));  // player 1 only
}

}  // namespace
}  // namespace launcher_ui_test

namespace launcher_ui_test {
namespace {

// Vertices of the page's windows drawn in a colour.
int vertices_in(const ImVec4& colour) {
  // Vertices store their colour packed in 32 bits, so the wanted colour is packed the same way.
  // The match is exact: a vertex with another alpha is not counted. The result is useful for
  // comparing frames, not as a number of keys.
  const ImU32 want = ImGui::ColorConvertFloat4ToU32(colour);
  int n = 0;
  for (ImGuiWindow* w : GImGui->Windows) {
    // A window not drawn this frame can still hold an old draw list, which would add stale
    // vertices.
    if (!w->Active || w->DrawList == nullptr) continue;
    for (const ImDrawVert& v : w->DrawList->VtxBuffer) n += v.col == want ? 1 : 0;
  }
  return n;
}

TEST_F(OtherProfiles, PsxKeyGridMarksAKeyBoundTwiceInWarn) {
  m_.profile = &kSystemProfilePsx;
  m_.settings.pad_source[0] = 1;
  // Gives the 24 rows different names, KeyA for row 0 to KeyX for row 23, so the first count of
  // warning vertices has to be 0.
  for (int b = 0; b < 24; ++b) std::snprintf(m_.key_rows[0][b], 32, "Key%c", 'A' + b);
  page();
  page();
  EXPECT_TRUE(text_log::shown("KEYBOARD BINDINGS - PLAYER 1"));
  EXPECT_EQ(vertices_in(theme_.warn), 0);
  std::strcpy(m_.key_rows[0][6], "KeyA");  // Cross takes Up's key
  page();
  // Kept as the baseline for two marked buttons. A third button sharing the key must push the
  // count higher, which shows that alternate keys take part in the comparison.
  const int twice = vertices_in(theme_.warn);
  EXPECT_GT(twice, 0);
  std::strcpy(m_.key_rows_alt[0][9], "KeyA");  // and L2's alternate: three buttons
  page();
  EXPECT_GT(vertices_in(theme_.warn), twice);
}

}  // namespace
}  // namespace launcher_ui_test
