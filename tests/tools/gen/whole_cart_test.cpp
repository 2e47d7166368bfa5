// The demo cartridge run three ways by the game itself: with its translated family, fully
// interpreted, and with a family that leaves its start-up code and interrupt handler out (so
// the dispatch-miss path runs them). Guest code must not be able to tell: the same frame, the
// same battery save and the same final state line, cycle count included.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace {

using gbavantro::testing::read_bytes;
using gbavantro::testing::TempDir;

constexpr const char* kFrames = "300";
// Exit codes lie in 0..255, so -1 cannot be mistaken for one.
constexpr int kSpawnFailed = -1;

struct RunResult {
  int status = kSpawnFailed;
  std::vector<std::uint8_t> frame;
  std::vector<std::uint8_t> save;
  std::string final_line;
  std::string output;
};

RunResult run_demo(const std::string& exe, const std::vector<std::string>& extra_env) {
  // The relative names demo.sav, frame.png and out.txt resolve inside this directory, so it has to
  // outlive the reads at the end.
  TempDir dir;
  std::vector<std::string> args = {exe,         "--rom",       GBAVANTRO_CART_DIR "/demo.gba",
                                   "--bios",    GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin",
                                   "--save",    "demo.sav",    "--frames",
                                   kFrames,     "--dump-png",  "frame.png",
                                   "--no-window"};
  // argv holds bare pointers into args, so args must not change until the spawn; posix_spawn also
  // needs the closing null.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // extra_env goes first because getenv commonly returns the first match, so its setting wins over
  // an inherited one of the same name.
  std::vector<std::string> env_strings = extra_env;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  // Pointers are taken only once env_strings is complete; further growth could move the strings
  // and leave them dangling.
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child performs these actions in the order added: change directory first, so that out.txt
  // is created there, then open it as stdout, then copy that onto stderr. A relative exe would
  // also be looked up after the change, so the configured paths need to be absolute.
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  RunResult result;
  pid_t pid = 0;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit code and reports -1, like a failed spawn.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : kSpawnFailed;
  }
  posix_spawn_file_actions_destroy(&actions);
  result.frame = read_bytes(dir.path() / "frame.png");
  result.save = read_bytes(dir.path() / "demo.sav");
  std::ifstream out(dir.path() / "out.txt");
  std::stringstream text;
  text << out.rdbuf();
  result.output = text.str();
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    // The slice count ("steps=") depends on how the guest is run, not on what it did.
    if (line.rfind("final_pc=", 0) == 0) {
      // Cuts out one field: "final_pc=8 steps=12 cycles=34" becomes "final_pc=8 cycles=34".
      // Searching from steps + 1 skips the space before the field and finds the one after it.
      const std::size_t steps = line.find(" steps=");
      const std::size_t after = line.find(' ', steps + 1);
      result.final_line = line.substr(0, steps) + (after == std::string::npos ? "" : line.substr(after));
    }
  }
  return result;
}

TEST(WholeCartridge, DemoEndsTheSameTranslatedInterpretedAndWithMisses) {
  const RunResult translated = run_demo(GBAVANTRO_DEMO_GAME_DIR "/VelocariaVantro", {});
  const RunResult interpreted = run_demo(GBAVANTRO_DEMO_GAME_DIR "/VelocariaVantro", {"GBAVANTRO_FORCE_INTERP=1"});
  const RunResult partial = run_demo(GBAVANTRO_BUILD_DIR "/tests/gen_demo_partial_game", {});
  for (const RunResult* r : {&translated, &interpreted, &partial}) {
    // These fatal checks come first because two empty results would compare equal below.
    ASSERT_EQ(r->status, 0) << r->output;
    ASSERT_FALSE(r->frame.empty()) << r->output;
    ASSERT_FALSE(r->save.empty()) << r->output;
    ASSERT_FALSE(r->final_line.empty()) << r->output;
  }
  // Without the backend checks, a run that ignored the variable would compare one backend with
  // itself.
  EXPECT_NE(translated.output.find("cpu_backend=static-recompiled"), std::string::npos) << translated.output;
  EXPECT_NE(interpreted.output.find("cpu_backend=interpreter"), std::string::npos) << interpreted.output;

  EXPECT_EQ(translated.final_line, interpreted.final_line);
  EXPECT_EQ(translated.final_line, partial.final_line);
  EXPECT_TRUE(translated.frame == interpreted.frame) << "frame pictures differ";
  EXPECT_TRUE(translated.frame == partial.frame) << "frame pictures differ";
  EXPECT_TRUE(translated.save == interpreted.save) << "battery saves differ";
  EXPECT_TRUE(translated.save == partial.save) << "battery saves differ";
}

}  // namespace
