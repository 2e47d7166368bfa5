// Palettes by system id, asset paths, the sprite code-point mapping and the panel registry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_panels.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/ui/launcher_theme.h"
#include "launcher/ui/launcher_widgets.h"

namespace {

// Checks the launcher's lookups and text conversions by direct calls, without drawing a frame. A
// system id selects a palette, an asset name is joined to a folder, sprite code points are moved
// into the range ImGui can hold and back, and a panel id is looked up in the registry and then
// filtered by the profile's list and the panel's own availability. Colours are compared as exact
// floats, so an expected value has to be the very number the theme holds and not a rounded one.
void expect_colour(const ImVec4& c, float r, float g, float b, float a = 1.0f) {
  EXPECT_EQ(c.x, r);
  EXPECT_EQ(c.y, g);
  EXPECT_EQ(c.z, b);
  EXPECT_EQ(c.w, a);
}

TEST(LauncherTheme, PaletteFollowsTheFirstThreeCharactersOfTheSystemId) {
  struct Case {
    const char* id;
    LauncherPalette palette;
  };
  // Case is ignored. "gba" and "gbc" have to win over the shorter "gb", which takes other endings
  // such as "gbx". Two letters are enough for "ge" and "ps", but "n64", "nds" and "nes" need all
  // three: "n6" and "ne" fall to the default. Matching starts at the first character, so "snes" is
  // not taken for "nes".
  const Case cases[] = {
      {"gba", LauncherPalette::kGba},     {"GBA", LauncherPalette::kGba},      {"gBa-usa", LauncherPalette::kGba},
      {"gbc", LauncherPalette::kGbc},     {"gb", LauncherPalette::kGb},        {"gbx", LauncherPalette::kGb},
      {"psx", LauncherPalette::kPsx},     {"ps2", LauncherPalette::kPsx},      {"genesis", LauncherPalette::kGenesis},
      {"GE", LauncherPalette::kGenesis},  {"nds", LauncherPalette::kNds},      {"N64", LauncherPalette::kN64},
      {"n64", LauncherPalette::kN64},     {"n65", LauncherPalette::kDefault},  {"n6", LauncherPalette::kDefault},
      {"NeS", LauncherPalette::kNes},     {"ne", LauncherPalette::kDefault},   {"g", LauncherPalette::kDefault},
      {"", LauncherPalette::kDefault},    {nullptr, LauncherPalette::kDefault}, {"snes", LauncherPalette::kDefault},
  };
  for (const Case& c : cases)
    EXPECT_EQ(launcher_theme_palette(c.id), c.palette) << (c.id != nullptr ? c.id : "(null)");
}

TEST(LauncherTheme, GameBoyAdvanceAndDefaultPalettes) {
  const LauncherTheme gba = launcher_theme_build("gba");
  expect_colour(gba.bg, 0.047f, 0.043f, 0.09f);
  expect_colour(gba.bg_low, 0.082f, 0.075f, 0.145f);
  expect_colour(gba.accent, 0.463f, 0.427f, 0.945f);
  expect_colour(gba.accent_deep, 0.325f, 0.29f, 0.741f);
  expect_colour(gba.text_dim, 0.525f, 0.51f, 0.647f);
  // The shadow is translucent, so its alpha is given; the other colours rely on the helper's
  // default of 1, fully opaque.
  expect_colour(gba.shadow, 0, 0, 0, 0.18f);
  EXPECT_EQ(gba.scanlines, 0);

  // A single "g" is too short for the Game Boy or Genesis palettes and so gives the default one.
  const LauncherTheme def = launcher_theme_build("g");
  expect_colour(def.bg, 0.039f, 0.051f, 0.086f);
  expect_colour(def.accent, 0.604f, 0.361f, 1.0f);
  expect_colour(def.info, 0.22f, 0.882f, 0.902f);
  EXPECT_EQ(def.scanlines, 1);

  // Metrics are shared by every palette.
  for (const LauncherTheme& t : {gba, def, launcher_theme_build("psx")}) {
    EXPECT_EQ(t.space_m, 16);
    EXPECT_EQ(t.radius_s, 6);
    EXPECT_EQ(t.radius_l, 14);
    EXPECT_EQ(t.text_body, 18);
    EXPECT_EQ(t.text_tracking, 2.5f);
  }
}

TEST(LauncherTheme, OtherPalettesKeepTheirOwnAccentsAndScanlines) {
  expect_colour(launcher_theme_build("gb").on_accent, 0.043f, 0.055f, 0.031f);  // dark text on a light accent
  expect_colour(launcher_theme_build("nds").on_accent, 0.02f, 0.043f, 0.055f);
  expect_colour(launcher_theme_build("gbc").accent_text, 0.604f, 0.361f, 1.0f);
  expect_colour(launcher_theme_build("n64").accent_text, 0.204f, 0.451f, 0.878f);
  expect_colour(launcher_theme_build("psx").accent, 0.18f, 0.49f, 1.0f);
  EXPECT_EQ(launcher_theme_build("genesis").scanlines, 1);
  EXPECT_EQ(launcher_theme_build("nes").scanlines, 1);
  EXPECT_EQ(launcher_theme_build("gbc").scanlines, 0);
  expect_colour(launcher_theme_build("nes").warn, 0.961f, 0.698f, 0.235f);
}

// A name is absolute when it starts with a slash of either kind, or with a drive letter followed
// by one; the folder is then ignored. Otherwise the two are joined, with a slash added if the
// folder lacks one and the name is not empty: "/opt/game" and "" stay "/opt/game". Backslashes
// become forward slashes in both parts, and a null name counts as empty.
TEST(LauncherAsset, ResolvesRelativeNamesBesideTheExecutable) {
  struct Case {
    const char* folder;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"/opt/game/", "assets\\img\\pad.tga", "/opt/game/assets/img/pad.tga"},
      {"/opt/game", "assets/fonts/a.ttf", "/opt/game/assets/fonts/a.ttf"},
      {"C:\\Games\\", "x.tga", "C:/Games/x.tga"},
      {"/opt/game/", "C:\\Data\\pad.tga", "C:/Data/pad.tga"},       // drive letter and slash: absolute
      {"/opt/game/", "C:pad.tga", "/opt/game/C:pad.tga"},           // drive letter without slash: relative
      {"/opt/game/", "/usr/share/x.png", "/usr/share/x.png"},
      {"/opt/game/", "\\share\\x.png", "/share/x.png"},
      {"/opt/game/", "", "/opt/game/"},
      {"/opt/game", "", "/opt/game"},
      {"/opt/game/", nullptr, "/opt/game/"},
      {"", "assets/img/a.tga", "assets/img/a.tga"},                // folder unknown: working folder
  };
  for (const Case& c : cases) EXPECT_EQ(asset_in(c.folder, c.name), c.expected) << c.folder << " + " << (c.name ? c.name : "(null)");
}

