// The stock game runs the demo fully translated: every path of the demo and of our BIOS that a
// run reaches, the interrupt return included, has translated code. The run's own report says
// so, and the strict mode, which aborts at the first dispatch miss, lets the demo play on. A run
// that never enters the translation (forced into the interpreter, or given images the build was
// not translated from) says that instead, with its reason, and never claims a static coverage.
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

constexpr const char* kTranslatedBackend = "cpu_backend=static-recompiled\n";
constexpr const char* kFullyStatic =
    "\nself_heal_coverage=FULLY_STATIC dispatch_misses=0 interpreted_insns=0 healed_native=0\n";
constexpr std::size_t kBiosBytes = 16384;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct CoverageCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> env;
  bool other_bios;       // our BIOS with one padding byte changed: another digest, same behaviour
  const char* frames;
  const char* backend;   // the whole cpu_backend line
  const char* coverage;  // the whole coverage line, with the newline before it
};

void PrintTo(const CoverageCase& c, std::ostream* os) { *os << c.name; }

class StockDemoCoverage : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(StockDemoCoverage, ReportSaysWhatRan) {
  const CoverageCase& c = GetParam();
  TempDir dir;
  std::string bios = GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin";
  if (c.other_bios) {
    std::vector<std::uint8_t> bytes = testing::read_bytes(bios);
    ASSERT_EQ(bytes.size(), kBiosBytes);
    bytes.back() ^= 0xFF;  // padding the BIOS never reads
    bios = dir.write("other_bios.bin", bytes);
  }
  const ProgramResult r = testing::run_program(ProgramRun{
      testing::copy_game_executable(dir.path()),
      {"--rom", GBAVANTRO_CART_DIR "/demo.gba", "--bios", bios, "--save", dir.file("demo.sav"), "--no-window",
       "--frames", c.frames},
      dir.path(),
      c.env,
      {}});
  const std::string all = r.out + r.err;
  ASSERT_EQ(r.exit_code, 0) << all;
  EXPECT_TRUE(has(r.out, std::string("ppu_frames=") + c.frames + " ")) << r.out;
  EXPECT_TRUE(has(r.err, c.backend)) << r.err;
  EXPECT_EQ(r.err.find("cpu_backend="), r.err.rfind("cpu_backend=")) << "one backend line: " << r.err;
  EXPECT_TRUE(has(r.out, c.coverage)) << r.out;
  EXPECT_EQ(r.out.find("self_heal_coverage="), r.out.rfind("self_heal_coverage=")) << r.out;
  EXPECT_EQ(has(r.err, kTranslatedBackend), has(r.out, kFullyStatic)) << "translated exactly when fully static";
  EXPECT_FALSE(has(all, "bridged")) << all;
  EXPECT_FALSE(has(all, "self_heal: missing static coverage")) << all;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, StockDemoCoverage,
    ::testing::Values(
        CoverageCase{"player", {}, false, "600", kTranslatedBackend, kFullyStatic},
        CoverageCase{"strict_static", {{"GBAVANTRO_STRICT_STATIC", "1"}}, false, "600", kTranslatedBackend,
                     kFullyStatic},
        CoverageCase{"forced_interpreter", {{"GBAVANTRO_FORCE_INTERP", "1"}}, false, "60",
                     "cpu_backend=interpreter (GBAVANTRO_FORCE_INTERP)\n",
                     "\nself_heal_coverage=INTERPRETED reason=forced\n"},
        CoverageCase{"other_images", {}, true, "60",
                     "cpu_backend=interpreter (ROM or BIOS differs from the translated images)\n",
                     "\nself_heal_coverage=INTERPRETED reason=images_differ\n"}),
    [](const ::testing::TestParamInfo<CoverageCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace gbavantro
