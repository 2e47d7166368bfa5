// The hardware-fidelity cartridge run headless, translated (its final `b .` in EWRAM left to the
// interpreter bridge) and fully interpreted, with our BIOS's intro and with it skipped:
// every guest-side check passes, the runs end at the frame limit although the program never
// leaves its final loop, both ways end in the same state, the mode-4 screen shows its text without the game
// writing the affine registers, and the fade to black covers the sprite.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "carts/fidelity.h"
#include "tools/gen/equivalence/support/probe_run.h"

namespace gbavantro::testing {
namespace {

constexpr const char* kBeforeFade = "12";
constexpr const char* kAfterFade = "45";
constexpr std::size_t kMagicWord = 0, kFailuresWord = 1, kLoopFramesWord = 2;
constexpr std::size_t kNativeFrameBytes = 240 * 160 * 3;

ProbeRun run(const char* frames, bool interpreted, bool skip_intro) {
  std::vector<std::string> args = {"--rom",    GBAVANTRO_CART_DIR "/fidelity.gba",
                                   "--bios",   GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin",
                                   "--frames", frames,
                                   "--no-window"};
  if (skip_intro) args.emplace_back("--bios-skip-intro");
  std::vector<std::string> env;
  if (interpreted) env.emplace_back("GBAVANTRO_FORCE_INTERP=1");
  return run_probe(GBAVANTRO_BUILD_DIR "/tests/gen_eq/gen_eq_probe_eq_fidelity", args, env);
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

std::string item(const std::map<std::string, std::string>& items, const char* name) {
  const auto it = items.find(name);
  return it == items.end() ? std::string("(missing)") : it->second;
}

// The digest the probe prints for an all-black picture.
std::string black_picture_digest() {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < kNativeFrameBytes; ++i) h *= 0x100000001B3ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

void expect_checks_passed(const ProbeRun& r) {
  ASSERT_EQ(r.exit_code, 0) << r.output;
  ASSERT_EQ(result_word(r, kMagicWord), FIDELITY_MAGIC) << "the checks never finished\n" << r.output;
  EXPECT_EQ(result_word(r, kFailuresWord), 0u) << "failed checks (FidelityCheck bits)";
  EXPECT_GT(result_word(r, kLoopFramesWord), 0u) << "no frame went by in the final loop";
}

void expect_same_state(const ProbeRun& run, const ProbeRun& reference) {
  ASSERT_EQ(run.state.size(), reference.state.size());
  for (const auto& [name, value] : reference.state) EXPECT_EQ(item(run.state, name.c_str()), value) << name;
}

class FidelityCart : public ::testing::TestWithParam<bool> {};  // with the intro skipped

TEST_P(FidelityCart, ChecksPassAndTheUntouchedAffineScreenShowsItsTextTranslatedAndInterpreted) {
  const bool skip_intro = GetParam();
  const ProbeRun translated = run(kBeforeFade, false, skip_intro);
  const ProbeRun interpreted = run(kBeforeFade, true, skip_intro);
  for (const ProbeRun* r : {&translated, &interpreted}) {
    SCOPED_TRACE(r == &translated ? "translated" : "interpreted");
    expect_checks_passed(*r);
    // Backdrop blue, white text, the red sprite: a flat screen would hold one colour.
    EXPECT_GE(std::stoul(item(r->info, "picture_colours")), 3u) << r->output;
  }
  EXPECT_EQ(item(translated.info, "backend"), "translated");
  EXPECT_NE(item(translated.info, "cart_misses"), "0") << "the final loop in EWRAM must be bridged";
  EXPECT_EQ(item(interpreted.info, "backend"), "interpreter");
  expect_same_state(interpreted, translated);
}

TEST_P(FidelityCart, FadeToBlackCoversTheSpriteTranslatedAndInterpreted) {
  const bool skip_intro = GetParam();
  const ProbeRun translated = run(kAfterFade, false, skip_intro);
  const ProbeRun interpreted = run(kAfterFade, true, skip_intro);
  for (const ProbeRun* r : {&translated, &interpreted}) {
    SCOPED_TRACE(r == &translated ? "translated" : "interpreted");
    expect_checks_passed(*r);
    EXPECT_GT(result_word(*r, kLoopFramesWord), FIDELITY_FADE_FRAME);
    EXPECT_EQ(item(r->state, "picture"), black_picture_digest()) << "colours: " << item(r->info, "picture_colours");
  }
  expect_same_state(interpreted, translated);
}

INSTANTIATE_TEST_SUITE_P(Boot, FidelityCart, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "IntroSkipped" : "ThroughOurBios"; });

}  // namespace
}  // namespace gbavantro::testing
