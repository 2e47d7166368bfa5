// Mod state slot files: keys, generations, the file format and the fallback to the previous
// generation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "debug/snapshot/mod_state_slot.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;
using debug::read_mod_state_slot;
using debug::write_mod_state_slot;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kIdentity = "velocaria-usa/ghosts";

// Returns the folded key or the reason behind an "error: " prefix. The two cannot be confused,
// since a valid key holds neither a colon nor a space.
std::string key_error(const std::string& key) {
  std::string canonical;
  std::string error;
  return debug::canonical_mod_slot_key(key, &canonical, &error) ? canonical : "error: " + error;
}

Bytes read_slot(const fs::path& dir, const std::string& key, std::string* error = nullptr,
                const std::string& identity = kIdentity) {
  // 0xEE marks the vector as untouched. After a failed read it is also what the caller gets back,
  // so tests of failures look at the error and drop the result.
  Bytes payload = {0xEE};
  if (!read_mod_state_slot(dir, key, identity, &payload, error)) {
    EXPECT_EQ(payload, Bytes{0xEE}) << "a failed read leaves the vector alone";
  }
  return payload;
}

TEST(ModSlotKey, FoldsCaseAndRefusesUnsafeKeys) {
  EXPECT_EQ(key_error("Lap_Times-2"), "lap_times-2");
  EXPECT_EQ(key_error(std::string(48, 'k')), std::string(48, 'k'));
  EXPECT_EQ(key_error(std::string(49, 'k')), "error: mod state: invalid slot key");
  EXPECT_EQ(key_error(""), "error: mod state: invalid slot key");
  // The last key ends in a two-byte UTF-8 letter: bytes outside ASCII are refused, not folded.
  for (const char* unsafe : {"a.b", "a b", "a/b", "..", "caf\xc3\xa9"}) {
    EXPECT_EQ(key_error(unsafe), "error: mod state: slot key contains unsafe characters") << unsafe;
  }
  // Both characters are allowed later in a key, as in the first case above, so a bad first
  // character has a message of its own.
  for (const char* leading : {"-a", "_a"}) {
    EXPECT_EQ(key_error(leading), "error: mod state: slot key must start alphanumeric") << leading;
  }
  std::string error;
  // The key is valid, so the refusal is for the null output pointer, under the same message as a
  // bad length.
  EXPECT_FALSE(debug::canonical_mod_slot_key("a", nullptr, &error));
  EXPECT_EQ(error, "mod state: invalid slot key");
}

TEST(ModSlotFile, DriveRelativePaths) {
  // A letter and a colon with no slash or backslash right after them name a path relative to that
  // drive's current folder on Windows. "1:x" is not one because a drive is a letter.
  for (const char* path : {"C:", "c:saves", "Z:a\\b"}) EXPECT_TRUE(debug::is_drive_relative_path(path)) << path;
  for (const char* path : {"C:/saves", "C:\\saves", "saves", "", "1:x", "/tmp"}) {
    EXPECT_FALSE(debug::is_drive_relative_path(path)) << path;
  }
  TempDir dir;
  std::string error;
  for (const char* folder : {"C:", "C:mods"}) {
    EXPECT_FALSE(write_mod_state_slot(folder, "a", kIdentity, Bytes{1}, &error));
    EXPECT_EQ(error, "mod state: drive-relative sidecar directory rejected");
    Bytes payload;
    EXPECT_FALSE(read_mod_state_slot(folder, "a", kIdentity, &payload, &error));
    EXPECT_EQ(error, "mod state: drive-relative sidecar directory rejected");
  }
  // Where drives do not exist, "C:" is an ordinary folder name, so a write that missed the check
  // would have created it in the current folder.
  EXPECT_FALSE(fs::exists("C:")) << "nothing was created";
}

