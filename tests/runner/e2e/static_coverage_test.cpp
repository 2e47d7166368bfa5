// The stock game runs the demo fully translated: every path of the demo and of our BIOS that a
// run reaches, the interrupt return included, has translated code. The run's own report says
// so, and the strict mode, which aborts at the first dispatch miss, lets the demo play on.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "runner/e2e/support/run_program.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

using testing::ProgramResult;
using testing::ProgramRun;
using testing::TempDir;

constexpr const char* kFrames = "600";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct CoverageCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> env;
};

void PrintTo(const CoverageCase& c, std::ostream* os) { *os << c.name; }

class StockDemoCoverage : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(StockDemoCoverage, RunsFullyStaticWithNoBridgedAddress) {
  TempDir dir;
  const ProgramResult r = testing::run_program(ProgramRun{
      testing::copy_game_executable(dir.path()),
      {"--rom", GBAVANTRO_CART_DIR "/demo.gba", "--bios", GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin", "--save",
       dir.file("demo.sav"), "--no-window", "--frames", kFrames},
      dir.path(),
      GetParam().env,
      {}});
  const std::string all = r.out + r.err;
  ASSERT_EQ(r.exit_code, 0) << all;
  EXPECT_TRUE(has(r.out, "ppu_frames=600 ")) << r.out;
  EXPECT_TRUE(has(r.err, "cpu_backend=static-recompiled")) << r.err;
  EXPECT_TRUE(has(r.out, "\nself_heal_coverage=FULLY_STATIC dispatch_misses=0 interpreted_insns=0 healed_native=0\n"))
      << r.out;
  EXPECT_FALSE(has(all, "bridged")) << all;
  EXPECT_FALSE(has(all, "self_heal: missing static coverage")) << all;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, StockDemoCoverage,
    ::testing::Values(CoverageCase{"player", {}}, CoverageCase{"strict_static", {{"GBAVANTRO_STRICT_STATIC", "1"}}}),
    [](const ::testing::TestParamInfo<CoverageCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace gbavantro
