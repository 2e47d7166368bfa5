// The interrupt-storm cartridge on a family with its Thumb leaf, its ARM routine, its interrupt
// handler and our BIOS's interrupt return left out: the misses and the bridge run them,
// interrupts arrive while they are bridged, and every interrupt return runs through the bridge.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "overlay/bridge/support/cart_runner.h"
#include "overlay/bridge/support/irq_storm_expected.h"
#include "support/scoped_env.h"
#include "overlay/self_heal/self_heal.h"
#include "support/temp_dir.h"

namespace {

using namespace bridge_test;
using gbavantro::testing::ScopedEnv;
namespace storm = bridge_test::irq_storm;

// Cartridge addresses only: the BIOS's interrupt return is left out too, but cart_addresses checks
// it separately. Each report is compared with this set for equality, so an unexpected cartridge
// miss fails the case just as an absent one does.
const std::set<std::uint32_t> kLeftOut = {storm::kMixThumb, storm::kArmMix, storm::kIrqHandler};

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The cartridge addresses a report lists; the BIOS's interrupt return must be among them.
std::set<std::uint32_t> cart_addresses(const std::string& text, const std::regex& pattern) {
  std::set<std::uint32_t> found;
  bool irq_return = false;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
    // Group 1 of the pattern must be the bare hex digits; without such a group the string would be
    // empty and stoul would throw.
    const auto pc = static_cast<std::uint32_t>(std::stoul((*it)[1].str(), nullptr, 16));
    irq_return |= pc == storm::kBiosIrqReturn;
    // Other BIOS addresses are dropped here and do not affect the comparison.
    if (pc >= storm::kCartBase) found.insert(pc);
  }
  EXPECT_TRUE(irq_return) << text;
  return found;
}

TEST(IrqStormPartial, BridgedRunReachesTheTranslatedResultsAndReportsTheLeftOutCode) {
  CartRunner runner(GBAVANTRO_CART_DIR "/bridge_irq_storm.gba", GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin");
  ASSERT_TRUE(runner.loaded());
  ASSERT_TRUE(runner.run_until_word(storm::kDoneWord, storm::kDoneMagic, storm::kMaxCycles));
  EXPECT_EQ(runner.read32(storm::kResults), storm::main_checksum());
  EXPECT_EQ(runner.read32(storm::kResults + 4), storm::kIrqTarget);
  EXPECT_EQ(runner.read32(storm::kResults + 8), storm::handler_checksum());

  gbavantro::testing::TempDir dir;
  const std::string toml = dir.file("misses.toml.frag");
  const std::string json = dir.file("coverage.json");
  ::testing::internal::CaptureStdout();
  // This one call prints the listing and writes the TOML file, so the capture surrounds it alone.
  // It has to follow the run, whose misses it reports.
  gbavantro::self_heal_write_report(toml.c_str());
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(gbavantro::self_heal_write_coverage_json(json.c_str()));

  EXPECT_EQ(cart_addresses(out, std::regex("bridged 0x([0-9A-F]{8}) ")), kLeftOut) << out;
  EXPECT_EQ(cart_addresses(read_text(toml), std::regex("addr = 0x([0-9A-F]{8})")), kLeftOut);
  EXPECT_EQ(cart_addresses(read_text(json), std::regex("\"pc\":\"0x([0-9A-F]{8})\"")), kLeftOut);
  // The address and its mode must stand on consecutive lines; the pattern above looks at the
  // address alone.
  EXPECT_NE(read_text(toml).find("addr = 0x08000300\nmode = \"thumb\"\n"), std::string::npos);
  const std::string check = "python3 -m json.tool " + json + " > /dev/null";
  // Parsing the whole file finds syntax errors that the address search passes over. The status is
  // also nonzero if python3 cannot be started.
  EXPECT_EQ(std::system(check.c_str()), 0) << read_text(json);
}

TEST(IrqStormPartialDeathTest, StrictStaticEndsTheRunAtTheFirstMiss) {
  const ScopedEnv strict("GBAVANTRO_STRICT_STATIC", "1");
  // The cartridge is loaded and run inside the death-test statement, hence in the child process,
  // which gets the switch set above. The expected text is a regular expression, with the dash
  // spelled as its three UTF-8 bytes.
  EXPECT_EXIT(
      {
        CartRunner runner(GBAVANTRO_CART_DIR "/bridge_irq_storm.gba", GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin");
        runner.run_until_word(storm::kDoneWord, storm::kDoneMagic, storm::kMaxCycles);
      },
      ::testing::KilledBySignal(SIGABRT),
      "runtime_arm: STRICT_STATIC dispatch miss for pc=0x08000300 \\(thumb\\) \xE2\x80\x94 interpreter and overlay "
      "fallback are disabled\\. Add reviewed static discovery/code-copy metadata and regenerate\\.\n");
}

}  // namespace
