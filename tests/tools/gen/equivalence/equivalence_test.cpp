// Whole cartridges run translated, with functions left out (the dispatch-miss path and the
// interpreter bridge run them) and fully interpreted must end in the same state: registers and
// banks, the digests of EWRAM, IWRAM, VRAM, OAM, palette and I/O registers, the final picture,
// the save chip and where the picture processor stands. Guest code must not be able to tell how
// it was run, down to the cycle.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "carts/cpu_bound/cpu_bound.h"
#include "tools/gen/equivalence/support/probe_run.h"

namespace gbavantro::testing {
namespace {

// A word of the result block the cartridge writes at the start of EWRAM once it has finished.
struct DoneWord {
  std::size_t index;
  std::uint32_t value;
};

struct CartCase {
  const char* name;
  const char* rom;          // in the cartridge folder
  const char* bios;         // in the firmware folder
  const char* frames;       // enough for the self-check to finish, with frames to spare
  const char* full_family;  // probe suffixes
  const char* partial_family;
  std::optional<DoneWord> done;
  bool skip_intro = false;  // for a BIOS that serves interrupts only and cannot boot
};

constexpr std::uint32_t kIrqCountsMagic = 0x43515249u;  // "IRQC"
constexpr std::uint32_t kBiosCallsMagic = 0x4C4C4143u;  // "CALL"
constexpr std::uint32_t kIrqStormDone = 0x600DF00Du;
constexpr std::uint32_t kCpuBoundRounds = 12;  // as the short cartridge is built
constexpr std::size_t kCpuBoundRoundsWord = offsetof(CpuBoundResult, rounds) / 4;

const CartCase kCases[] = {
    // name             rom                      bios                     frames full family        partial family             done when
    {"demo",            "demo.gba",              "vantro_bios.bin",       "300", "default",         "demo_partial",            std::nullopt},
    {"irq_counts",      "irq_counts.gba",        "vantro_bios.bin",       "40",  "eq_irq_counts",   "eq_irq_counts_partial",   DoneWord{0, kIrqCountsMagic}},
    {"irq_counts_handler_bridged",
                        "irq_counts.gba",        "vantro_bios.bin",       "40",  "eq_irq_counts",   "eq_irq_counts_no_handler", DoneWord{0, kIrqCountsMagic}},
    {"bios_calls",      "bios_calls.gba",        "vantro_bios.bin",       "20",  "eq_bios_calls",   "eq_bios_calls_partial",   DoneWord{0, kBiosCallsMagic}},
    {"irq_storm",       "bridge_irq_storm.gba",  "vantro_bios.bin",       "40",  "bridge_irq_full", "bridge_irq_partial",      DoneWord{3, kIrqStormDone}},
    {"irq_race",        "snapshot_irq_race.gba", "snapshot_irq_bios.bin", "90",  "eq_irq_race",     "eq_irq_race_partial",     std::nullopt, true},
    {"cpu_bound",       "cpu_bound_short.gba",   "vantro_bios.bin",       "30",  "eq_cpu_bound",    "eq_cpu_bound_partial",    DoneWord{kCpuBoundRoundsWord, kCpuBoundRounds}},
};

// Test names and failure messages show the case by its name.
void PrintTo(const CartCase& c, std::ostream* os) { *os << c.name; }

std::string probe_path(const char* family) {
  return std::string(GBAVANTRO_BUILD_DIR "/tests/gen_eq/gen_eq_probe_") + family;
}

ProbeRun run(const CartCase& c, const char* family, bool interpreted) {
  std::vector<std::string> args = {"--rom",    std::string(GBAVANTRO_CART_DIR "/") + c.rom,
                                   "--bios",   std::string(GBAVANTRO_FIRMWARE_DIR "/") + c.bios,
                                   "--frames", c.frames,
                                   "--no-window"};
  if (c.skip_intro) args.emplace_back("--bios-skip-intro");
  std::vector<std::string> env;
  if (interpreted) env.emplace_back("GBAVANTRO_FORCE_INTERP=1");
  return run_probe(probe_path(family), args, env);
}

std::uint32_t result_word(const ProbeRun& r, std::size_t index) {
  const auto head = r.state.find("result_head");
  if (head == r.state.end()) return 0;
  std::istringstream words(head->second);
  std::string word;
  for (std::size_t i = 0; std::getline(words, word, ','); ++i) {
    if (i == index) return static_cast<std::uint32_t>(std::stoul(word, nullptr, 16));
  }
  return 0;
}

void expect_same_state(const ProbeRun& run, const ProbeRun& reference, const char* how) {
  SCOPED_TRACE(how);
  ASSERT_EQ(run.state.size(), reference.state.size());
  for (const auto& [item, value] : reference.state) {
    const auto it = run.state.find(item);
    ASSERT_NE(it, run.state.end()) << item;
    EXPECT_EQ(it->second, value) << item;
  }
}

class WholeCartridge : public ::testing::TestWithParam<CartCase> {};

TEST_P(WholeCartridge, EndsInTheSameStateTranslatedWithMissesAndInterpreted) {
  const CartCase& c = GetParam();
  const ProbeRun translated = run(c, c.full_family, false);
  const ProbeRun partial = run(c, c.partial_family, false);
  const ProbeRun interpreted = run(c, c.full_family, true);
  for (const ProbeRun* r : {&translated, &partial, &interpreted}) {
    ASSERT_EQ(r->exit_code, 0) << r->output;
    ASSERT_FALSE(r->state.empty()) << r->output;
    if (c.done) {
      ASSERT_EQ(result_word(*r, c.done->index), c.done->value) << "self-check unfinished\n" << r->output;
    }
  }
  const auto info = [](const ProbeRun& r, const char* item) {
    const auto it = r.info.find(item);
    return it == r.info.end() ? std::string("(missing)") : it->second;
  };
  EXPECT_EQ(info(translated, "backend"), "translated");
  EXPECT_EQ(info(partial, "backend"), "translated");
  EXPECT_EQ(info(interpreted, "backend"), "interpreter");
  // The full family covers the cartridge; the partial one must really have missed.
  EXPECT_EQ(info(translated, "cart_misses"), "0") << translated.output;
  EXPECT_NE(info(partial, "cart_misses"), "0") << partial.output;

  expect_same_state(interpreted, translated, "fully interpreted against translated");
  expect_same_state(partial, translated, "functions left out against translated");
}

INSTANTIATE_TEST_SUITE_P(Cartridges, WholeCartridge, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CartCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace gbavantro::testing
