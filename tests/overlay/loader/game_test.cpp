// The demo run by the game built with functions left out (its start-up code and interrupt
// handler, and our BIOS's interrupt return), healed by overlays: per backend, queued and
// synchronous. The healed runs must end exactly as the translated game does, a second run must
// warm load every overlay and compile nothing, and a damaged or unsafe cache, hostile cache
// paths and broken compilers must leave the run on the interpreter bridge with the same end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "overlay/bridge/support/spawn_capture.h"
#include "tools/gen/equivalence/support/probe_run.h"
#include "support/temp_dir.h"
#include "support/outside_tool.h"

namespace {

namespace fs = std::filesystem;
using gbavantro::testing::read_bytes;
using gbavantro::testing::TempDir;

constexpr const char* kFrames = "300";
constexpr const char* kGame = GBAVANTRO_BUILD_DIR "/tests/gen_demo_partial_game";
constexpr const char* kTranslatedGame = GBAVANTRO_DEMO_GAME_DIR "/VelocariaVantro";
// Functions the partial family leaves to the miss path that every run reaches.
constexpr const char* kHealedPcs[] = {"0x08000200", "0x00000030"};

struct GameEnd {
  int status = -1;
  std::string output;
  std::vector<std::uint8_t> frame;
  std::vector<std::uint8_t> save;
  std::string final_line;  // without the slice count, which depends on how the guest ran
};

GameEnd run_game(const std::string& exe, const std::vector<std::string>& env) {
  TempDir dir;
  const bridge_test::SpawnResult r = bridge_test::spawn_capture(
      {exe, "--rom", GBAVANTRO_CART_DIR "/demo.gba", "--bios", GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin", "--save",
       "demo.sav", "--frames", kFrames, "--dump-png", "frame.png", "--no-window"},
      env, dir.path());
  GameEnd end{r.status, r.output, read_bytes(dir.path() / "frame.png"), read_bytes(dir.path() / "demo.sav"), ""};
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("final_pc=", 0) != 0) continue;
    const std::size_t steps = line.find(" steps=");
    const std::size_t after = line.find(' ', steps + 1);
    end.final_line = line.substr(0, steps) + (after == std::string::npos ? "" : line.substr(after));
  }
  EXPECT_FALSE(fs::exists(dir.path() / "x")) << "a cache path ran as a command";
  return end;
}

const GameEnd& translated_end() {
  static const GameEnd end = run_game(kTranslatedGame, {});
  return end;
}

void expect_same_end(const GameEnd& got) {
  const GameEnd& want = translated_end();
  ASSERT_EQ(want.status, 0) << want.output;
  ASSERT_EQ(got.status, 0) << got.output;
  EXPECT_FALSE(got.final_line.empty()) << got.output;
  EXPECT_EQ(got.final_line, want.final_line) << got.output;
  EXPECT_TRUE(got.frame == want.frame) << "pictures differ\n" << got.output;
  EXPECT_TRUE(got.save == want.save) << "battery saves differ\n" << got.output;
}

std::string rom_sha1(const GameEnd& end) {
  const std::size_t at = end.output.find("/abi5-ram3\"");
  const std::size_t start = end.output.rfind("cache=\"", at);
  if (at == std::string::npos || start == std::string::npos) return {};
  const std::string dir = end.output.substr(start + 7, at - start - 7);  // <base>/<sha1>/<backend>/linux-x64
  return fs::path(dir).parent_path().parent_path().filename().string();
}

std::set<std::string> files_in(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
  return names;
}