TEST(ModSlotFile, ImageLayoutAndChecksumMatchZlib) {
  const Bytes image = debug::build_sidecar_image("id", Bytes{'p', 'a', 'y'});
  // Eight bytes of magic, then little-endian words for format 1, identity length 2 and payload
  // length 3. The CRC follows at offset 20, which makes a 24-byte head before the identity and the
  // payload.
  const Bytes expected_head = {'G', 'B', 'A', 'M', 'O', 'D', 'S', '1', 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
  ASSERT_EQ(image.size(), 24u + 2u + 3u);
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 20), expected_head);
  EXPECT_EQ(Bytes(image.begin() + 24, image.end()), (Bytes{'i', 'd', 'p', 'a', 'y'}));
  // zlib.crc32 of the 29 bytes with the CRC field zero.
  const std::uint32_t stored = static_cast<std::uint32_t>(image[20] | image[21] << 8 | image[22] << 16) |
                               static_cast<std::uint32_t>(image[23]) << 24;
  // The top byte is cast before its shift because 0xF4 moved up by 24 bits does not fit a signed
  // int.
  EXPECT_EQ(stored, 0xF4F7FE6Au);
}

TEST(ModSlotFile, GenerationsMoveToTheBackupOnEveryWrite) {
  TempDir dir;
  // Neither folder exists yet; the first write has to create both levels.
  const fs::path folder = dir.path() / "nested" / "slots";
  ASSERT_TRUE(write_mod_state_slot(folder, "Best", kIdentity, Bytes{1}, nullptr));
  EXPECT_TRUE(fs::exists(folder / "best.mods"));
  EXPECT_FALSE(fs::exists(folder / "best.bak"));
  EXPECT_FALSE(fs::exists(folder / "best.tmp"));
  EXPECT_EQ(read_slot(folder, "BEST"), Bytes{1});

  ASSERT_TRUE(write_mod_state_slot(folder, "best", kIdentity, Bytes{2, 2}, nullptr));
  // The backup equals the complete image of the first write, head and CRC included, not just its
  // payload.
  EXPECT_EQ(read_bytes(folder / "best.bak"), debug::build_sidecar_image(kIdentity, Bytes{1}));
  EXPECT_EQ(read_slot(folder, "best"), (Bytes{2, 2}));
  EXPECT_FALSE(fs::exists(folder / "best.tmp"));
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "best.mods" || name == "best.bak") << "left behind: " << name;
  }
}

TEST(ModSlotFile, DamagedCurrentGenerationFallsBackToTheBackup) {
  TempDir dir;
  ASSERT_TRUE(write_mod_state_slot(dir.path(), "s", kIdentity, Bytes{1, 1}, nullptr));
  ASSERT_TRUE(write_mod_state_slot(dir.path(), "s", kIdentity, Bytes{2, 2}, nullptr));
  // After two writes the backup holds 1 1 and the current file 2 2, so the payload returned tells
  // which generation was read.
  Bytes current = read_bytes(dir.path() / "s.mods");

  Bytes flipped = current;
  flipped.back() ^= 0x01;  // a payload byte: only the CRC notices
  dir.write("s.mods", flipped);
  EXPECT_EQ(read_slot(dir.path(), "s"), (Bytes{1, 1}));

  Bytes longer = current;
  longer.push_back(0);  // the length fields now disagree with the size by one byte
  dir.write("s.mods", longer);
  EXPECT_EQ(read_slot(dir.path(), "s"), (Bytes{1, 1}));

  fs::remove(dir.path() / "s.mods");  // as after a write interrupted between its two renames
  EXPECT_EQ(read_slot(dir.path(), "s"), (Bytes{1, 1}));

  // The current file is already gone, so damaging the backup leaves nothing valid. The write that
  // follows must work from that state.
  dir.write("s.bak", flipped);
  std::string error;
  read_slot(dir.path(), "s", &error);
  EXPECT_EQ(error, "mod state: no valid sidecar slot");
  ASSERT_TRUE(write_mod_state_slot(dir.path(), "s", kIdentity, Bytes{3}, nullptr));
  EXPECT_EQ(read_slot(dir.path(), "s"), Bytes{3}) << "a write with no current generation renames nothing";
}

