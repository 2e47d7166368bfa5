// Mutants of whole fonts (fixed seeds): bits flipped, bytes and words overwritten anywhere in the
// file, half of the edits aimed into the tables the atlas reads glyphs through. The check runs
// on each inside a buffer of exactly its size; every mutant it accepts goes through the atlas's
// reader the way the atlas runs it (no assertion; under AddressSanitizer no read outside the
// bytes) and through real Dear ImGui atlas builds on the launcher's library, merged into an intact
// font and, when the check takes it as a base font, with an intact font merged into it (a crash
// or a failed assertion there stops the test). GBAVANTRO_LAUNCHER_FUZZ_CASES (a plain integer)
// changes the number of mutants per font.
#include <gtest/gtest.h>

#include <imgui.h>

#include <random>
#include <string>

#include "launcher/fonts/cff_font.h"
#include "launcher/fonts/font_mutation.h"
#include "launcher/fonts/stb_oracle.h"
#include "launcher/fonts/truetype_font.h"
#include "launcher/window/launcher_font_file.h"
#include "launcher/window/launcher_font_ranges.h"
#include "platform/env_switch.h"

namespace font_test {
namespace {

constexpr int kDefaultMutants = 150;
constexpr std::uint16_t kFixtureRanges[] = {0x0020, 0x007E, 0};

int mutant_count() {
  const std::int64_t wanted = gbavantro::env::integer("GBAVANTRO_LAUNCHER_FUZZ_CASES").value_or(kDefaultMutants);
  return wanted > 0 && wanted < INT32_MAX ? static_cast<int>(wanted) : kDefaultMutants;
}

// The launcher's own atlas set-up (18 pixels, oversampled 2 x 2), built for real: a base font and
// a font merged into it, as the symbol font merges into the Latin one.
void build_atlas(const Bytes& base, const std::uint16_t* base_ranges, const Bytes& merged, const std::uint16_t* merged_ranges) {
  ImFontAtlas atlas;
  Bytes base_copy = base;
  Bytes merged_copy = merged;
  ImFontConfig config;
  config.OversampleH = config.OversampleV = 2;
  config.FontDataOwnedByAtlas = false;
  atlas.AddFontFromMemoryTTF(base_copy.data(), static_cast<int>(base_copy.size()), 18.0f, &config, base_ranges);
  config.MergeMode = true;
  atlas.AddFontFromMemoryTTF(merged_copy.data(), static_cast<int>(merged_copy.size()), 18.0f, &config, merged_ranges);
  atlas.Build();
}

struct Subject {
  const char* name;
  Bytes font;
  const std::uint16_t* ranges;
  std::uint32_t seed;
};

class FontMutants : public ::testing::TestWithParam<int> {};

Subject subject(int which) {
  const std::string fonts = std::string(GBAVANTRO_BUILD_DIR) + "/assets/fonts/";
  CffSpec cid = standard_cff_glyphs();
  cid.cid_keyed = true;
  TrueTypeSpec long_locations = standard_truetype_glyphs();
  long_locations.long_locations = true;
  switch (which) {
    case 0: return {"shipped Latin", read_file(fonts + "LatoLatin-Regular.ttf"), vui_backend::kLatinRanges, 0x70F7C0DE};
    case 1: return {"shipped symbols", read_file(fonts + "NotoSansSymbols2-Regular.ttf"), vui_backend::kSymbolRanges, 0x5E1EC7ED};
    case 2: return {"TrueType fixture", build_truetype_font(standard_truetype_glyphs()), kFixtureRanges, 0x0000F1A7};
    case 3: return {"TrueType fixture, long locations", build_truetype_font(long_locations), kFixtureRanges, 0x1076C0CA};
    case 4: return {"CFF fixture", build_cff_font(standard_cff_glyphs()).bytes, kFixtureRanges, 0x0000CFF0};
    default: return {"CID-keyed CFF fixture", build_cff_font(cid).bytes, kFixtureRanges, 0x00C1DCFF};
  }
}

TEST_P(FontMutants, AcceptedMutantsAreReadInsideTheirBytes) {
  const Subject s = subject(GetParam());
  if (s.font.empty()) GTEST_SKIP() << s.name << " is not in this build";
  SCOPED_TRACE(s.name);
  std::mt19937 rng(s.seed);
  int accepted = 0;
  const int mutants = mutant_count();
  const Bytes intact = build_truetype_font(standard_truetype_glyphs());
  for (int i = 0; i < mutants; ++i) {
    const Bytes exact = mutant(s.font, rng);
    // As a font others merge into, then as one merged into an intact font.
    if (!vui_backend::font_bytes_problem(exact.data(), exact.size()).empty()) continue;
    ++accepted;
    SCOPED_TRACE("mutant " + std::to_string(i));
    const ReaderRun run = run_reader_like_the_atlas(exact, s.ranges);
    EXPECT_TRUE(run.opened);
    EXPECT_EQ(run.assertions, 0);
    build_atlas(intact, kFixtureRanges, exact, s.ranges);
    if (vui_backend::font_bytes_problem(exact.data(), exact.size(), s.ranges).empty()) {
      build_atlas(exact, s.ranges, intact, kFixtureRanges);
    }
  }
  // Both sides were exercised: some mutants were turned away, some drawn.
  EXPECT_GT(accepted, 0);
  EXPECT_LT(accepted, mutants);
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontMutants, ::testing::Range(0, 6));

}  // namespace
}  // namespace font_test
