// The game end to end on the demo cartridge (SRAM): what must stop a run before it could write
// over a save (a state of another save chip, a save that cannot be checked, a device or FIFO
// named as the save, a second run on a save already held) and a save named through a link.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "runner/e2e/support/run_program.h"
#include "debug/snapshot/e2e/support/demo_session.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDemoSramBytes = 32768;
constexpr std::size_t kBootCountAt = 4;  // after the demo's "DMSV" magic
constexpr auto kPatience = std::chrono::seconds(30);

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A demo save after `boots` boots, as the demo itself writes it.
std::vector<std::uint8_t> demo_save(std::uint8_t boots) {
  std::vector<std::uint8_t> bytes(kDemoSramBytes, 0xFF);
  const char magic[] = "DMSV";
  std::copy(magic, magic + 4, bytes.begin());
  bytes[kBootCountAt] = boots;
  bytes[kBootCountAt + 1] = bytes[kBootCountAt + 2] = bytes[kBootCountAt + 3] = 0;
  return bytes;
}

class DemoSave : public ::testing::Test {
 protected:
  ProgramResult run(std::vector<std::string> args, const fs::path& folder = {},
                    std::function<void(pid_t, const fs::path&)> while_running = {}) {
    return run_program(ProgramRun{exe, std::move(args), folder.empty() ? dir.path() : folder, {}, std::move(while_running)});
  }
  static std::vector<std::string> demo(int frames, const std::string& save) {
    return {"--rom", kDemoRom, "--bios", kVantroBios, "--save", save, "--no-window", "--frames", std::to_string(frames)};
  }

  TempDir dir;
  fs::path exe = copy_game_executable(dir.path());
};

TEST_F(DemoSave, StateOfAnotherSaveChipIsRefusedAndTheSaveKept) {
  // The demo run under an EEPROM, in this process: its state carries an EEPROM save chip.
  const std::string state = dir.file("eeprom.state");
  on_guest_stack([&] {
    ASSERT_EQ(setenv("GBAVANTRO_SAVE_TYPE", "eeprom", 1), 0);
    GameRunInProcess writer;
    const bool started = writer.start(
        {"--rom", kDemoRom, "--bios", kVantroBios, "--save", dir.file("writer.sav"), "--no-window", "--quiet"});
    unsetenv("GBAVANTRO_SAVE_TYPE");  // the game runs below inherit this process's environment
    ASSERT_TRUE(started);
    ASSERT_TRUE(writer.run_frames(30));
    std::string error;
    ASSERT_TRUE(writer.save_state(state, &error)) << error;
  });
  ASSERT_FALSE(HasFatalFailure());

  const std::vector<std::uint8_t> player_save = demo_save(7);
  const std::string save = dir.write("demo.sav", player_save);
  std::vector<std::string> args = demo(30, save);
  args.insert(args.end(), {"--load-state", state});
  const ProgramResult r = run(args);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(has(r.err, "[gbavantro:runtime] --load-state \"" + state +
                             "\" failed: snapshot: save chip mismatch (state has EEPROM of 8192 bytes, this run has "
                             "SRAM of 32768 bytes)\n"))
      << r.err;
  EXPECT_FALSE(has(r.out, "save_flushed")) << r.out;
  EXPECT_EQ(read_bytes(save), player_save);
}

TEST_F(DemoSave, SaveThatCannotBeCheckedEndsStartUp) {
  const std::vector<std::uint8_t> player_save = demo_save(3);
  fs::create_directory(dir.path() / "closed");
  const std::string save = dir.write("closed/game.sav", player_save);
  fs::permissions(dir.path() / "closed", fs::perms::owner_read | fs::perms::owner_write);  // no search
  ProgramRun run_spec{exe, demo(5, save), dir.path(), {}, {}};
  if (geteuid() == 0) {
    // The superuser searches any folder: the run goes without the two capabilities that allow it.
    if (std::system("setpriv --bounding-set=-dac_override,-dac_read_search -- true") != 0) {
      fs::permissions(dir.path() / "closed", fs::perms::owner_all);
      GTEST_SKIP() << "cannot drop the file-access capabilities here";
    }
    run_spec.args.insert(run_spec.args.begin(),
                         {"--bounding-set=-dac_override,-dac_read_search", "--", exe.string()});
    run_spec.exe = "/usr/bin/setpriv";
  }
  const ProgramResult r = run_program(run_spec);
  fs::permissions(dir.path() / "closed", fs::perms::owner_all);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(has(r.err, "[gbavantro:runtime] cannot check save file " + save + ": Permission denied\n")) << r.err;
  EXPECT_FALSE(has(r.out, "bios_boot=")) << r.out;
  EXPECT_EQ(read_bytes(save), player_save);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "closed"), fs::directory_iterator()), 1);
}

TEST_F(DemoSave, DevicesFifosAndFoldersAreRefusedBeforeTheRun) {
  const std::string fifo = dir.file("fifo.sav");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder.sav");
  std::vector<std::string> saves{fifo, dir.file("folder.sav")};
  // Devices as the system provides them (a sandbox may have lost one to a careless writer).
  for (const char* device : {"/dev/null", "/dev/full"}) {
    if (fs::is_character_file(device)) saves.emplace_back(device);
  }
  for (const std::string& save : saves) {
    SCOPED_TRACE(save);
    const ProgramResult r = run(demo(5, save));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has(r.err, "[gbavantro:runtime] save path is not a regular file: " + save + "\n")) << r.err;
    EXPECT_FALSE(has(r.out, "bios_boot=")) << r.out;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_empty(dir.path() / "folder.sav"));
}

TEST_F(DemoSave, LinkedSaveStaysALinkAndItsTargetIsWritten) {
  fs::create_directory(dir.path() / "real");
  const std::string target = dir.write("real/target.sav", demo_save(5));
  const fs::path link = dir.path() / "link.sav";
  fs::create_symlink("real/target.sav", link);
  const ProgramResult r = run(demo(3, link.string()));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "real/target.sav");
  EXPECT_EQ(read_bytes(target), demo_save(6));  // the demo counted one more boot
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "real"), fs::directory_iterator()), 1);
}

TEST_F(DemoSave, SecondRunOnAHeldSaveIsRefused) {
  const std::string save = dir.file("shared.sav");
  fs::create_directory(dir.path() / "second");
  ProgramResult second;
  const ProgramResult first = run(demo(-1, save), {}, [&](pid_t pid, const fs::path& out) {
    // The first run holds the save once it has booted.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline && !has(slurp(out), "bios_boot=")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    second = run(demo(5, save), dir.path() / "second");
    kill(pid, SIGTERM);
  });
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_TRUE(has(second.err, "[gbavantro:runtime] save file " + save +
                                  " is in use by another run; refusing to start\n"))
      << second.err;
  EXPECT_FALSE(has(second.out, "bios_boot=")) << second.out;
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(read_bytes(save), demo_save(1));
  EXPECT_FALSE(fs::exists(save + ".lock"));  // released with the run
}

}  // namespace
}  // namespace gbavantro::testing
