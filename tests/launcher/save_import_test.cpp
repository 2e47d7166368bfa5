// Battery-save import and clear in a fresh folder, and the device options' guards and limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "launcher/core/launcher_device_options.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/media/memcard_format.h"
#include "launcher/core/launcher_text.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using gbavantro::testing::TempDir;

std::string text_of(const fs::path& p) {
  const auto bytes = gbavantro::testing::read_bytes(p);
  return std::string(bytes.begin(), bytes.end());
}

// The saves folder exists but holds no save; a test that needs one writes it. The model points
// into save_, so a test that wants another path redirects the model and leaves the string alone.
class SaveImport : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.path() / "saves");
    save_ = dir_.file("saves/velocaria_usa.sav");
    backup_ = save_ + ".bak";
    model_.save_path = save_.c_str();
  }
  TempDir dir_;
  std::string save_, backup_;
  LauncherModel model_{};
};

TEST_F(SaveImport, WithoutSaveNoBackupAndChosenBecomesSave) {
  const std::string chosen = dir_.write("chosen.sav", "NEW");
  EXPECT_EQ(launcher_model_import_sram(&model_, chosen.c_str()), 1);
  EXPECT_EQ(text_of(save_), "NEW");
  EXPECT_FALSE(fs::exists(backup_));
  EXPECT_STREQ(model_.save_error, "");
}

// A single earlier state is kept. The first import moves OLD to the backup, and the second
// replaces it with AAA, after which OLD is gone.
TEST_F(SaveImport, SecondImportReplacesBackup) {
  dir_.write("saves/velocaria_usa.sav", "OLD");
  const std::string a = dir_.write("a.sav", "AAA");
  const std::string b = dir_.write("b.sav", "BBB");
  ASSERT_EQ(launcher_model_import_sram(&model_, a.c_str()), 1);
  EXPECT_EQ(text_of(backup_), "OLD");
  ASSERT_EQ(launcher_model_import_sram(&model_, b.c_str()), 1);
  EXPECT_EQ(text_of(backup_), "AAA");
  EXPECT_EQ(text_of(save_), "BBB");
}

// The chosen file has to be read before the backup is written. Otherwise a failed import would
// already have replaced the player's earlier backup.
TEST_F(SaveImport, UnreadableChosenFileChangesNothing) {
  dir_.write("saves/velocaria_usa.sav", "OLD");
  EXPECT_EQ(launcher_model_import_sram(&model_, dir_.file("missing.sav").c_str()), 0);
  EXPECT_STREQ(model_.save_error, "Could not read the chosen file.");
  EXPECT_EQ(text_of(save_), "OLD");
  EXPECT_FALSE(fs::exists(backup_));
}

// The chosen file is also the one the backup step overwrites. Its contents must be held in memory
// by then, or CURRENT would be written over EARLIER and imported straight back.
TEST_F(SaveImport, ImportingTheBackupSwapsSaveAndBackup) {
  dir_.write("saves/velocaria_usa.sav", "CURRENT");
  dir_.write("saves/velocaria_usa.sav.bak", "EARLIER");
  ASSERT_EQ(launcher_model_import_sram(&model_, backup_.c_str()), 1);
  EXPECT_EQ(text_of(save_), "EARLIER");
  EXPECT_EQ(text_of(backup_), "CURRENT");
}

TEST_F(SaveImport, SelfImportIsRefusedAndLeavesTheSave) {
  dir_.write("saves/velocaria_usa.sav", "KEEP");
  fs::create_symlink(save_, dir_.file("link.sav"));
  // The same file is reached by its own path, by a detour through the parent folder and by a
  // symbolic link, so comparing path text would not be enough. The refusal must also come before
  // the backup step, since no backup may appear.
  for (const std::string& path : {save_, dir_.file("saves/../saves/velocaria_usa.sav"), dir_.file("link.sav")}) {
    EXPECT_EQ(launcher_model_import_sram(&model_, path.c_str()), 0) << path;
    EXPECT_STREQ(model_.save_error, "Cannot import the save file into itself.");
    EXPECT_EQ(text_of(save_), "KEEP");
  }
  EXPECT_FALSE(fs::exists(backup_));
}