TEST(ModSlotFile, IdentityMismatchIsReportedPerGeneration) {
  TempDir dir;
  ASSERT_TRUE(write_mod_state_slot(dir.path(), "s", kIdentity, Bytes{1}, nullptr));
  // Writing does not compare identities, so this replaces the slot and moves the matching
  // generation to the backup.
  ASSERT_TRUE(write_mod_state_slot(dir.path(), "s", "someone-else", Bytes{2}, nullptr));
  std::string error;
  read_slot(dir.path(), "s", &error);
  // Unlike damage, an intact file with another identity stops the read, although the backup would
  // match.
  EXPECT_EQ(error, "mod state: sidecar identity mismatch") << "the backup is not consulted";

  // The rename replaces the old backup. With no current file left the read reaches the backup,
  // whose mismatch has its own message.
  fs::rename(dir.path() / "s.mods", dir.path() / "s.bak");
  read_slot(dir.path(), "s", &error);
  EXPECT_EQ(error, "mod state: backup identity mismatch");
}

TEST(ModSlotFile, LimitsAreExactAndCheckedBeforeAnyFileIsTouched) {
  TempDir dir;
  const std::string identity(debug::kMaxModSlotIdentity, 'i');
  const Bytes payload(debug::kMaxModSlotPayload, 0x3C);
  ASSERT_TRUE(write_mod_state_slot(dir.path(), "max", identity, payload, nullptr));
  EXPECT_EQ(read_slot(dir.path(), "max", nullptr, identity), payload);

  const fs::path fresh = dir.path() / "fresh";
  std::string error;
  // One character over the limit with an empty payload; the next call uses an empty identity, so
  // each refusal has a single cause.
  EXPECT_FALSE(write_mod_state_slot(fresh, "k", identity + "i", Bytes{}, &error));
  EXPECT_EQ(error, "mod state: sidecar identity or payload too large");
  Bytes too_long = payload;
  too_long.push_back(0);
  EXPECT_FALSE(write_mod_state_slot(fresh, "k", "", too_long, &error));
  EXPECT_EQ(error, "mod state: sidecar identity or payload too large");
  // The folder would be made by a write, so its absence shows that the sizes are checked first.
  EXPECT_FALSE(fs::exists(fresh));
}

TEST(ModSlotFile, EmptySlotAndUnwritableFolder) {
  TempDir dir;
  std::string error;
  read_slot(dir.path(), "none", &error);
  EXPECT_EQ(error, "mod state: no valid sidecar slot");

  // A regular file stands where a parent folder is needed, so creating the directory must fail.
  dir.write("file", std::string("x"));
  EXPECT_FALSE(write_mod_state_slot(dir.path() / "file" / "sub", "k", kIdentity, Bytes{}, &error));
  EXPECT_EQ(error, "mod state: cannot create sidecar directory");

  // A link to a folder that does not exist: no temporary file can be made beside its target.
  fs::create_symlink(dir.path() / "gone" / "k.mods", dir.path() / "k.mods");
  EXPECT_FALSE(write_mod_state_slot(dir.path(), "k", kIdentity, Bytes{}, &error));
  EXPECT_EQ(error, "mod state: temporary sidecar write failed");

  fs::create_directory(dir.path() / "d.mods");  // never replaced, never moved to the backup
  EXPECT_FALSE(write_mod_state_slot(dir.path(), "d", kIdentity, Bytes{}, &error));
  EXPECT_EQ(error, "mod state: sidecar slot is not a regular file");
  EXPECT_TRUE(fs::is_directory(dir.path() / "d.mods"));
  // The refusal has to come before the step that moves the current generation to the backup, or
  // the folder would have been renamed.
  EXPECT_FALSE(fs::exists(dir.path() / "d.bak"));
}

}  // namespace
}  // namespace gbavantro::testing
