// A slot loaded inside the present hook while translated frames are live: the frames unwind
// before the load, so the run goes on exactly as a run started from that state file. The
// CPU-bound cartridge never waits, so its VBlank yields land deep in its call tree.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <sstream>

#include "host/support/x_session.h"
#include "runner/e2e/support/run_program.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ProgramRun;

const fs::path kProbe = fs::path(GBAVANTRO_BUILD_DIR) / "tests/runner/e2e/runner_e2e_probe_cpu_bound";
const std::string kRom = std::string(GBAVANTRO_CART_DIR) + "/cpu_bound.gba";
const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";

std::map<std::string, std::string> probe_lines(const std::string& out, const std::string& prefix) {
  std::map<std::string, std::string> items;
  std::stringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const std::size_t eq = line.find('=');
    if (line.rfind(prefix, 0) == 0 && eq != std::string::npos) items[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return items;
}

std::uint64_t number_after(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  return at == std::string::npos ? 0 : std::strtoull(text.c_str() + at + key.size(), nullptr, 10);
}

class HookLoad : public ::testing::Test {
 protected:
  ProgramResult run(std::vector<std::string> extra, std::vector<std::pair<std::string, std::string>> env) {
    std::vector<std::string> args = {"--rom",      kRom, "--bios", kBios, "--rom-sha1", testing::file_sha1(kRom),
                                     "--save",     dir.file("s.sav"), "--window"};
    args.insert(args.end(), extra.begin(), extra.end());
    env.emplace_back("DISPLAY", x.display());
    return testing::run_program(ProgramRun{kProbe, args, dir.path(), env, {}});
  }
  testing::XServer x;
  testing::TempDir dir;
};

TEST_F(HookLoad, ALoadInsideTheHookRunsOnAsAStartFromTheFile) {
  ASSERT_TRUE(x.ok());
  const ProgramResult a = run({"--frames", "60"}, {{"GBAVANTRO_ASSIST_SCRIPT", "10:save1;30:load1"}});
  ASSERT_EQ(a.exit_code, 0) << a.err;
  ASSERT_NE(a.out.find("savestate_loaded slot=1 "), std::string::npos) << a.out;
  const std::map<std::string, std::string> info = probe_lines(a.out, "info.");
  // The load was asked for inside the hook with translated frames live.
  EXPECT_GE(std::stoull(info.at("info.unwind_requests")), 1u);
  EXPECT_GT(std::stoull(info.at("info.unwind_depth")), 0u);
  const std::uint64_t loaded = number_after(a.out.substr(a.out.find("savestate_loaded slot=1 ")), " frame=");
  const std::map<std::string, std::string> ended_a = probe_lines(a.out, "eq.");
  const std::uint64_t last = number_after(ended_a.at("eq.clock"), "frame ");
  ASSERT_GT(last, loaded);

  const ProgramResult b = run({"--frames", std::to_string(last - loaded), "--load-state", dir.file("s.state1")}, {});
  ASSERT_EQ(b.exit_code, 0) << b.err;
  EXPECT_EQ(ended_a, probe_lines(b.out, "eq."));
}

}  // namespace
}  // namespace gbavantro
