// Gamepad profiles: the SNES map and controller profiles in config.ini, the PS1 controller
// choice and profile deletion through the pad store.
#include <cstring>
#include <string>

#include "launcher/stores/launcher_binds.h"
#include "launcher/core/launcher_capture.h"
#include "model_fixture.h"

namespace {

using launcher_test::ModelTest;
using launcher_test::slurp;

// Has the 32 hex digits of an SDL GUID. Profile sections in config.ini carry it in their name.
constexpr const char* kGuid = "030000005e0400008e02000010010000";

class PadProfiles : public ModelTest {
 protected:
  // The profile has to be set before the load, because the launcher_binds calls act according to
  // the system it names.
  void use(const LauncherSystemProfile* profile) {
    m()->profile = profile;
    m()->max_players = profile == &kSystemProfilePsx ? 8 : 2;
    launcher_binds_load(m(), "config.ini", "keybinds.ini");
  }
  // The index counts from 0, while the launcher_binds calls count players from 1. Source 2 is a
  // gamepad and 1 the keyboard.
  void on_pad(int index, const char* guid, const char* name = "Gamepad") {
    launcher_model_set_source(m(), index, 2, 0, name, guid);
  }
  std::string config() { return slurp(cwd() / "config.ini"); }
};

TEST_F(PadProfiles, SnesDefaultRowsAndAShortControlsP2) {
  // A short list replaces just the first rows; spaces around the commas and the note after # are
  // ignored.
  write("config.ini", "[GamepadMap]\nControlsP2 = A, B , X # rest default\n");
  use(&kSystemProfileSnes);
  // Row order differs from the order in the file: here Start and Back come last, there they follow
  // the D-pad.
  const char* defaults[12] = {"D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right", "B",     "A",
                              "Y",        "X",          "L1",         "R1",          "Start", "Back"};
  for (int b = 0; b < 12; ++b) EXPECT_STREQ(m()->pad_rows[0][b], defaults[b]) << b;
  EXPECT_STREQ(m()->pad_rows[1][0], "A");
  EXPECT_STREQ(m()->pad_rows[1][1], "B");
  EXPECT_STREQ(m()->pad_rows[1][2], "X");
  for (int b = 3; b < 12; ++b) EXPECT_STREQ(m()->pad_rows[1][b], defaults[b]) << b;
}

TEST_F(PadProfiles, SnesBindingWritesItsPosition) {
  use(&kSystemProfileSnes);
  // Player 1, row 4, kind 1 for a button, SDL button 0, which is A. In the file this row is the
  // seventh entry, after Back and Start, so B turns into A there and the A behind it is row 5.
  launcher_binds_set_pad_button(m(), 1, 4, 1, 0, 1);
  EXPECT_NE(config().find("Controls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, A, A, Y, X, Lb, Rb\n"),
            std::string::npos);
  EXPECT_STREQ(m()->pad_rows[0][4], "A");
  const std::string before = config();
  // The trigger's negative direction and button 15 have no token in config.ini. Such a binding is
  // dropped before anything is written.
  launcher_binds_set_pad_button(m(), 1, 4, 2, 5, -1);  // right trigger, negative: nothing
  launcher_binds_set_pad_button(m(), 1, 4, 1, 15, 1);  // no token past button 14
  EXPECT_EQ(config(), before);
  // Kind 2 is an axis, and axis 4 in its positive direction is the left trigger, shown as L2.
  launcher_binds_set_pad_button(m(), 1, 8, 2, 4, 1);
  EXPECT_STREQ(m()->pad_rows[0][8], "L2");
  launcher_binds_reset_player(m(), 1);
  EXPECT_STREQ(m()->pad_rows[0][4], "B");
}

TEST_F(PadProfiles, SnesProfileSaveDeleteApply) {
  use(&kSystemProfileSnes);
  on_pad(0, kGuid, "Pad X");
  m()->settings.pad_deadzone[0] = 25;
  EXPECT_EQ(launcher_binds_snes_profile_exists(m(), 1), 0);
  launcher_binds_save_snes_gamepad(m(), 1);
  EXPECT_EQ(launcher_binds_snes_profile_exists(m(), 1), 1);
  launcher_binds_rename_snes_gamepad(m(), 1, "Mine");
  EXPECT_STREQ(m()->pad_name[0], "Mine");
  // Zeroing the setting first means that the 25 can only come from the saved profile.
  m()->settings.pad_deadzone[0] = 0;
  launcher_binds_apply_snes_pad_profile(m(), 1);
  EXPECT_EQ(m()->settings.pad_deadzone[0], 25);

  launcher_binds_delete_snes_gamepad(m(), 1);
  const std::string text = config();
  // The lines are searched for from this header on, because the [GamepadMap] section has a
  // Controls line too.
  const std::size_t at = text.find(std::string("[Controller.") + kGuid + "]");
  ASSERT_NE(at, std::string::npos);
  // Deleting blanks the values and keeps the section. A profile with empty values then counts as
  // absent.
  for (const char* line : {"Controls = \n", "Name = \n", "NameCustom = 0\n", "Deadzone = \n"}) {
    EXPECT_NE(text.find(line, at), std::string::npos) << line;
  }
  EXPECT_EQ(launcher_binds_snes_profile_exists(m(), 1), 0);
  launcher_binds_apply_snes_pad_profile(m(), 1);
  // With no profile left, apply sets the default of 10 and does not keep the 25 of the controller
  // before.
  EXPECT_EQ(m()->settings.pad_deadzone[0], 10);
}

TEST_F(PadProfiles, PsxFallbackNameAndDeleteMovesEveryUserToKeyboard) {
  use(&kSystemProfilePsx);
  on_pad(0, "0123456789ab");
  on_pad(2, "0123456789ab");
  on_pad(1, "short");
  launcher_binds_hydrate_psx_pad_names(m());
  // "Gamepad" is generic, so the name is built from the last eight characters of the GUID. The
  // short GUID below is shown whole, whereas the pad store's own list gives just "Controller".
  EXPECT_STREQ(m()->pad_name[0], "Controller \xE2\x80\xA6" "456789ab");
  EXPECT_STREQ(m()->pad_name[1], "Controller short");
  // Players 1 and 3 share this GUID, so both go to the keyboard; player 2 has another controller
  // and stays on it.
  launcher_binds_delete_psx_gamepad(m(), 1);
  EXPECT_EQ(m()->settings.pad_source[0], 1);
  EXPECT_EQ(m()->settings.pad_source[2], 1);
  EXPECT_EQ(m()->settings.pad_source[1], 2);
}

TEST_F(PadProfiles, PsxSyncGivesTwoPlayersTwoControllers) {
  use(&kSystemProfilePsx);
  // Both players want a gamepad, but the test names no controller for either, so the sync has to
  // hand them out.
  m()->settings.pad_source[0] = m()->settings.pad_source[1] = 2;
  LauncherPadInfo pads[2] = {};
  pads[0].instance_id = 4;
  std::strcpy(pads[0].name, "First");
  std::strcpy(pads[0].guid, "aaaa0000aaaa0000aaaa0000aaaa0000");
  pads[1].instance_id = 5;
  std::strcpy(pads[1].name, "Second");
  std::strcpy(pads[1].guid, "bbbb0000bbbb0000bbbb0000bbbb0000");
  launcher_binds_sync_psx_pad_sources(m(), pads, 2);
  EXPECT_STREQ(m()->settings.pad_guid[0], pads[0].guid);
  EXPECT_STREQ(m()->settings.pad_guid[1], pads[1].guid);
  // The instance number must belong to the same controller as the GUID, here 5 for the second one.
  EXPECT_EQ(m()->pad_instance[1], 5);
}

TEST_F(PadProfiles, GbaIgnoresEveryProfileOperation) {
  use(&kSystemProfileGba);
  on_pad(0, kGuid);
  // With the GBA profile active these calls must return without effect: the source stays a gamepad
  // and no config.ini appears, not even from the load in use().
  launcher_binds_save_snes_gamepad(m(), 1);
  launcher_binds_save_psx_gamepad(m(), 1);
  launcher_binds_delete_psx_gamepad(m(), 1);
  EXPECT_EQ(m()->settings.pad_source[0], 2);
  EXPECT_FALSE(std::filesystem::exists(cwd() / "config.ini"));
}

}  // namespace
