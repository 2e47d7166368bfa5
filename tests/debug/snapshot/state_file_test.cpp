// State files: written whole through a sibling temporary file, read back whole, and refused
// with the path in the message when they cannot be.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "debug/snapshot/mod_state.h"
#include "debug/snapshot/snapshot.h"
#include "support/temp_dir.h"
#include "debug/snapshot/support/test_machine.h"
#include "debug/snapshot/support/test_provider.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kLongestName = 255;  // NAME_MAX of the usual Linux file systems
constexpr std::string_view kStateSuffix = ".state";

class StateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scramble(source, 5);
    scramble(target, 6);
    scramble_cpu(5);
  }

  TempDir dir;
  TestMachine source;
  TestMachine target;
};

TEST_F(StateFileTest, FileHoldsTheContainerAndLoadsBack) {
  const std::string path = dir.file("slot1.state");
  ASSERT_TRUE(debug::save_state(path.c_str(), source.context(), nullptr));
  const Bytes in_memory = saved_state(source);
  EXPECT_EQ(read_bytes(path), in_memory);
  EXPECT_FALSE(fs::exists(path + ".tmp"));

  std::string error = "kept";
  ASSERT_TRUE(debug::load_state(path.c_str(), target.context(), &error));
  EXPECT_EQ(error, "kept");
  EXPECT_EQ(saved_state(target), in_memory);
}

TEST_F(StateFileTest, OpenAndReadFailuresNameThePath) {
  std::string error;
  const std::string missing_folder = dir.file("no/such/folder/slot.state");
  EXPECT_FALSE(debug::save_state(missing_folder.c_str(), source.context(), &error));
  EXPECT_EQ(error, "snapshot: cannot open for write: " + missing_folder + ": No such file or directory");

  const std::string missing = dir.file("missing.state");
  EXPECT_FALSE(debug::load_state(missing.c_str(), target.context(), &error));
  EXPECT_EQ(error, "snapshot: cannot open for read: " + missing + ": No such file or directory");

  EXPECT_FALSE(debug::load_state(dir.path().c_str(), target.context(), &error));
  EXPECT_EQ(error, "snapshot: cannot open for read: " + dir.path().string() + ": is a folder");

  const std::string empty = dir.write("empty.state", Bytes{});
  const Bytes before = fingerprint(target);
  EXPECT_FALSE(debug::load_state(empty.c_str(), target.context(), &error));
  EXPECT_EQ(error, "snapshot: empty/unreadable: " + empty);

  const std::string junk = dir.write("junk.state", std::string("not a state"));
  EXPECT_FALSE(debug::load_state(junk.c_str(), target.context(), &error));
  EXPECT_EQ(error, "snapshot: bad magic (not a GBAS file)");
  EXPECT_EQ(fingerprint(target), before);
}

// "NUL" is a settings word for "no file": a state saved under it is refused, never reported as
// saved while kept nowhere, and no file of that name appears.
TEST_F(StateFileTest, NullDeviceNameIsRefused) {
  const fs::path started_in = fs::current_path();
  fs::current_path(dir.path());
  for (const char* name : {"nul", "NUL"}) {
    std::string error;
    EXPECT_FALSE(debug::save_state(name, source.context(), &error)) << name;
    EXPECT_EQ(error, std::string("snapshot: write failed: ") + name + ": the null-device name is not a file");
  }
  fs::current_path(started_in);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(StateFileTest, OversizedFileIsRefusedBeforeItIsRead) {
  const std::string huge = dir.write("huge.state", std::string("GBAS"));
  fs::resize_file(huge, debug::kMaxStateFileBytes + 1);  // sparse: costs no disk
  std::string error;
  EXPECT_FALSE(debug::load_state(huge.c_str(), target.context(), &error));
  EXPECT_EQ(error, "snapshot: file too large: " + huge);
}

TEST_F(StateFileTest, FailedSaveKeepsThePreviousState) {
  // A name the file system takes, but with no room left for the temporary file's longer one.
  const Bytes previous = saved_state(source);
  const std::string path =
      dir.write(std::string(kLongestName - kStateSuffix.size(), 's') + std::string(kStateSuffix), previous);

  // The temporary sibling cannot be created: the write fails before the slot is touched.
  std::string error;
  EXPECT_FALSE(debug::save_state(path.c_str(), target.context(), &error));
  EXPECT_EQ(error, "snapshot: cannot open for write: " + path + ": File name too long");
  EXPECT_EQ(read_bytes(path), previous);

  // A mod that cannot save fails the state before any file is opened.
  debug::ModStateRegistry registry;
  TestProvider provider{"p"};
  provider.fail_save = true;
  provider.reason = "p: busy";
  ASSERT_TRUE(registry.register_provider(provider.record(), nullptr));
  EXPECT_FALSE(debug::save_state(path.c_str(), target.context(kTestRomSha1, &registry), &error));
  EXPECT_EQ(error, "p: busy");
  EXPECT_EQ(read_bytes(path), previous);
}

TEST_F(StateFileTest, StateOfAnotherRomIsRefused) {
  const std::string path = dir.file("other.state");
  ASSERT_TRUE(debug::save_state(path.c_str(), source.context("ffffffffffffffffffffffffffffffffffffffff"), nullptr));
  std::string error;
  EXPECT_FALSE(debug::load_state(path.c_str(), target.context(), &error));
  EXPECT_EQ(error, "snapshot: ROM SHA-1 mismatch (state was saved against a different ROM)");
}

}  // namespace
}  // namespace gbavantro::testing
