// A save the run could never write is found before the game starts: a folder that refuses the
// lock file or the writer's temporary file stops the claim with the system's reason, and a
// failed flush names its reason too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/support/read_only_folder.h"
#include "runner/config/battery_save.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// The one size SRAM may have, so load accepts the configuration.
constexpr std::uint64_t kSram = 32768;

// The record a run would get for an SRAM game, built directly so that these tests do not depend on
// how the type is resolved.
SaveConfiguration sram_config() {
  SaveConfiguration c;
  c.type = gba::SaveType::sram;
  c.size = kSram;
  return c;
}

// The length is compared first: with a tail longer than the text the subtraction would wrap, and
// compare would throw.
bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// What a folder that refuses new entries answers: permissions for a user, the immutable
// attribute for root.
std::string refusal_reason() { return ::geteuid() == 0 ? "Operation not permitted" : "Permission denied"; }

// Sorted because a directory iterator promises no order, and the lists taken before and after a
// claim are compared element by element.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SaveFolder, AFolderThatRefusesTheSaveStopsTheStartWithTheReason) {
  struct Case {
    const char* name;
    const char* save;                                  // inside the test's folder
    // Runs while the folder is still writable, so it can place files that could not be created
    // afterwards.
    std::function<void(const testing::TempDir&)> set_up;
    bool read_only;                                    // the save's folder "ro" takes no new entries
    // A function and not a plain string, because the message contains the path of a folder that
    // exists only once the round has begun.
    std::function<std::string(const testing::TempDir&)> reason;
  };
  // The rows stop at different steps of the claim: making the save's folder, opening the lock
  // file, and creating the temporary file. Each step reports its own wording with the system's
  // reason.
  const Case cases[] = {
      {"folder is a regular file", "file.txt/game.sav",
       [](const testing::TempDir& d) { d.write("file.txt", std::string("not a folder")); }, false,
       [](const testing::TempDir& d) { return "cannot open lock file " + d.file("file.txt/game.sav.lock") + ": Not a directory"; }},
      {"a folder to make under a regular file", "file.txt/sub/game.sav",
       [](const testing::TempDir& d) { d.write("file.txt", std::string("not a folder")); }, false,
       [](const testing::TempDir& d) { return "could not create save directory " + d.file("file.txt/sub") + ": Not a directory"; }},
      {"read-only folder", "ro/game.sav", [](const testing::TempDir& d) { fs::create_directory(d.path() / "ro"); }, true,
       [](const testing::TempDir& d) { return "cannot open lock file " + d.file("ro/game.sav.lock") + ": " + refusal_reason(); }},
      // A killed run's lock file still opens; only the writer's own temporary file shows the truth.
      {"read-only folder with a killed run's lock file", "ro/game.sav",
       [](const testing::TempDir& d) {
         fs::create_directory(d.path() / "ro");
         // A full 32768 byte image, so that load succeeds and the refusal can come only from the
         // claim.
         d.write("ro/game.sav", std::vector<std::uint8_t>(kSram, 7));
         d.write("ro/game.sav.lock", std::string());
       },
       true,
       [](const testing::TempDir& d) { return "cannot create " + d.file("ro/game.sav.tmp.XXXXXX") + ": " + refusal_reason(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    c.set_up(dir);
    // Declared after dir, so it is destroyed first at the end of each round. It is a pointer
    // because only some rows need it.
    std::unique_ptr<testing::ReadOnlyFolder> read_only;
    if (c.read_only) {
      read_only = std::make_unique<testing::ReadOnlyFolder>(dir.file("ro"));
      ASSERT_TRUE(read_only->ok()) << "the folder cannot be made read-only here";
    }
    const fs::path folder = fs::path(dir.file(c.save)).parent_path();
    // In the first two rows the save's parent is not a folder, and listing it would throw.
    const std::vector<std::string> before = fs::is_directory(folder) ? names_in(folder) : std::vector<std::string>{};
    gba::GbaSave chip;
    BatterySave save(chip, true);
    std::string error;
    // Loading succeeds even where nothing can be written, since a save that does not exist yet is
    // no error; finding the refusal is the claim's task.
    ASSERT_TRUE(save.load(sram_config(), dir.file(c.save), "", &error)) << error;
    EXPECT_FALSE(save.claim(&error));
    EXPECT_EQ(error, "save file " + dir.file(c.save) + " cannot be written (" + c.reason(dir) + "); refusing to start");
    if (fs::is_directory(folder)) {
      EXPECT_EQ(names_in(folder), before) << "the refused claim leaves nothing behind";
    }
  }
}

TEST(SaveFolder, AFailedFlushNamesTheReason) {
  testing::TempDir dir;
  fs::create_directory(dir.path() / "ro");
  gba::GbaSave chip;
  BatterySave save(chip, true);
  std::string error;
  // The load happens before the folder is closed, and claim is left out, so the flush is the first
  // to meet the refusal.
  ASSERT_TRUE(save.load(sram_config(), dir.file("ro/game.sav"), "", &error)) << error;
  testing::ReadOnlyFolder read_only(dir.file("ro"));
  ASSERT_TRUE(read_only.ok());
  // Gives the flush something to write.
  chip.sram_write(0, 1);
  CaptureStderr();
  EXPECT_FALSE(save.flush());
  const std::string err = GetCapturedStderr();
  // The name still ends in the unfilled XXXXXX pattern because no file was created to replace it.
  const std::string line = "could not open save file for write " + dir.file("ro/game.sav.tmp.XXXXXX") + ": " + refusal_reason();
  EXPECT_EQ(save.error(), line);
  // Only the end is compared, so other output may come before the line on stderr.
  EXPECT_TRUE(ends_with(err, line + "\n")) << err;
  // The chip must stay dirty: the write did not happen, and a cleared flag would make a later
  // flush skip the data.
  EXPECT_TRUE(chip.dirty);
}

}  // namespace
}  // namespace gbavantro