// A directory in the backup's place cannot be replaced (modes are not used: root ignores them).
TEST_F(SaveImport, FailedBackupStopsBeforeTheSave) {
  dir_.write("saves/velocaria_usa.sav", "KEEP");
  // The folder inside keeps the directory from being empty, so it cannot be replaced by a rename
  // either. Both import and clear must then stop while the save is still untouched.
  fs::create_directories(backup_ + "/inside");
  const std::string chosen = dir_.write("chosen.sav", "NEW");
  EXPECT_EQ(launcher_model_import_sram(&model_, chosen.c_str()), 0);
  EXPECT_STREQ(model_.save_error, "Could not write the backup.");
  EXPECT_EQ(text_of(save_), "KEEP");
  EXPECT_EQ(launcher_model_clear_sram(&model_), 0);
  EXPECT_STREQ(model_.save_error, "Could not write the backup.");
  EXPECT_EQ(text_of(save_), "KEEP");
}

// No save exists at this path, so there is nothing to back up and the first step that can fail is
// writing the save itself.
TEST_F(SaveImport, SaveInAMissingFolderReportsTheSaveWrite) {
  const std::string save = dir_.file("nowhere/x.sav");
  model_.save_path = save.c_str();
  const std::string chosen = dir_.write("chosen.sav", "NEW");
  EXPECT_EQ(launcher_model_import_sram(&model_, chosen.c_str()), 0);
  EXPECT_STREQ(model_.save_error, "Could not write the save file.");
}

TEST_F(SaveImport, CutBackupNameFails) {
  // The length is worked out from the temporary folder's own, so the full path comes to 597
  // characters with the separator, and to 601 with .bak. The import must fail on the backup name
  // although no save was written at this path.
  const std::string long_save = dir_.file(std::string(596 - dir_.path().string().size(), 's'));
  model_.save_path = long_save.c_str();
  const std::string chosen = dir_.write("chosen.sav", "NEW");
  EXPECT_EQ(launcher_model_import_sram(&model_, chosen.c_str()), 0);
  EXPECT_STREQ(model_.save_error, "Could not write the backup.");
}

TEST_F(SaveImport, ClearKeepsBackupAndASecondClearChangesNothing) {
  dir_.write("saves/velocaria_usa.sav", "OLD");
  ASSERT_EQ(launcher_model_clear_sram(&model_), 1);
  EXPECT_FALSE(fs::exists(save_));
  EXPECT_EQ(text_of(backup_), "OLD");
  // With the save already gone, a second clear still succeeds. It must not touch the backup, which
  // now holds the last copy of the data.
  EXPECT_EQ(launcher_model_clear_sram(&model_), 1);
  EXPECT_EQ(text_of(backup_), "OLD");
}

TEST(AudioDevice, LabelFallsBackToSystemDefault) {
  LauncherModel m{};
  EXPECT_STREQ(launcher_model_audio_device_label(&m), "(system default)");
  launcher_model_set_audio_device(&m, std::string(200, 'x').c_str());
  // The name is cut to 127 characters, which with the terminator makes 128.
  EXPECT_EQ(std::string(launcher_model_audio_device_label(&m)), std::string(127, 'x'));
  EXPECT_STREQ(launcher_model_audio_device_label(nullptr), "");
}

TEST(DeviceOptions, SolarValuesAreTrimmedAndLimited) {
  LauncherModel m{};
  launcher_model_set_solar_zip(&m, "12345");
  EXPECT_STREQ(m.settings.solar_zip, "");  // not offered
  m.solar_offered = true;
  launcher_model_set_solar_zip(&m, "  12345\t ");
  EXPECT_STREQ(m.settings.solar_zip, "12345");
  // The space is trimmed before the text is cut to 15 characters. In the opposite order the space
  // would use up one place and the final O would be lost.
  launcher_model_set_solar_zip(&m, " ABCDEFGHIJKLMNOPQRST");
  EXPECT_STREQ(m.settings.solar_zip, "ABCDEFGHIJKLMNO");
  // Values outside the range are moved to the nearest limit instead of being refused: 100 becomes
  // 300, 5000 becomes 1200, and step 9 becomes 8.
  launcher_model_set_solar_full_sun(&m, 100);
  EXPECT_EQ(m.settings.solar_full_sun, 300);
  launcher_model_set_solar_full_sun(&m, 5000);
  EXPECT_EQ(m.settings.solar_full_sun, 1200);
  launcher_model_set_solar_manual_step(&m, 9);
  EXPECT_EQ(m.settings.solar_manual_step, 8);
}