TEST(LauncherAsset, EmptyNameIsTheExecutablesFolder) {
  const std::string folder = asset("");
  ASSERT_FALSE(folder.empty());
  // The closing slash is what lets a relative name be appended directly, as the next check does.
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(asset("assets/img/flags.png"), folder + "assets/img/flags.png");
}

// Sprite code points keep their offset: 0xF0000 + n becomes 0xE000 + n. The private use area ends
// at 0xF8FF, so n goes up to 0x18FF and 0xF1900 has no place. A result of 0 means that the
// character cannot be represented, as with 0x1F600, which lies beyond 16 bits. Characters such as
// 0x00E9 map to themselves.
TEST(ImGuiCompat, SpriteCodePointsMapIntoThePrivateUseArea) {
  EXPECT_EQ(vui::to_imgui_char(0xF0000), 0xE000);
  EXPECT_EQ(vui::to_imgui_char(0xF0001), 0xE001);
  EXPECT_EQ(vui::to_imgui_char(0xF18FF), 0xF8FF);
  EXPECT_EQ(vui::to_imgui_char(0xF1900), 0);  // past the area: no place
  EXPECT_EQ(vui::to_imgui_char(0x1F600), 0);
  EXPECT_EQ(vui::to_imgui_char(0x00E9), 0x00E9);
  EXPECT_EQ(vui::from_imgui_char(0xE000), 0xF0000u);
  EXPECT_EQ(vui::from_imgui_char(0xF8FF), 0xF18FFu);
  EXPECT_EQ(vui::from_imgui_char(0x2026), 0x2026u);

  const std::string sprite = "a\xF3\xB0\x80\x81z";  // a U+F0001 z
  // Mapping shortens the text: the sprite takes four bytes in UTF-8 and its replacement three, so
  // these 6 bytes become 5. Byte offsets into one form do not fit the other.
  const std::string mapped = vui::to_imgui_text(sprite);
  EXPECT_EQ(mapped, "a\xEE\x80\x81z");                // a U+E001 z
  EXPECT_EQ(vui::from_imgui_text(mapped), sprite);
  // Other characters, emoji and broken sequences pass unchanged.
  const std::string other = "\xC3\xA9 \xF0\x9F\x98\x80 \xF3\xB0 \xE2\x80\xA6";
  EXPECT_EQ(vui::to_imgui_text(other), other);
}

