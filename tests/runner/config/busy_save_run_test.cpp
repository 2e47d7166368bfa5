// The busy-save game headless with present-in-place on (the default): the guest never halts, so
// the run loop never regains control, and the save must still reach the disk at most every 60
// frames, translated and interpreted. Then a kill loop: SIGKILLs at random moments of runs that
// keep writing the save must only ever leave the old or a new whole image, and nothing a later
// run mistakes for the save.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <thread>

#include "runner/e2e/support/run_program.h"
#include "runner/config/support/busy_game.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kStopFrame = 90;
constexpr std::uint32_t kFlushInterval = 60;
constexpr auto kPatience = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(2);
constexpr auto kLastLine = std::chrono::milliseconds(100);
constexpr int kKills = 50;
constexpr int kShortestRunMs = 0;
constexpr int kLongestRunMs = 50;

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Backend {
  const char* name;
  bool interpreted;
};

class PeriodicFlush : public ::testing::TestWithParam<Backend> {};

TEST_P(PeriodicFlush, ReachesTheDiskWhileTheLoopNeverRegainsControl) {
  TempDir dir;
  const fs::path save = dir.path() / "busy.sav";
  dir.write("busy.sav", busy_initial_save(kStopFrame));
  std::vector<std::pair<std::string, std::string>> env;
  if (GetParam().interpreted) env.emplace_back("GBAVANTRO_FORCE_INTERP", "1");

  std::set<std::uint32_t> frames_seen;
  bool reached_stop = false;
  const ProgramResult r = run_program(ProgramRun{
      busy_game_executable(), busy_game_args(save), dir.path(), env, [&](pid_t pid, const fs::path&) {
        // The game stops writing at kStopFrame: its last image must land within 60 frames,
        // while the run goes on and the shutdown flush never comes.
        const auto deadline = Clock::now() + kPatience;
        while (Clock::now() < deadline && !reached_stop) {
          if (const auto image = read_busy_image(read_bytes(save)); image && image->boots == 1) {
            frames_seen.insert(image->frame);
            reached_stop = image->frame == kStopFrame;
          }
          std::this_thread::sleep_for(kPoll);
        }
        // The game writes nothing more: a moment for the last flush's status line, then the kill.
        std::this_thread::sleep_for(kLastLine);
        kill(pid, SIGKILL);
      }});
  ASSERT_TRUE(reached_stop) << r.err;
  EXPECT_EQ(r.exit_code, -1);  // killed: no shutdown flush wrote it
  EXPECT_NE(r.err.find("headless present-in-place ON"), std::string::npos) << r.err;
  // Dirty every frame, flushed every 60: once per whole interval, then once with the last image.
  EXPECT_GE(count_of(r.out, "save_flushed path="), kStopFrame / kFlushInterval + 1) << r.out;
  const auto image = read_busy_image(read_bytes(save));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->frame, kStopFrame);
  EXPECT_TRUE(files_starting_with(dir.path(), "busy.sav.tmp").empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, PeriodicFlush,
                         ::testing::Values(Backend{"translated", false}, Backend{"interpreted", true}),
                         [](const ::testing::TestParamInfo<Backend>& param_info) { return std::string(param_info.param.name); });

TEST(KillLoop, LeavesTheOldOrANewWholeImageAndNoStrayTemporary) {
  TempDir dir;
  const fs::path save = dir.path() / "busy.sav";
  dir.write("busy.sav", busy_initial_save(0));
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> run_ms(kShortestRunMs, kLongestRunMs);

  std::uint32_t boots_on_disk = 0;
  int changed = 0;
  for (int kill_no = 0; kill_no < kKills; ++kill_no) {
    const std::vector<std::uint8_t> before = read_bytes(save);
    const auto kill_at_random = [&](pid_t pid, const fs::path& out) {
      // From the boot on (a loaded machine may take a while to get there), so that the kills
      // land while the game writes and the runner flushes; every other run from its first flush
      // on, so that runs reach the disk however slow the machine is today.
      const char* from = kill_no % 2 == 0 ? "bios_boot=" : "save_flushed";
      const auto deadline = Clock::now() + kPatience;
      while (Clock::now() < deadline && slurp(out).find(from) == std::string::npos) {
        std::this_thread::sleep_for(kPoll);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(run_ms(rng)));
      kill(pid, SIGKILL);
    };
    const ProgramResult r =
        run_program(ProgramRun{busy_game_executable(), busy_game_args(save), dir.path(), {}, kill_at_random});
    ASSERT_EQ(r.exit_code, -1) << "run " << kill_no << " ended by itself: " << r.err << r.out;
    const std::vector<std::uint8_t> after = read_bytes(save);
    if (after == before) continue;
    // A new image is whole and written by this very run: the boot it counted is one past the
    // save it started from.
    const auto image = read_busy_image(after);
    ASSERT_TRUE(image.has_value()) << "kill " << kill_no << " left a save that is no whole image";
    EXPECT_EQ(image->boots, boots_on_disk + 1) << "kill " << kill_no;
    boots_on_disk = image->boots;
    ++changed;
  }
  EXPECT_GT(changed, 0) << "no run lived long enough to flush: the kills tested nothing";

  // A run that ends normally starts from the last whole image, clears what killed runs left, and
  // leaves only the save behind.
  std::vector<std::string> args = busy_game_args(save);
  args.back() = "3";
  const ProgramResult last = run_program(ProgramRun{busy_game_executable(), args, dir.path(), {}, {}});
  ASSERT_EQ(last.exit_code, 0) << last.err;
  const auto image = read_busy_image(read_bytes(save));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->boots, boots_on_disk + 1);
  EXPECT_TRUE(files_starting_with(dir.path(), "busy.sav.").empty());  // no temporary, no lock file
}

}  // namespace
}  // namespace gbavantro::testing