TEST(DeviceOptions, MultitapOffMovesThePageAndStylusToggles) {
  LauncherModel m{};
  m.profile = &kSystemProfilePsx;
  m.max_players = 4;
  m.settings.multitap = 1;
  // Pages count from zero, so page 3 belongs to the fourth player. With multitap off two players
  // remain, and the page must move back to 1 or it would show a player who is no longer there.
  m.config_page = 3;
  EXPECT_EQ(launcher_model_visible_player_count(&m), 4);
  launcher_model_toggle_multitap(&m);
  EXPECT_EQ(m.config_page, 1);
  EXPECT_EQ(launcher_model_visible_player_count(&m), 2);
  EXPECT_EQ(launcher_model_pak_ports(&m), 0);
  m.stylus_offered = true;
  // A value other than 1 still counts as on when it is positive. The toggle stores -1 for off and
  // 1 for on.
  m.settings.virtual_stylus = 5;
  launcher_model_toggle_virtual_stylus(&m);
  EXPECT_EQ(m.settings.virtual_stylus, -1);
  launcher_model_toggle_virtual_stylus(&m);
  EXPECT_EQ(m.settings.virtual_stylus, 1);
}

TEST(DeviceOptions, TransferPakToggleKeepsAPakWithARomOff) {
  LauncherModel m{};
  m.max_players = 4;
  m.tpak_port_count = 3;
  EXPECT_EQ(launcher_model_pak_ports(&m), 3);
  // Three ports are numbered 0 to 2, so port 3 is out of range and its path stays empty.
  launcher_model_set_tpak_rom(&m, 3, "ignored.gb");
  EXPECT_STREQ(m.settings.tpak_rom_path[3], "");
  launcher_model_set_tpak_rom(&m, 1, "pak.gb");
  EXPECT_EQ(launcher_model_tpak_enabled(&m, 1), 1);
  launcher_model_toggle_tpak(&m, 1);
  // Switching off stores -1 and not 0, and choosing the ROM beforehand was enough to make the port
  // count as enabled.
  EXPECT_EQ(m.settings.tpak_enabled[1], -1);
  EXPECT_EQ(launcher_model_tpak_enabled(&m, 1), 0);
  launcher_model_toggle_tpak(&m, 1);
  EXPECT_EQ(m.settings.tpak_enabled[1], 1);
}

TEST(DeviceOptions, MemcardMaskUntilACardIsFormatted) {
  TempDir dir;
  LauncherModel m{};
  // Until a card is formatted, slot 0 reports 37 blocks and slot 1 reports 9; any use of these
  // figures must allow for that. Slot 2 gives 0.
  EXPECT_EQ(launcher_model_memcard_blocks_used(&m, 0), 37);
  EXPECT_EQ(launcher_model_memcard_blocks_used(&m, 1), 9);
  EXPECT_EQ(launcher_model_memcard_blocks_used(&m, 2), 0);
  launcher_model_new_memcard(&m, 1, dir.file("card1.mcd").c_str());
  EXPECT_EQ(launcher_model_memcard_blocks_used(&m, 1), 0);
  EXPECT_TRUE(m.memcard_fresh[1]);
  EXPECT_STREQ(m.settings.memcard_path[1], dir.file("card1.mcd").c_str());
  // The folder does not exist, so creating the card fails. The slot must keep its former block
  // count and an empty path, not point to a file that was never made.
  launcher_model_new_memcard(&m, 0, dir.file("no/such/folder.mcd").c_str());
  EXPECT_EQ(launcher_model_memcard_blocks_used(&m, 0), 37);
  EXPECT_STREQ(m.settings.memcard_path[0], "");
}

}  // namespace
