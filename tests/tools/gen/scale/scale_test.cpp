// The synthetic scale cartridge (make_synthetic.py) run by its probe translated and fully
// interpreted: both must finish their rounds and end in the same registers, memory, save bytes
// and picture. At this size the finder, the emitter, the shard plan and the host compiler all
// work on thousands of functions, so a function lost between shards or a row dropped from the
// dispatch table shows here as a miss or a different state.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tools/gen/equivalence/support/probe_run.h"

namespace gbavantro::testing {
namespace {

constexpr std::uint32_t kSynthMagic = 0x4E595353u;  // "SSYN", written once every round is done
constexpr std::uint32_t kRounds = 4;                // as make_synthetic.py builds it by default
// Rounds of a few hundred thousand guest cycles each at this size; the rest of the frames run
// the halted machine, which both ways must reach at the same cycle.
constexpr const char* kFrames = "60";

ProbeRun run(bool interpreted) {
  const std::vector<std::string> args = {
      "--rom",    GBAVANTRO_CART_DIR "/" GBAVANTRO_SCALE_NAME ".gba",
      "--bios",   GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin",
      "--frames", kFrames,
      "--no-window"};
  std::vector<std::string> env;
  if (interpreted) env.emplace_back("GBAVANTRO_FORCE_INTERP=1");
  return run_probe(GBAVANTRO_BUILD_DIR "/tests/scale/scale_probe_" GBAVANTRO_SCALE_NAME, args, env);
}

std::vector<std::uint32_t> result_words(const ProbeRun& r) {
  std::vector<std::uint32_t> words;
  const auto head = r.state.find("result_head");
  if (head == r.state.end()) return words;
  std::istringstream text(head->second);
  for (std::string word; std::getline(text, word, ',');) words.push_back(static_cast<std::uint32_t>(std::stoul(word, nullptr, 16)));
  return words;
}

TEST(SyntheticCartridge, TranslatedEndsAsInterpreted) {
  const ProbeRun translated = run(false);
  const ProbeRun interpreted = run(true);
  for (const ProbeRun* r : {&translated, &interpreted}) {
    ASSERT_EQ(r->exit_code, 0) << r->output;
    const std::vector<std::uint32_t> words = result_words(*r);
    ASSERT_GE(words.size(), 3u) << r->output;
    ASSERT_EQ(words[0], kSynthMagic) << "rounds unfinished\n" << r->output;
    EXPECT_EQ(words[1], kRounds);
  }
  EXPECT_EQ(translated.info.at("backend"), "translated");
  EXPECT_EQ(interpreted.info.at("backend"), "interpreter");
  // Code the finder did not reach (the targets of ARM switch tables that load the pc directly)
  // runs through the dispatch-miss path: slower, never different. Shown for the measurements.
  ::testing::Test::RecordProperty("cart_misses", translated.info.at("cart_misses"));

  ASSERT_EQ(translated.state.size(), interpreted.state.size());
  for (const auto& [item, value] : interpreted.state) {
    const auto it = translated.state.find(item);
    ASSERT_NE(it, translated.state.end()) << item;
    EXPECT_EQ(it->second, value) << item;
  }
  for (const char* item : {"R", "save", "picture"}) EXPECT_EQ(translated.state.count(item), 1u) << item;
  EXPECT_NE(translated.state.at("save_bytes"), "0") << "the cartridge's SRAM was not found";
}

}  // namespace
}  // namespace gbavantro::testing
