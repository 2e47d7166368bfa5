// The soak: cartridges with a valid header and random code, and states of the demo with one bit
// flipped, each run through the game for 60 frames under a time limit. No run may die of a
// signal or hang; each ends with exit code 0 or 1, and a run that started prints its final
// status lines. GBAVANTRO_SOAK_CARTS and GBAVANTRO_SOAK_STATES set how many (a few by default);
// GBAVANTRO_SOAK_EXE runs another build of the game (the ASan one, say) instead of this one, and
// GBAVANTRO_SOAK_SECONDS gives each run more time there (interpreted runs under ASan are slow).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "runner/startup/fixtures.h"
#include "runner/e2e/support/run_program.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kShards = 4;
constexpr int kDefaultCarts = 8;
constexpr int kDefaultStates = 8;
constexpr std::size_t kRandomCodeWords = 4096;
constexpr int kRunTimeLimitSeconds = 30;
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr std::uint64_t kStateFrame = 30;

int setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

fs::path game_under_test(const fs::path& folder) {
  const char* other = std::getenv("GBAVANTRO_SOAK_EXE");
  if (other != nullptr && *other != '\0') return other;
  return copy_game_executable(folder);
}

// Waits for the child without reaping it (run_program does that); kills it at the time limit.
void limit_time(pid_t pid, bool* hung) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(setting("GBAVANTRO_SOAK_SECONDS", kRunTimeLimitSeconds));
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return;
    if (std::chrono::steady_clock::now() > deadline) {
      *hung = true;
      ::kill(pid, SIGKILL);
      return;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

void expect_clean_end(const ProgramResult& r, bool hung, const std::string& what) {
  EXPECT_FALSE(hung) << what << " hung";
  ASSERT_TRUE(r.exit_code == 0 || r.exit_code == 1) << what << " exit " << r.exit_code << "\n" << r.err;
  const bool ran = r.out.find("\nfinal_pc=0x") != std::string::npos;
  if (r.exit_code == 0) {
    EXPECT_TRUE(ran) << what << "\n" << r.out;
  } else if (!ran) {
    EXPECT_NE(r.err.find("[gbavantro:runtime] "), std::string::npos) << what << " refused without a line\n" << r.err;
  }
}

ProgramResult run_limited(const fs::path& exe, const std::vector<std::string>& args, const fs::path& folder,
                          bool* hung) {
  return run_program(ProgramRun{exe, args, folder, {}, [hung](pid_t pid, const fs::path&) { limit_time(pid, hung); }});
}

class Soak : public ::testing::TestWithParam<int> {};

TEST_P(Soak, RandomCartridgesEndCleanly) {
  const int total = setting("GBAVANTRO_SOAK_CARTS", kDefaultCarts);
  TempDir dir;
  const fs::path exe = game_under_test(dir.path());
  for (int i = GetParam(); i < total; i += kShards) {
    std::mt19937 rng(0x5EED0000u + static_cast<std::uint32_t>(i));
    std::vector<std::uint32_t> code(kRandomCodeWords);
    for (std::uint32_t& word : code) word = rng();
    const std::vector<std::uint8_t> rom = cart_with_code(code);
    const std::string rom_path = dir.file("random.gba");
    std::ofstream(rom_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
    fs::remove(dir.file("random.sav"));
    bool hung = false;
    const ProgramResult r =
        run_limited(exe, {"--rom", rom_path, "--rom-sha1", sha1_hex(rom), "--bios", kVantroBios, "--save",
                          dir.file("random.sav"), "--no-window", "--frames", "60"},
                    dir.path(), &hung);
    expect_clean_end(r, hung, "cartridge seed " + std::to_string(i));
  }
}

TEST_P(Soak, DemoStatesWithOneBitFlippedEndCleanly) {
  const int total = setting("GBAVANTRO_SOAK_STATES", kDefaultStates);
  TempDir dir;
  const fs::path exe = game_under_test(dir.path());
  const std::string original = dir.file("demo.state");
  write_demo_state(original, dir.file("source.sav"), kStateFrame);
  const std::vector<std::uint8_t> state = file_bytes(original);
  ASSERT_FALSE(state.empty());
  for (int i = GetParam(); i < total; i += kShards) {
    std::mt19937 rng(0xF1100000u + static_cast<std::uint32_t>(i));
    std::vector<std::uint8_t> damaged = state;
    const std::size_t bit = rng() % (damaged.size() * 8);
    damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    const std::string path = dir.file("damaged.state");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    bool hung = false;
    const ProgramResult r = run_limited(exe, {"--rom", kDemoRom, "--bios", kVantroBios, "--save", dir.file("demo.sav"),
                                              "--no-window", "--load-state", path, "--frames", "60"},
                                        dir.path(), &hung);
    expect_clean_end(r, hung, "state flip of bit " + std::to_string(bit));
  }
}

INSTANTIATE_TEST_SUITE_P(Shard, Soak, ::testing::Range(0, kShards));

}  // namespace
}  // namespace gbavantro::testing
