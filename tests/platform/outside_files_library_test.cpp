// Files from outside that are read later than start-up, through the library calls that read
// them: mod slot files, patch files, the shader preset folder and the touch configuration. Each
// is replaced by a FIFO, a link to /dev/zero, a folder, an unreadable file and an oversized file;
// the call returns at once with what it documents for a file it cannot use, and the file stays
// as it was. The unreadable file is read as the unprivileged user when the suite runs as root.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "debug/snapshot/mod_state_slot.h"
#include "host/touch/touch_config.h"
#include "launcher/core/launcher_files.h"
#include "launcher/media/launcher_rom_patch.h"
#include "launcher/ui/settings/shader_presets.h"
#include "platform/outside_files_support.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Planted;

// Every call here returns in microseconds; the limit only tells a blocked call from a slow one.
constexpr auto kReturns = 5s;
constexpr std::uint64_t kSlotLimit = std::uint64_t{debug::kModSlotHeaderSize} + debug::kMaxModSlotIdentity +
                                     debug::kMaxModSlotPayload;
constexpr std::uint64_t kTextLimit = std::uint64_t{1} << 20;
constexpr const char* kIdentity = "velocaria";

bool is_regular_kind(Planted kind) { return kind == Planted::unreadable || kind == Planted::oversized; }

// The current generation unusable: the read falls back to the previous one.
void mod_slot_current(const fs::path& dir, const fs::path&, Planted) {
  std::vector<std::uint8_t> payload;
  std::string error;
  bool read = false;
  testing::returns_within(kReturns, [&] { read = debug::read_mod_state_slot(dir / "slots", "k", kIdentity, &payload, &error); });
  EXPECT_TRUE(read) << error;
  EXPECT_EQ(payload, (std::vector<std::uint8_t>{'A'})) << "the backup's payload";
}

// No current generation and an unusable backup: no slot at all.
void mod_slot_backup(const fs::path& dir, const fs::path&, Planted) {
  std::vector<std::uint8_t> payload = {'x'};
  std::string error;
  bool read = true;
  testing::returns_within(kReturns, [&] { read = debug::read_mod_state_slot(dir / "slots", "k", kIdentity, &payload, &error); });
  EXPECT_FALSE(read);
  EXPECT_EQ(error, "mod state: no valid sidecar slot");
  EXPECT_EQ(payload, (std::vector<std::uint8_t>{'x'})) << "left unchanged";
}

void patch_file(const fs::path& dir, const fs::path& planted, Planted) {
  const std::string rom = (dir / "game.gba").string();
  const std::string cache = (dir / "cache").string();
  LauncherModel m{};
  m.rom_patch_offered = true;
  m.rom_chosen = true;
  std::snprintf(m.rom_path, sizeof m.rom_path, "%s", rom.c_str());
  std::snprintf(m.rom_sha1_hex, sizeof m.rom_sha1_hex, "%s", std::string(40, 'a').c_str());
  m.has_crc32 = 1;
  m.crc_ok = true;
  m.patch_cache_dir = cache.c_str();
  launcher_model_set_rom_patch(&m, planted.c_str());
  int prepared = 1;
  testing::returns_within(kReturns, [&] { prepared = launcher_model_prepare_rom_patch(&m); });
  EXPECT_EQ(prepared, 0);
  EXPECT_STREQ(m.patch_status, "Could not read the source ROM or patch file.");
  EXPECT_TRUE(fs::is_empty(cache)) << "no patched copy";
}

// Presets are listed, never read: only a regular file is an entry.
void shader_presets(const fs::path& dir, const fs::path&, Planted kind) {
  testing::returns_within(kReturns, [&] { refresh_shader_presets_in((dir / "shaders").string()); });
  std::vector<std::string> labels;
  for (const ShaderPresetEntry& e : g_shader_presets) labels.push_back(e.label);
  const std::vector<std::string> expected =
      is_regular_kind(kind) ? std::vector<std::string>{"Good", "Odd"} : std::vector<std::string>{"Good"};
  EXPECT_EQ(labels, expected);
}

