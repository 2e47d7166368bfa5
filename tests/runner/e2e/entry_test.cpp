/*
 * Checks the decisions taken before a game starts: which road the command line selects, which
 * environment defaults are filled in, and how the host process is prepared. The argument table
 * goes through plan(), which hands plan_entry a real argc and argv. The other tests change the
 * environment of the test process itself, and one moves its working folder, so each sets or clears
 * the variables it relies on first.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/exe_path.h"
#include "runner/startup/process_entry.h"

namespace gbavantro {
namespace {

// The program name goes in before the pointers are taken: argv points into the strings of args,
// and a later insert could invalidate them.
EntryPlan plan(std::vector<std::string> args) {
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return plan_entry(static_cast<int>(argv.size()), argv.data());
}

TEST(ProcessEntry, DecidesHelpDeveloperAndLauncherPath) {
  struct Case {
    std::vector<std::string> args;
    bool help, developer, launcher;
    std::vector<std::string> kept;
  };
  // "--dev" is taken out and does not count as a direct run's option, so alone it still leads to
  // the launcher. Switches match whole and by case: "-hx", "--hel" and "--No-launcher" stay in the
  // list and select a direct run.
  const Case cases[] = {
      {{}, false, false, true, {"prog"}},
      {{"--dev"}, false, true, true, {"prog"}},
      {{"--launcher", "--rom", "x.gba"}, false, false, true, {"prog", "--launcher", "--rom", "x.gba"}},
      {{"--rom", "x.gba", "--dev"}, false, true, false, {"prog", "--rom", "x.gba"}},
      // "--no-launcher" alone takes the launcher road (the glue skips the window); beside a
      // direct run's options it is dropped here, wherever it stands.
      {{"--no-launcher"}, false, false, true, {"prog", "--no-launcher"}},
      {{"--dev", "--no-launcher"}, false, true, true, {"prog", "--no-launcher"}},
      {{"--no-launcher", "--rom", "x.gba", "--frames", "5"}, false, false, false, {"prog", "--rom", "x.gba", "--frames", "5"}},
      {{"--rom", "x.gba", "--no-launcher", "--no-launcher"}, false, false, false, {"prog", "--rom", "x.gba"}},
      {{"--no-launcher", "--launcher", "--rom", "x.gba"}, false, false, true, {"prog", "--no-launcher", "--launcher", "--rom", "x.gba"}},
      {{"--No-launcher"}, false, false, false, {"prog", "--No-launcher"}},
      {{"--rom", "x.gba", "--help"}, true, false, false, {}},
      {{"x", "-h"}, true, false, false, {}},
      {{"-hx"}, false, false, false, {"prog", "-hx"}},
      {{"--hel"}, false, false, false, {"prog", "--hel"}},
  };
  for (const Case& c : cases) {
    const EntryPlan p = plan(c.args);
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
    EXPECT_EQ(p.help, c.help);
    // A help plan is checked for nothing else, so its other expected fields are only fillers.
    if (c.help) continue;
    EXPECT_EQ(p.developer, c.developer);
    EXPECT_EQ(p.launcher, c.launcher);
    EXPECT_EQ(p.args, c.kept);
  }
}

TEST(ProcessEntry, PresetsOnlyTheSwitchesTheUserLeftUnset) {
  unsetenv("GBAVANTRO_SELFHEAL_RECOMPILE");
  setenv("GBAVANTRO_MISS_FRAG", "", 1);  // an empty value is the user's choice
  setenv("GBAVANTRO_COVERAGE_JSON", "mine.json", 1);
  unsetenv("GBAVANTRO_SESSION_DIAGNOSTICS");
  preset_player_switches();
  EXPECT_STREQ(getenv("GBAVANTRO_SELFHEAL_RECOMPILE"), "0");
  EXPECT_STREQ(getenv("GBAVANTRO_MISS_FRAG"), "");
  EXPECT_STREQ(getenv("GBAVANTRO_COVERAGE_JSON"), "mine.json");
  EXPECT_STREQ(getenv("GBAVANTRO_SESSION_DIAGNOSTICS"), "0");
}

TEST(ProcessEntry, PlayerRunsNeverReplayInputAndLauncherRunsMoveBesideTheExecutable) {
  setenv("GBAVANTRO_INPUT_REPLAY", "trace.bin", 1);
  configure_host_launch(/*launcher=*/true, /*dev=*/false);
  EXPECT_EQ(getenv("GBAVANTRO_INPUT_REPLAY"), nullptr);
  EXPECT_EQ(std::filesystem::current_path(), platform::executable_dir());
}

TEST(ProcessEntry, DeveloperRunsKeepReplayAndLeaveTheWorkingFolder) {
  // Read here rather than assumed, because an earlier test in the same process may have moved the
  // working folder.
  const auto before = std::filesystem::current_path();
  setenv("GBAVANTRO_INPUT_REPLAY", "trace.bin", 1);
  configure_host_launch(/*launcher=*/false, /*dev=*/true);
  EXPECT_STREQ(getenv("GBAVANTRO_INPUT_REPLAY"), "trace.bin");
  EXPECT_EQ(std::filesystem::current_path(), before);
}

}  // namespace
}  // namespace gbavantro
