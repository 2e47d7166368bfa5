/*
 * Checks small platform helpers against the real file system, environment and running executable:
 * atomic file writes, null-device names, the program's own location and switches read from
 * variables. File cases work in a TempDir and judge a failed write by the error text and by what
 * is left on disk. The working directory and the environment belong to the whole process, so the
 * cases that change them put the directory back or unset the variable at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/env_switch.h"
#include "platform/exe_path.h"
#include "platform/null_device.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using gbavantro::testing::read_bytes;
using gbavantro::testing::TempDir;

TEST(AtomicFile, WritesAndReplacesWithoutLeavingTemporaries) {
  TempDir dir;
  const std::string target = dir.file("game.sav");
  std::string error;
  // The second write meets an existing target, so reading back exactly "second" shows replacement,
  // not appending or a refusal to overwrite.
  ASSERT_TRUE(gbavantro::platform::write_file_atomic(target, std::string("first"), &error)) << error;
  ASSERT_TRUE(gbavantro::platform::write_file_atomic(target, std::string("second"), &error)) << error;
  auto bytes = read_bytes(target);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "second");
  EXPECT_FALSE(fs::exists(target + ".tmp"));
}

TEST(AtomicFile, FailedRenameKeepsTheOldTarget) {
  TempDir dir;
  // A non-empty folder at the target cannot be replaced by a file: the rename fails.
  const std::string target = dir.file("occupied");
  fs::create_directory(target);
  dir.write("occupied/inner", std::string("keep"));
  std::string error;
  EXPECT_FALSE(gbavantro::platform::write_file_atomic(target, std::string("new"), &error));
  EXPECT_NE(error.find(target), std::string::npos);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_TRUE(fs::exists(target + "/inner"));
  EXPECT_FALSE(fs::exists(target + ".tmp"));
}

TEST(AtomicFile, MissingFolderIsAnErrorAndCreatesNothing) {
  TempDir dir;
  const std::string target = dir.file("missing/game.sav");
  std::string error;
  EXPECT_FALSE(gbavantro::platform::write_file_atomic(target, std::string("x"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(dir.file("missing")));
}

TEST(NullDevice, NulMapsToDevNullAndIsNeverCreated) {
  using gbavantro::platform::host_path;
  EXPECT_EQ(host_path("NUL"), "/dev/null");
  EXPECT_EQ(host_path("nul"), "/dev/null");
  // Only the bare name maps. With an extension or a folder in front it stays an ordinary file
  // name.
  EXPECT_EQ(host_path("NUL.txt"), "NUL.txt");
  EXPECT_EQ(host_path("saves/NUL"), "saves/NUL");
  // The atomic writer neither makes a file of that name nor claims to have kept the bytes.
  const auto cwd = fs::current_path();
  TempDir dir;
  // The names below are relative, so a file made by mistake would land in the working directory;
  // an empty TempDir there makes it show.
  fs::current_path(dir.path());
  for (const char* name : {"NUL", "nul"}) {
    std::string error;
    EXPECT_FALSE(gbavantro::platform::write_file_atomic(name, std::string("kept nowhere"), &error)) << name;
    EXPECT_NE(error.find("null-device name"), std::string::npos) << error;
  }
  // Go back before dir is destroyed, or later tests would run in a deleted folder.
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ExePath, PointsAtThisTestExecutable) {
  auto path = gbavantro::platform::executable_path();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(path.is_absolute());
  EXPECT_EQ(path.filename(), "base_tests");
  EXPECT_EQ(gbavantro::platform::executable_dir(), path.parent_path());
}

// Each rule over unset, empty, "0", "00", "1", "yes", "0x".
TEST(EnvSwitch, RulesTable) {
  using gbavantro::env::Rule;
  struct Case {
    const char* value;  // nullptr: unset
    bool when_set, unless_zero, unless_leading_zero, presence;
  };
  // The rules part on odd values: "00" is not exactly "0", so kOnUnlessZero is on, but it starts
  // with 0, so kOnUnlessLeadingZero is off. Unset leaves both of these on.
  const Case cases[] = {
      {nullptr, false, true, true, false}, {"", false, true, true, true},   {"0", false, false, false, true},
      {"00", false, true, false, true},    {"1", true, true, true, true},   {"yes", true, true, true, true},
      {"0x", false, true, false, true},
  };
  const char* name = "GBAVANTRO_SWITCH_UNDER_TEST";
  for (const auto& c : cases) {
    if (c.value) ::setenv(name, c.value, 1);
    else ::unsetenv(name);
    const char* shown = c.value ? c.value : "(unset)";
    EXPECT_EQ(gbavantro::env::is_on(name, Rule::kOnWhenSet), c.when_set) << shown;
    EXPECT_EQ(gbavantro::env::is_on(name, Rule::kOnUnlessZero), c.unless_zero) << shown;
    EXPECT_EQ(gbavantro::env::is_on(name, Rule::kOnUnlessLeadingZero), c.unless_leading_zero) << shown;
    EXPECT_EQ(gbavantro::env::is_on(name, Rule::kPresence), c.presence) << shown;
    // An empty optional means unset, which lets a caller tell no override from an override to off;
    // "" and "0" give a flag that holds false.
    auto flag = gbavantro::env::override_flag(name);
    EXPECT_EQ(flag.has_value(), c.value != nullptr) << shown;
    if (flag) {
      EXPECT_EQ(*flag, c.when_set) << shown;
    }
  }
  ::unsetenv(name);
}

TEST(EnvSwitch, IntegerValues) {
  const char* name = "GBAVANTRO_INT_UNDER_TEST";
  // "010" is decimal 10, not octal 8, while "0x1F" is read as hex: 1 * 16 + 15 = 31. Trailing
  // letters reject the whole value instead of giving 12.
  const struct {
    const char* value;
    std::optional<std::int64_t> want;
  } cases[] = {{"42", 42}, {"-3", -3}, {"0x1F", 31}, {"010", 10}, {"12abc", std::nullopt}, {"", std::nullopt}};
  for (const auto& c : cases) {
    ::setenv(name, c.value, 1);
    EXPECT_EQ(gbavantro::env::integer(name), c.want) << c.value;
  }
  ::unsetenv(name);
  EXPECT_EQ(gbavantro::env::integer(name), std::nullopt);
  EXPECT_EQ(gbavantro::env::value(name), std::nullopt);
}

}  // namespace