void touch_config(const fs::path& dir, const fs::path& planted, Planted kind) {
  TouchPadState state;
  state.pad_enabled = true;
  state.config_dir = dir.string();
  ::testing::internal::CaptureStderr();
  bool saved = true;
  testing::returns_within(kReturns, [&] {
    read_touch_config(dir.string(), state);
    state.visibility_saved = true;
    saved = save_touch_config(state);
  });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(saved);
  EXPECT_FALSE(state.toggle_placed);
  // An unreadable file is skipped silently on reading, as a missing one is; only the save says why.
  const std::string reason = testing::refusal_reason(kind, kTextLimit);
  const std::string not_read = "host_window: " + planted.string() + " not read: ";
  EXPECT_EQ(testing::count_lines_with(err, {not_read + reason}), reason.empty() ? 0 : 1) << err;
  const std::string save_reason = reason.empty() ? "Permission denied" : reason;
  EXPECT_EQ(testing::count_lines_with(err, {"host_window: touch config not saved: " + planted.string() +
                                            " could not be read: " + save_reason}),
            1)
      << err;
}

struct LibraryRow {
  const char* name;
  const char* file;      // relative to the test's folder
  std::uint64_t limit;   // the reader's limit; the oversized file is one byte more
  void (*check)(const fs::path& dir, const fs::path& planted, Planted kind);
};

void PrintTo(const LibraryRow& row, std::ostream* out) { *out << row.name; }

const LibraryRow kRows[] = {
    {"mod_slot_current", "slots/k.mods", kSlotLimit, mod_slot_current},
    {"mod_slot_backup", "slots/k.bak", kSlotLimit, mod_slot_backup},
    {"patch_file", "fix.ips", kLauncherMaxWholeFile, patch_file},
    {"shader_preset", "shaders/odd.glslp", kTextLimit, shader_presets},
    {"touch_config", "config.ini", kTextLimit, touch_config},
};

// What each row finds beside the planted file.
void prepare(const LibraryRow& row, const fs::path& dir) {
  const std::string name = row.name;
  if (name == "mod_slot_current") {
    ASSERT_TRUE(debug::write_mod_state_slot(dir / "slots", "k", kIdentity, {'A'}, nullptr));
    ASSERT_TRUE(debug::write_mod_state_slot(dir / "slots", "k", kIdentity, {'B'}, nullptr));  // A moves to k.bak
    fs::remove(dir / "slots/k.mods");
  } else if (name == "patch_file") {
    std::FILE* f = std::fopen((dir / "game.gba").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("a cartridge image", f);
    std::fclose(f);
    fs::create_directories(dir / "cache");
  } else if (name == "shader_preset") {
    fs::create_directories(dir / "shaders");
    std::FILE* f = std::fopen((dir / "shaders/good.glsl").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
}

class OutsideFilesLater : public ::testing::TestWithParam<std::tuple<LibraryRow, Planted>> {};

TEST_P(OutsideFilesLater, ReturnsAtOnceAndChangesNothing) {
  const auto& [row, kind] = GetParam();
  testing::TempDir dir;
  prepare(row, dir.path());
  const fs::path planted = dir.path() / row.file;
  testing::plant(planted, kind, row.limit);
  if (kind == Planted::unreadable) GBAVANTRO_HAND_TO_UNPRIVILEGED_USER(dir.path());
  const std::string before = testing::file_identity(planted);
  if (kind == Planted::unreadable) {
    testing::run_without_root([&] { row.check(dir.path(), planted, kind); });
  } else {
    row.check(dir.path(), planted, kind);
  }
  EXPECT_EQ(testing::file_identity(planted), before);
}

INSTANTIATE_TEST_SUITE_P(Table, OutsideFilesLater,
                         ::testing::Combine(::testing::ValuesIn(kRows), ::testing::ValuesIn(testing::kPlantedKinds)),
                         testing::planted_case_name<LibraryRow>);

}  // namespace
}  // namespace gbavantro
