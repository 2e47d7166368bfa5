// The game executable, headless, on the spinning cartridge with the watchdog switch on: the run
// writes the three hang files into its working folder. The cartridge and our BIOS are accepted
// by their digests and run interpreted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gba/digest/sha1.h"
#include "runtime/diagnostics/hang_watchdog.h"
#include "support/temp_dir.h"

extern char** environ;

namespace gbavantro::testing {
namespace {

constexpr auto kDumpWait = std::chrono::seconds(90);
constexpr auto kPoll = std::chrono::milliseconds(50);

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string column(const std::string& row, int n) {
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) at = row.find(',', at) + 1;
  return row.substr(at, row.find(',', at) - at);
}

std::string sha1_of(const std::string& path) {
  const std::string bytes = read_text(path);
  return gba::sha1(bytes.data(), bytes.size()).hex();
}

// Starts the game in `dir` with stdout and stderr in files there; returns its pid.
pid_t spawn_game(const TempDir& dir, const std::vector<std::string>& args, const std::vector<std::string>& switches) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_text(switches);
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, dir.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, dir.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

TEST(WatchdogGame, ASpinningCartridgeLeavesTheThreeHangFiles) {
  TempDir dir;
  const std::string rom = std::string(GBAVANTRO_CART_DIR) + "/hang_spin.gba";
  const std::string bios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";
  const pid_t pid = spawn_game(dir,
                               {GBAVANTRO_GAME_EXE, "--dev", "--rom", rom, "--bios", bios, "--rom-sha1", sha1_of(rom),
                                "--bios-sha1", sha1_of(bios), "--no-window", "--frames", "1000000"},
                               {"GBAVANTRO_HANG_WATCHDOG=1", "GBAVANTRO_HANG_SECONDS=1", "GBAVANTRO_INSN_TRACE=1"});
  ASSERT_GT(pid, 0);
  // The trace file's stderr line comes last, after all three files are closed.
  const auto give_up = std::chrono::steady_clock::now() + kDumpWait;
  while (read_text(dir.path() / "stderr.txt").find("[hang-watchdog] wrote hang_trace.csv") == std::string::npos &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(kPoll);
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);

  const std::string err = read_text(dir.path() / "stderr.txt");
  ASSERT_NE(err.find("[hang-watchdog] wrote hang_trace.csv"), std::string::npos) << err;
  EXPECT_EQ(err.find("[hang-watchdog] guest has not HALTed"), err.rfind("[hang-watchdog] guest has not HALTed"));

  const auto log = lines_of(dir.path() / "hang_dump.log");
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[0], std::string("reason=") + kHangReason);
  const std::string pc = log[1].substr(3);

  const auto tail = lines_of(dir.path() / "hang_fp_tail.csv");
  ASSERT_EQ(tail.size(), 16385u);
  EXPECT_EQ(tail[0], "idx,cycles,pc,cpsr,r0,r1,r2,r3,r4,r5,r6,r7,r8,r9,r10,r11,r12,sp,lr,r15");
  // The last pcs before the dump are the spin loop: a few addresses in the cartridge, the
  // dump's pc among them.
  std::set<std::string> tail_pcs;
  for (std::size_t i = 1; i < tail.size(); ++i) tail_pcs.insert(column(tail[i], 2));
  EXPECT_LE(tail_pcs.size(), 8u);
  EXPECT_EQ(tail_pcs.count(pc), 1u) << pc;
  for (const std::string& p : tail_pcs) EXPECT_EQ(p.substr(0, 5), "0x080") << p;

  const auto trace = lines_of(dir.path() / "hang_trace.csv");
  ASSERT_GE(trace.size(), 1u);
  EXPECT_EQ(trace[0], "seq,cycles,kind,pc,addr,value,aux,r0,r1,r2,r3,r4,r5,r12,sp,lr");
}

}  // namespace
}  // namespace gbavantro::testing