// Alive and not a zombie waiting for a parent that never reaps it.
bool still_runs(pid_t pid) {
  if (::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::vector<std::string> heal_env(const std::string& cache, const std::string& backend, bool sync) {
  std::vector<std::string> env = {"GBAVANTRO_SELFHEAL_RECOMPILE=1", "GBAVANTRO_SELFHEAL_VERBOSE=1",
                                  "GBAVANTRO_HEAL_CACHE=" + cache, "GBAVANTRO_HEAL_BACKEND=" + backend};
  if (sync) env.push_back("GBAVANTRO_SYNC_OVERLAY_HEAL=1");
  return env;
}

struct HealCase {
  const char* backend;
  bool sync;
};

class HealedDemo : public ::testing::TestWithParam<HealCase> {};

TEST_P(HealedDemo, EndsAsTranslatedAndWarmLoadsEverythingNextRun) {
  const HealCase c = GetParam();
  if (std::string(c.backend) == "tcc") GBAVANTRO_NEED_TOOL("tcc", "tcc");
  TempDir dir;
  const std::string cache = dir.file("cache");
  const GameEnd first = run_game(kGame, heal_env(cache, c.backend, c.sync));
  expect_same_end(first);
  const std::string sha1 = rom_sha1(first);
  ASSERT_EQ(sha1.size(), 40u) << first.output;
  const fs::path folder = fs::path(cache) / sha1 / c.backend / "linux-x64" / "abi5-ram3";
  EXPECT_NE(first.output.find("self_heal_recompile=ENABLED backend=" + std::string(c.backend) + " cache=\"" +
                              folder.string() + "\" warm_loaded=0\n"),
            std::string::npos)
      << first.output;
  // Queued, the interrupt return is reached through the healed handler only once that overlay
  // is in, which may be after the run's last interrupt; the next run then heals it for sure.
  std::string healed = first.output;
  EXPECT_NE(healed.find("self_heal: HEALED 0x08000200"), std::string::npos) << healed;
  if (!c.sync) {
    const GameEnd settle = run_game(kGame, heal_env(cache, c.backend, c.sync));
    expect_same_end(settle);
    healed += settle.output;
  }
  const char* how = c.sync ? "); dispatching immediately." : "); the interpreter bridge stops for this PC.";
  for (const char* pc : kHealedPcs) {
    EXPECT_NE(healed.find(std::string("self_heal: HEALED ") + pc), std::string::npos) << pc << healed;
  }
  EXPECT_NE(healed.find(how), std::string::npos) << healed;
  EXPECT_EQ(healed.find("FAILED"), std::string::npos) << healed;

  const std::set<std::string> files = files_in(folder);
  std::size_t libraries = 0;
  for (const std::string& name : files) {
    if (name.size() != 22 || name.substr(19) != ".so") continue;
    ++libraries;
    const std::string stem = name.substr(0, 19);
    for (const char* ext : {".c", ".log", ".so.digest"}) EXPECT_TRUE(files.count(stem + ext)) << stem << ext;
  }
  EXPECT_EQ(libraries, count(healed, "self_heal: HEALED ")) << healed;
  for (const std::string& name : files) EXPECT_NE(name.rfind(".build-", 0), 0u) << "build folder left: " << name;
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const GameEnd second = run_game(kGame, heal_env(cache, c.backend, c.sync));
  expect_same_end(second);
  EXPECT_NE(second.output.find("warm_loaded=" + std::to_string(libraries) + "\n"), std::string::npos) << second.output;
  EXPECT_EQ(second.output.find("HEALED"), std::string::npos) << "compiled again:\n" << second.output;
  EXPECT_EQ(files_in(folder), files) << second.output;
}

INSTANTIATE_TEST_SUITE_P(Backends, HealedDemo,
                         ::testing::Values(HealCase{"tcc", false}, HealCase{"tcc", true}, HealCase{"gcc", false},
                                           HealCase{"gcc", true}),
                         [](const auto& p) {
                           return std::string(p.param.backend) + (p.param.sync ? "_sync" : "_queued");
                         });

// The state probe of the same partial family reports registers, memory-region digests, the
// picture and the save chip: healed by overlays they equal the translated and interpreted runs'.
class HealedProbe : public ::testing::TestWithParam<const char*> {};

TEST_P(HealedProbe, RegistersMemoryPictureAndSaveMatchTranslatedAndInterpreted) {
  if (std::string(GetParam()) == "tcc") GBAVANTRO_NEED_TOOL("tcc", "tcc");
  using gbavantro::testing::run_probe;
  TempDir dir;
  const std::vector<std::string> args = {"--rom", GBAVANTRO_CART_DIR "/demo.gba", "--bios",
                                         GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin", "--frames", kFrames, "--no-window"};
  const std::string probes = GBAVANTRO_BUILD_DIR "/tests/gen_eq/gen_eq_probe_";
  const auto healed = run_probe(probes + "demo_partial", args, heal_env(dir.file("cache"), GetParam(), true));
  const auto translated = run_probe(probes + "default", args, {});
  const auto interpreted = run_probe(probes + "default", args, {"GBAVANTRO_FORCE_INTERP=1"});
  for (const auto* r : {&healed, &translated, &interpreted}) ASSERT_EQ(r->exit_code, 0) << r->output;
  EXPECT_GE(count(healed.output, "self_heal: HEALED "), 2u) << healed.output;
  EXPECT_FALSE(healed.state.empty());
  EXPECT_EQ(healed.state, translated.state) << healed.output;
  EXPECT_EQ(healed.state, interpreted.state) << healed.output;
}

INSTANTIATE_TEST_SUITE_P(Backends, HealedProbe, ::testing::Values("tcc", "gcc"),
                         [](const auto& p) { return std::string(p.param); });

// A flipped byte, a missing sidecar and then a folder others may write: refused and rebuilt (or,
// for the unsafe folder, nothing loaded), with the same end each time.
TEST(OverlayCache, DamagedOrUnsafeEntriesAreRefused) {
  GBAVANTRO_NEED_TOOL("tcc", "tcc");
  TempDir dir;
  const std::string cache = dir.file("cache");
  const auto env = heal_env(cache, "tcc", true);
  const GameEnd first = run_game(kGame, env);
  expect_same_end(first);
  const fs::path folder = fs::path(cache) / rom_sha1(first) / "tcc" / "linux-x64" / "abi5-ram3";
  std::vector<fs::path> libraries;
  for (const std::string& name : files_in(folder)) {
    if (name.size() == 22 && name.substr(19) == ".so") libraries.push_back(folder / name);
  }
  ASSERT_GE(libraries.size(), 2u) << first.output;
  {
    std::fstream lib(libraries[0], std::ios::in | std::ios::out | std::ios::binary);
    lib.seekp(0x40);
    lib.put('\x5A');
  }
  fs::remove(libraries[1].string() + ".digest");

  const GameEnd second = run_game(kGame, env);
  expect_same_end(second);
  EXPECT_NE(second.output.find("warm_loaded=" + std::to_string(libraries.size() - 2) + "\n"), std::string::npos)
      << second.output;
  EXPECT_NE(second.output.find("library bytes differ from the digest"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("no readable digest sidecar"), std::string::npos) << second.output;
  EXPECT_EQ(count(second.output, "self_heal: HEALED "), 2u) << second.output;

  fs::permissions(folder, fs::perms::all);
  const GameEnd third = run_game(kGame, env);
  expect_same_end(third);
  EXPECT_NE(third.output.find("warm_loaded=0\n"), std::string::npos) << third.output;
  EXPECT_NE(third.output.find("is not owned by this user or is writable by others"), std::string::npos)
      << third.output;
}

// Shell-special characters in the cache path are only ever characters of a path.
TEST(OverlayCache, PathWithShellCharactersWorks) {
  TempDir dir;
  const std::string cache = dir.file("a b\"c';d$(touch x)");
  const GameEnd end = run_game(kGame, heal_env(cache, "tcc", true));
  expect_same_end(end);
  EXPECT_EQ(end.output.find("FAILED"), std::string::npos) << end.output;
  EXPECT_GE(count(end.output, "self_heal: HEALED "), 2u) << end.output;
  EXPECT_FALSE(fs::exists(dir.path() / "x"));
  EXPECT_FALSE(fs::exists("x"));
}

TEST(OverlayCompilers, MissingCompilerLeavesTheRunOnTheBridge) {
  TempDir dir;
  auto env = heal_env(dir.file("cache"), "tcc", true);
  env.push_back("GBAVANTRO_HEAL_TCC=/nonexistent");
  const GameEnd end = run_game(kGame, env);
  expect_same_end(end);
  EXPECT_NE(end.output.find("(posix_spawn(compiler) failed: 2) - staying on the interpreter bridge"),
            std::string::npos)
      << end.output;
  EXPECT_EQ(end.output.find("HEALED"), std::string::npos) << end.output;
}

// A compiler that never ends is killed with its whole process group at the time limit; queued
// compiles still finish (and fail) before the run exits.
TEST(OverlayCompilers, HungCompilerIsKilledAtTheTimeLimit) {
  TempDir dir;
  const std::string pids = dir.file("pids");
  const std::string stub = dir.write("stub-tcc", "#!/bin/sh\nsleep 1000 &\necho $! >> '" + pids +
                                                     "'\necho $$ >> '" + pids + "'\nwait\n");
  fs::permissions(stub, fs::perms::owner_all);
  auto env = heal_env(dir.file("cache"), "tcc", false);
  env.push_back("GBAVANTRO_HEAL_TCC=" + stub);
  env.push_back("GBAVANTRO_HEAL_COMPILE_TIMEOUT_MS=2000");
  const GameEnd end = run_game(kGame, env);
  expect_same_end(end);
  EXPECT_GE(count(end.output, "(time limit of 2000 ms passed; compiler killed) - staying on the interpreter bridge"),
            2u)
      << end.output;
  std::ifstream in(pids);
  int killed = 0;
  for (pid_t pid = 0; in >> pid; ++killed) {
    EXPECT_FALSE(still_runs(pid)) << "process " << pid << " still runs";
  }
  EXPECT_GE(killed, 4);
}

}  // namespace
