// The system profiles as the views and the binding stores read them.
#include <gtest/gtest.h>

#include <string>

#include "launcher/core/launcher_profiles.h"

namespace {

TEST(LauncherProfiles, GameBoyAdvanceProfile) {
  const LauncherSystemProfile& p = kSystemProfileGba;
  EXPECT_STREQ(p.id, "gba");
  EXPECT_STREQ(p.binds_id, "gba");
  EXPECT_STREQ(p.display_name, "GAME BOY ADVANCE");
  EXPECT_STREQ(p.media_noun, "ROM");
  EXPECT_EQ(p.player_count, 1);
  const char* buttons[] = {"Up", "Down", "Left", "Right", "A", "B", "L", "R", "Start", "Select"};
  ASSERT_EQ(p.pad_button_count, 10);
  // The order matters as well as the names: each button's id is its place in the array.
  for (int i = 0; i < 10; ++i) {
    EXPECT_STREQ(p.pad_buttons[i].name, buttons[i]);
    EXPECT_EQ(p.pad_buttons[i].id, i);
  }
  EXPECT_EQ(p.hotkey_mask, 1013);
  ASSERT_EQ(p.screen_kind_count, 5);
  EXPECT_STREQ(p.screen_kinds[4], "Classic");
  ASSERT_EQ(p.file_pattern_count, 3);
  EXPECT_STREQ(p.file_patterns[0], "*.gba");
  EXPECT_STREQ(p.picker_filter, "Game Boy Advance ROM (.gba)");
  EXPECT_STREQ(p.pad_image, "pad_gba.tga");
  EXPECT_STREQ(p.settings_panels[3], "solar");
  EXPECT_EQ(p.settings_panels[5], nullptr);
  EXPECT_STREQ(p.controller_panels[0], "controller_config");
  EXPECT_EQ(p.disc_media, 0);
}

TEST(LauncherProfiles, EveryProfileIsConsistent) {
  // The three arrays run in parallel: entry i of buttons and hotkeys belongs to profile i. A new
  // profile needs a value in all of them and a higher loop limit.
  const LauncherSystemProfile* all[] = {&kSystemProfileGba,  &kSystemProfilePsx,   &kSystemProfileSnes,
                                        &kSystemProfileN64,  &kSystemProfileGenesis, &kSystemProfileNes,
                                        &kSystemProfileGbc,  &kSystemProfileGb,    &kSystemProfileNds,
                                        &kSystemProfile_smsgg, &kSystemProfile_vb};
  const int buttons[] = {10, 24, 12, 18, 12, 8, 8, 8, 12, 12, 12};
  const int hotkeys[] = {1013, 181137, 51199, 0, 0, 0, 0, 0, 0, 2047, 2047};
  for (int i = 0; i < 11; ++i) {
    SCOPED_TRACE(all[i]->id);
    EXPECT_EQ(all[i]->pad_button_count, buttons[i]);
    EXPECT_EQ(all[i]->hotkey_mask, hotkeys[i]);
    // Ids must count up from 0 without gaps, so that a button's id can also serve as its index.
    for (int b = 0; b < all[i]->pad_button_count; ++b) EXPECT_EQ(all[i]->pad_buttons[b].id, b);
    // The comparison is by address: the PSX profile alone is marked as using discs.
    EXPECT_EQ(all[i]->disc_media, all[i] == &kSystemProfilePsx ? 1 : 0);
  }
  ASSERT_EQ(kSystemProfileGenesis.pad_mode_count, 2);
  EXPECT_STREQ(kSystemProfileGenesis.pad_modes[1].label, "6-Button");
  // The larger mode uses as many buttons as the whole profile, whose entry in the table above is
  // 12 too.
  EXPECT_EQ(kSystemProfileGenesis.pad_modes[1].button_count, 12);
  EXPECT_STREQ(kSystemProfileNes.renderer_labels[1], "Software");
}

TEST(LauncherProfiles, SystemNamesSelectWholeNamesIgnoringCase) {
  struct Case {
    const char* name;
    const LauncherSystemProfile* profile;
    // The whole name must match: "Game Boy" finds its own profile although "GAME BOY ADVANCE"
    // begins with it, and the longer name ending in SP finds none. Empty and null names are
    // allowed and also find nothing.
    int limit;
  } cases[] = {
      {"GAME BOY ADVANCE", &kSystemProfileGba, 1}, {"game boy advance", &kSystemProfileGba, 1},
      {"Game Boy", &kSystemProfileGb, 1},          {"genesis", &kSystemProfileGenesis, 4},
      {"Nintendo", &kSystemProfileNes, 4},         {"PLAYSTATION", &kSystemProfilePsx, 8},
      {"GAME BOY ADVANCE SP", nullptr, -1},        {"", nullptr, -1},
      {nullptr, nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    // For a name that is not found, the limit must still read -1 after the call.
    int limit = -1;
    // Pointers are compared, so the lookup has to return the shared profile object and not an
    // equal copy.
    EXPECT_EQ(launcher_profile_for_system(c.name, &limit), c.profile);
    EXPECT_EQ(limit, c.limit);
  }
}

}  // namespace