TEST(PanelRegistry, RowsLookupAndAvailability) {
  const char* const ids[] = {"game", "controller", "identity", "save", "tpak", "video",
                             "audio", "input", "system", "solar", "hotkeys", "controller_config"};
  const LauncherPanel* rows = launcher_panels_all();
  int n = 0;
  for (; rows[n].id != nullptr; ++n) {
    // Stops the loop before ids is read past its twelve entries, should the registry gain a row.
    // The registry itself ends with a row whose id is null, and its order is checked along with
    // its names.
    ASSERT_LT(n, 12);
    EXPECT_STREQ(rows[n].id, ids[n]);
    EXPECT_NE(rows[n].draw, nullptr);
  }
  EXPECT_EQ(n, 12);
  EXPECT_EQ(launcher_panel_find("hotkeys")->zone, 2);
  EXPECT_EQ(launcher_panel_find("controller_config")->page, 2);
  EXPECT_EQ(launcher_panel_find("nope"), nullptr);
  EXPECT_EQ(launcher_panel_find(nullptr), nullptr);
  EXPECT_STREQ(launcher_backend_name(), "Dear ImGui");

  LauncherModel m{};
  // A null panel counts as unavailable, so the result of a failed lookup can be passed straight
  // in.
  EXPECT_EQ(launcher_panel_available(nullptr, &m), 0);
  EXPECT_EQ(launcher_panel_available(launcher_panel_find("game"), &m), 1);
  EXPECT_EQ(launcher_panel_available(launcher_panel_find("system"), &m), 0);
  m.bios_used = true;
  EXPECT_EQ(launcher_panel_available(launcher_panel_find("system"), &m), 1);
}

// A panel is returned when three things hold: the list names it, the registry has it, and its
// predicate accepts the model. The system entry passes the first two and fails the third, because
// bios_used is off in this model.
TEST(PanelRegistry, FindComposedNeedsTheProfileListAndThePredicate) {
  LauncherModel m{};
  m.profile = &kSystemProfileGba;
  const char* const list[] = {"game", "save", "missing", "system", nullptr};
  EXPECT_NE(find_composed(list, "game", &m), nullptr);
  EXPECT_EQ(find_composed(list, "controller", &m), nullptr);  // in the registry, not in the list
  EXPECT_EQ(find_composed(list, "missing", &m), nullptr);     // in the list, not in the registry
  EXPECT_EQ(find_composed(list, "system", &m), nullptr);      // refused by its predicate

  // A battery save shows only when the host named a save file; memory cards always.
  LauncherSystemProfile profile = kSystemProfileGba;
  // The model points at the local copy, so later writes to save_media reach the lookup without
  // setting the profile again, and the shared Game Boy Advance profile stays as it was.
  m.profile = &profile;
  profile.save_media = 1;
  EXPECT_EQ(find_composed(list, "save", &m), nullptr);
  m.has_save_path = true;
  EXPECT_NE(find_composed(list, "save", &m), nullptr);
  profile.save_media = 2;
  m.has_save_path = false;
  EXPECT_NE(find_composed(list, "save", &m), nullptr);
  // The same lookup succeeded just before, so the null result comes from the missing profile
  // alone.
  m.profile = nullptr;
  EXPECT_EQ(find_composed(list, "save", &m), nullptr);
}

}  // namespace
