// Battery saves on disk: loading into the chip, size checks, and flushes that never lose the
// previous save.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner/config/battery_save.h"
#include "runner/support/failing_rename.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

// Drives BatterySave through load, flush and the frame schedule, with a chip object and real
// files. A load carries bytes from the file into the chip and a flush carries them back. Both
// sides share chip.dirty: a chip write sets it, a successful flush of a configured chip clears it,
// and a failed flush leaves it set so that a later one tries again. Load comes first in each of
// these tests, since it supplies the chip's type and size and the save path.
constexpr std::uint64_t kSram = 32768;

SaveConfiguration config(gba::SaveType type, std::uint64_t size) {
  SaveConfiguration c;
  c.type = type;
  c.size = size;
  return c;
}

std::vector<std::uint8_t> bytes(std::size_t size, std::uint8_t value) { return std::vector<std::uint8_t>(size, value); }

TEST(BatterySave, ForcedRenameFailureKeepsThePreviousSave) {
  testing::TempDir dir;
  const std::vector<std::uint8_t> old_image = bytes(kSram, 0x11);
  const std::string path = dir.write("game.sav", old_image);
  gba::GbaSave chip;
  BatterySave save(chip, true);
  std::string error;
  ASSERT_TRUE(save.load(config(gba::SaveType::sram, kSram), path, "", &error)) << error;
  // Makes the chip differ from the file by one byte, so a flush that got through despite the
  // failure would show in the comparison with old_image.
  chip.sram_write(5, 0x22);
  ASSERT_TRUE(chip.dirty);

  // The flag is global, so it has to be cleared again before the retry below and before other
  // tests rename anything.
  testing::g_fail_rename = true;
  CaptureStderr();
  EXPECT_FALSE(save.flush());
  const std::string err = GetCapturedStderr();
  testing::g_fail_rename = false;

  EXPECT_EQ(testing::read_bytes(path), old_image);
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  EXPECT_TRUE(chip.dirty);  // the next flush tries again
  EXPECT_EQ(save.error(), "save rename failed: Invalid cross-device link");
  EXPECT_EQ(err, "[gbavantro:runtime] save rename failed: Invalid cross-device link\n");

  // Nothing is written to the chip in between: the dirty flag left by the failure is what makes
  // this flush write.
  EXPECT_TRUE(save.flush());
  EXPECT_EQ(testing::read_bytes(path), chip.sram_bytes());
  EXPECT_FALSE(chip.dirty);
}

struct LoadCase {
  gba::SaveType type;
  std::uint64_t chip_size;
  // Holds noun and verb together, since the message reads "SRAM is 32768 bytes" for one chip but
  // "an EEPROM save is at most 8192 bytes" for another.
  const char* word;
};

// An EEPROM file may be longer than its chip, up to the largest chip's 8 KiB (the EEPROM tests).
TEST(BatterySave, FileOneByteLongerThanTheChipIsRefused) {
  const LoadCase cases[] = {{gba::SaveType::sram, kSram, "SRAM is"},
                            {gba::SaveType::eeprom, 8192, "an EEPROM save is at most"},
                            {gba::SaveType::flash512, 65536, "flash is"},
                            {gba::SaveType::flash1m, 131072, "flash is"}};
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.word);
    testing::TempDir dir;
    // One byte over is the smallest excess: for SRAM the file has 32769 bytes against 32768, and
    // the message must quote both numbers.
    const std::string path = dir.write("x.sav", bytes(c.chip_size + 1, 0));
    gba::GbaSave chip;
    BatterySave save(chip, false);
    std::string error;
    EXPECT_FALSE(save.load(config(c.type, c.chip_size), path, "", &error));
    EXPECT_EQ(error, "save file too large: " + path + " (" + std::to_string(c.chip_size + 1) + " bytes, " +
                         c.word + " " + std::to_string(c.chip_size) + " bytes)");
  }
}

TEST(BatterySave, ShorterFileLoadsAndTheRestStaysErased) {
  testing::TempDir dir;
  const std::string rom = dir.write("game.gba", std::string("rom"));
  dir.write("game.sav", bytes(100, 0x5A));
  gba::GbaSave chip;
  BatterySave save(chip, false);
  std::string error;
  CaptureStdout();
  // With an empty save path the name is derived from the ROM's, so game.gba leads to game.sav in
  // the same folder.
  ASSERT_TRUE(save.load(config(gba::SaveType::sram, kSram), "", rom, &error)) << error;
  EXPECT_EQ(GetCapturedStdout(), "save_loaded path=\"" + dir.file("game.sav") + "\" size=100/32768\n");
  EXPECT_EQ(save.path(), dir.file("game.sav"));
  EXPECT_EQ(chip.sram_read(99), 0x5A);
  // The file fills offsets 0 to 99, so 99 is the last loaded byte and 100 the first that keeps the
  // erased value 0xFF.
  EXPECT_EQ(chip.sram_read(100), 0xFF);
  EXPECT_FALSE(chip.dirty);
}

TEST(BatterySave, EmptyFileLoadsAsNothing) {
  testing::TempDir dir;
  const std::string path = dir.write("e.sav", std::string());
  gba::GbaSave chip;
  BatterySave save(chip, true);
  std::string error;
  ASSERT_TRUE(save.load(config(gba::SaveType::eeprom, 8192), path, "", &error)) << error;
  EXPECT_EQ(chip.eeprom_bytes(), bytes(8192, 0xFF));
}

