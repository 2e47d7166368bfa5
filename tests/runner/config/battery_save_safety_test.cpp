// The battery save's guards: an image of another chip is never written, a save that cannot be
// trusted stops the start-up, one run holds a save at a time, and the periodic schedule survives
// a state load that went back in time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runner/config/battery_save.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

constexpr std::uint64_t kSram = 32768;
constexpr std::uint64_t kSramLarge = 65536;

SaveConfiguration sram_config() {
  SaveConfiguration c;
  c.type = gba::SaveType::sram;
  c.size = kSram;
  return c;
}

TEST(BatterySaveGuard, ImageOfAnotherSizeIsNeverWritten) {
  struct Case {
    const char* name;
    void (*swap)(gba::GbaSave&);  // what a state of another chip leaves behind
    std::size_t image_bytes;
  };
  const Case cases[] = {
      {"chip gone", [](gba::GbaSave& chip) { chip.sram_enabled = false; }, 0},
      {"larger SRAM", [](gba::GbaSave& chip) { chip.configure_sram(kSramLarge); }, kSramLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::vector<std::uint8_t> player_save(kSram, 0x42);
    const std::string path = dir.write("game.sav", player_save);
    gba::GbaSave chip;
    BatterySave save(chip, true);
    std::string error;
    ASSERT_TRUE(save.load(sram_config(), path, "", &error)) << error;
    c.swap(chip);
    chip.dirty = true;
    CaptureStderr();
    EXPECT_FALSE(save.flush());
    const std::string err = GetCapturedStderr();
    const std::string line = "save image of " + std::to_string(c.image_bytes) +
                             " bytes does not match the configured SRAM of 32768 bytes; " + path + " kept";
    EXPECT_EQ(save.error(), line);
    EXPECT_EQ(err, "[gbavantro:runtime] " + line + "\n");
    EXPECT_TRUE(chip.dirty);
    EXPECT_EQ(testing::read_bytes(path), player_save);
  }
}

TEST(BatterySaveGuard, StartUpRefusesASaveItCannotTrust) {
  testing::TempDir dir;
  fs::create_directory(dir.path() / "folder.sav");
  ASSERT_EQ(mkfifo(dir.file("fifo.sav").c_str(), 0600), 0);
  fs::create_symlink("fifo.sav", dir.path() / "to_fifo.sav");
  fs::create_symlink("loop_b.sav", dir.path() / "loop_a.sav");
  fs::create_symlink("loop_a.sav", dir.path() / "loop_b.sav");
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {dir.file("folder.sav"), "save path is not a regular file: " + dir.file("folder.sav")},
      {dir.file("fifo.sav"), "save path is not a regular file: " + dir.file("fifo.sav")},
      {dir.file("to_fifo.sav"), "save path is not a regular file: " + dir.file("to_fifo.sav")},
      {dir.file("loop_a.sav"), "cannot check save file " + dir.file("loop_a.sav") + ": Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    gba::GbaSave chip;
    BatterySave save(chip, true);
    std::string error;
    EXPECT_FALSE(save.load(sram_config(), c.path, "", &error));
    EXPECT_EQ(error, c.error);
  }
  // Below a plain file no save can exist: a fresh start, as for a missing file.
  dir.write("plain", std::string("x"));
  gba::GbaSave chip;
  BatterySave save(chip, true);
  std::string error;
  EXPECT_TRUE(save.load(sram_config(), dir.file("plain/game.sav"), "", &error)) << error;
}

TEST(BatterySaveGuard, OneRunHoldsASaveAtATime) {
  testing::TempDir dir;
  const std::string path = dir.file("saves/deep/game.sav");
  fs::create_directory(dir.path() / "elsewhere");
  const fs::path link = dir.path() / "elsewhere/link.sav";
  std::string error;
  gba::GbaSave chip1;
  auto first = std::make_unique<BatterySave>(chip1, true);
  ASSERT_TRUE(first->load(sram_config(), path, "", &error)) << error;
  ASSERT_TRUE(first->claim(&error)) << error;  // makes the folders for its lock file
  fs::create_symlink(path, link);

  for (const std::string& other : {path, link.string()}) {
    SCOPED_TRACE(other);
    gba::GbaSave chip;
    BatterySave second(chip, true);
    ASSERT_TRUE(second.load(sram_config(), other, "", &error)) << error;
    EXPECT_FALSE(second.claim(&error));
    EXPECT_EQ(error, "save file " + other + " is in use by another run; refusing to start");
  }

  first.reset();  // the run ends: lock file and the folders made only for it are gone
  EXPECT_FALSE(fs::exists(dir.path() / "saves"));
  gba::GbaSave chip3;
  BatterySave third(chip3, true);
  ASSERT_TRUE(third.load(sram_config(), path, "", &error)) << error;
  EXPECT_TRUE(third.claim(&error)) << error;
}

TEST(BatterySaveGuard, ClaimClearsWhatKilledRunsLeftBehind) {
  testing::TempDir dir;
  const std::string path = dir.write("game.sav", std::vector<std::uint8_t>(kSram, 1));
  dir.write("game.sav.tmp.Ab12Cd", std::vector<std::uint8_t>(100, 2));  // a write cut short
  gba::GbaSave chip;
  BatterySave save(chip, true);
  std::string error;
  ASSERT_TRUE(save.load(sram_config(), path, "", &error)) << error;
  ASSERT_TRUE(save.claim(&error)) << error;
  EXPECT_FALSE(fs::exists(dir.path() / "game.sav.tmp.Ab12Cd"));
  EXPECT_EQ(testing::read_bytes(path), std::vector<std::uint8_t>(kSram, 1));
}

TEST(BatterySaveGuard, ScheduleStartsAgainAfterAStateLoadWentBack) {
  testing::TempDir dir;
  const std::string path = dir.file("p.sav");
  gba::GbaSave chip;
  BatterySave save(chip, true);
  std::string error;
  ASSERT_TRUE(save.load(sram_config(), path, "", &error)) << error;
  save.start(1000);
  chip.sram_write(0, 1);
  save.flush_if_due(100);  // a state of frame 100 was loaded
  save.flush_if_due(159);
  EXPECT_FALSE(fs::exists(path));
  save.flush_if_due(160);  // 60 frames on from where the counter now stands
  EXPECT_TRUE(fs::exists(path));
  EXPECT_FALSE(chip.dirty);
}

}  // namespace
}  // namespace gbavantro