TEST(BatterySave, MissingFileStartsCleanAndFirstFlushCreatesFolders) {
  testing::TempDir dir;
  const std::string path = dir.file("a/b/game.sav");
  gba::GbaSave chip;
  BatterySave save(chip, false);
  std::string error;
  CaptureStdout();
  ASSERT_TRUE(save.load(config(gba::SaveType::sram, kSram), path, "", &error)) << error;
  EXPECT_TRUE(save.flush());  // never written: nothing to do
  // Folders are made only when there is something to write, so a run that never saves leaves no
  // empty tree behind.
  EXPECT_FALSE(fs::exists(dir.path() / "a"));

  chip.sram_write(0, 1);
  EXPECT_TRUE(save.flush());
  // The capture began before the load, so this exact match also shows that neither the missing
  // file nor the clean flush printed a line.
  EXPECT_EQ(GetCapturedStdout(), "save_flushed path=\"" + path + "\" size=32768\n");
  EXPECT_EQ(testing::read_bytes(path), chip.sram_bytes());
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST(BatterySave, FlushFailuresKeepTheChipDirty) {
  testing::TempDir dir;
  dir.write("file.txt", std::string("not a folder"));
  gba::GbaSave chip;
  BatterySave blocked(chip, false);
  std::string error;
  // No folder can be made below a plain file. The load still succeeds, as for any missing save,
  // and the trouble first shows when a flush tries to create sub.
  const std::string under_file = dir.file("file.txt/sub/x.sav");
  ASSERT_TRUE(blocked.load(config(gba::SaveType::sram, kSram), under_file, "", &error));
  chip.sram_write(0, 1);
  CaptureStdout();
  CaptureStderr();
  EXPECT_FALSE(blocked.flush());
  EXPECT_FALSE(blocked.flush());  // every later flush fails the same way
  EXPECT_EQ(GetCapturedStdout(), "");
  const std::string err = GetCapturedStderr();
  EXPECT_EQ(blocked.error(), "could not create save directory " + dir.file("file.txt/sub") + ": Not a directory");
  EXPECT_NE(err.find("[gbavantro:runtime] could not create save directory"), std::string::npos);
  EXPECT_TRUE(chip.dirty);

  // A save name the file system takes, with no room left for the temporary file's longer one.
  constexpr std::size_t kLongestName = 255;  // NAME_MAX of the usual Linux file systems
  // 251 letters and ".sav" make exactly 255. The temporary's ".tmp." and six more characters add
  // 11, and 266 is over the limit.
  const std::string long_name = dir.file(std::string(kLongestName - 4, 'y') + ".sav");
  gba::GbaSave chip2;
  BatterySave occupied(chip2, true);
  ASSERT_TRUE(occupied.load(config(gba::SaveType::sram, kSram), long_name, "", &error));
  chip2.sram_write(0, 1);
  CaptureStderr();
  EXPECT_FALSE(occupied.flush());
  GetCapturedStderr();
  // The placeholder XXXXXX is still in the message because no temporary was created under a real
  // name.
  EXPECT_EQ(occupied.error(), "could not open save file for write " + long_name + ".tmp.XXXXXX: File name too long");
  EXPECT_FALSE(fs::exists(long_name));
  EXPECT_TRUE(chip2.dirty);
}

TEST(BatterySave, PeriodicFlushAtMostEverySixtyFrames) {
  testing::TempDir dir;
  const std::string path = dir.file("p.sav");
  gba::GbaSave chip;
  BatterySave save(chip, true);
  std::string error;
  ASSERT_TRUE(save.load(config(gba::SaveType::flash512, 65536), path, "", &error));
  save.start(100);
  save.flush_if_due(500);  // clean chip: nothing to write
  EXPECT_FALSE(fs::exists(path));

  chip.dirty = true;
  save.flush_if_due(159);
  EXPECT_FALSE(fs::exists(path));
  // Due at 100 + 60 = 160, while 159 is one frame short. The call at frame 500 found a clean chip
  // and did not move the schedule, or 160 would not be due now.
  save.flush_if_due(160);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_FALSE(chip.dirty);

  chip.dirty = true;
  // The interval now counts from the flush at 160, so 219 is 59 frames on and 220 is 60. The file
  // already exists, so the dirty flag is what tells whether a flush took place.
  save.flush_if_due(219);
  EXPECT_TRUE(chip.dirty);
  save.flush_if_due(220);
  EXPECT_FALSE(chip.dirty);
}

TEST(BatterySave, NoChipTouchesNoFile) {
  testing::TempDir dir;
  gba::GbaSave chip;
  BatterySave save(chip, false);
  std::string error;
  EXPECT_TRUE(save.load(config(gba::SaveType::none, 0), dir.file("n.sav"), "", &error));
  EXPECT_FALSE(save.has_chip());
  // A clean chip would make flush return true anyway. Setting the flag by hand shows that the
  // absent chip is what prevents the write, and that this counts as success.
  chip.dirty = true;
  EXPECT_TRUE(save.flush());
  EXPECT_FALSE(fs::exists(dir.file("n.sav")));
}

TEST(BatterySave, PathFromTheRom) {
  EXPECT_EQ(save_path_for_rom("roms/game.gba"), "roms/game.sav");
  EXPECT_EQ(save_path_for_rom("roms/game"), "roms/game.sav");
  // Only a dot in the last path component starts an extension: the one in v1.2 belongs to the
  // folder, so .sav is appended. In a.b.gba just the part from the last dot is replaced.
  EXPECT_EQ(save_path_for_rom("v1.2/game"), "v1.2/game.sav");
  EXPECT_EQ(save_path_for_rom("a.b.gba"), "a.b.sav");
}

}  // namespace
}  // namespace gbavantro
