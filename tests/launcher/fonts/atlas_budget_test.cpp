// The font atlas's budget over all its fonts: a font whose every glyph passes the check but whose
// glyphs together would take the atlas minutes to draw is left out in whichever slot it sits, the
// shipped fonts are kept with room to spare, and the atlas built from what was kept never sees the
// refused font. No window: the atlas is built on a Dear ImGui context of its own.
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>

#include "launcher/fonts/cff_font.h"
#include "launcher/fonts/heavy_font.h"
#include "launcher/fonts/truetype_font.h"
#include "launcher/ui/launcher_theme.h"
#include "launcher/window/launcher_backend_internal.h"
#include "launcher/window/launcher_font_file.h"
#include "launcher/window/launcher_font_ranges.h"
#include "support/temp_dir.h"

namespace font_test {
namespace {

using vui_backend::AtlasBudget;
using vui_backend::AtlasWork;
using vui_backend::kAtlasBudget;

const std::string kFonts = std::string(GBAVANTRO_BUILD_DIR) + "/assets/fonts/";
const std::string kShippedLatin = kFonts + "LatoLatin-Regular.ttf";
const std::string kShippedSymbols = kFonts + "NotoSansSymbols2-Regular.ttf";
// The heavy composite's points: 256 copies of a 1,000-point contour, two more a contour as the
// check counts them.
constexpr std::uint64_t kHeavyGlyphPoints = std::uint64_t{kHeavyCopiesASide} * kHeavyCopiesASide * (kHeavyContourPoints + 2);

AtlasWork work_of(const Bytes& font, const std::uint16_t* ranges) {
  return vui_backend::font_atlas_work(font.data(), font.size(), ranges);
}

TEST(AtlasBudget, WorkIsTakenWholeOrNotAtAll) {
  const struct {
    const char* name;
    AtlasWork first, second;
    const char* refusal;  // of the second, after the first was taken; empty when it fits
  } cases[] = {
      {"both halves fit exactly", {8192, 2u << 20, 1u << 19}, {8192, 2u << 20, 1u << 19}, ""},
      {"one glyph too many", {8192, 0, 0}, {8193, 0, 0}, "budget of 16384 glyphs: it asks for 8193"},
      {"one point too many", {0, 4u << 20, 0}, {0, 1, 0}, "budget of 4194304 points: it asks for 1"},
      {"one contour too many", {0, 0, 1u << 20}, {1, 1, 1}, "budget of 1048576 contours: it asks for 1"},
      {"one point copied too many", {0, 0, 0, 1u << 20}, {0, 0, 0, 1}, "budget of 1048576 points copied: it asks for 1"},
      {"one charstring step too many", {0, 0, 0, 0, 32u << 20}, {0, 0, 0, 0, 1},
       "budget of 33554432 charstring steps: it asks for 1"},
      {"a refused font takes nothing", {0, 0, 0}, {1, 5u << 20, 1}, "budget of 4194304 points: it asks for 5242880"},
  };
  for (const auto& c : cases) {
    AtlasBudget budget;
    ASSERT_EQ(budget.take(c.first), "") << c.name;
    const std::string refusal = budget.take(c.second);
    if (c.refusal[0] == '\0') {
      EXPECT_EQ(refusal, "") << c.name;
      continue;
    }
    EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.name << ": " << refusal;
    // Nothing of the refused work was taken: what is left still takes what was left.
    EXPECT_EQ(budget.take(budget.left()), "") << c.name;
  }
}

TEST(AtlasBudget, TheHeavyFontAsksForHundredsOfMillionsOfPoints) {
  const Bytes heavy = heavy_font_from(read_file(kShippedLatin));
  ASSERT_EQ(vui_backend::font_bytes_problem(heavy.data(), heavy.size(), vui_backend::kLatinRanges), "")
      << "each glyph must pass the check on its own";
  const AtlasWork symbols = work_of(heavy, vui_backend::kSymbolRanges);
  EXPECT_EQ(symbols.glyphs, 1440u);  // every character of the eight symbol ranges
  EXPECT_EQ(symbols.points, symbols.glyphs * kHeavyGlyphPoints);
  EXPECT_EQ(symbols.contours, symbols.glyphs * kHeavyCopiesASide * kHeavyCopiesASide);
  // Joining 256 parts copies every point so far once per part: 128 times the points.
  EXPECT_GT(symbols.copies, symbols.points * 100);
  EXPECT_GT(work_of(heavy, vui_backend::japanese_ranges()).glyphs, 3000u);
}

// Parts of parts that have no points: the reader fetches every one of them, 100^5 times for the
// letter 'A', though the glyph draws nothing (the check alone passes it, and the atlas would not
// finish).
TEST(AtlasBudget, PartsThatDrawNothingStillCountAsTheyAreFetched) {
  TrueTypeSpec spec = standard_truetype_glyphs();
  constexpr int kLevels = 5, kPartsALevel = 100;
  spec.glyphs.resize(2 + kLevels);
  for (int level = 0; level < kLevels; ++level) {
    const auto next = static_cast<std::uint16_t>(level + 1 < kLevels ? 3 + level : 1);  // the last: space
    spec.glyphs[2 + level] = GlyphSpec{{}, std::vector<GlyphSpec::Part>(kPartsALevel, {next, 0, 0}), {}};
  }
  const Bytes font = build_truetype_font(spec);
  ASSERT_EQ(vui_backend::font_bytes_problem(font.data(), font.size(), vui_backend::kLatinRanges), "");
  const AtlasWork work = work_of(font, vui_backend::kLatinRanges);
  EXPECT_EQ(work.points, 0u);
  EXPECT_GE(work.copies, 10'000'000'000u);
  AtlasBudget budget;
  EXPECT_NE(budget.take(work).find("points copied"), std::string::npos);
}

// The same in CFF outlines: a charstring of some 60,000 steps that draws one line, for every
// character. The check runs it once; the atlas five times for each character.
TEST(AtlasBudget, CharstringStepsCountForEveryCharacter) {
  using namespace t2;
  CffSpec spec = standard_cff_glyphs();
  Charstring c;
  c(0)(0).op(kRmoveto);
  constexpr int kCalls = 20000;  // three steps each: the number, the call, the return
  for (int i = 0; i < kCalls; ++i) c(kFirstSubr).op(kCallgsubr);
  spec.charstrings[2] = c(10)(10).op(kRlineto).op(kEndchar).bytes;
  spec.global_subrs = {Charstring().op(kReturn).bytes};
  const Bytes font = with_characters_to(build_cff_font(spec).bytes, 0x20, 0xFFFF, 2);
  ASSERT_EQ(vui_backend::font_bytes_problem(font.data(), font.size(), vui_backend::kLatinRanges), "");
  const AtlasWork symbols = work_of(font, vui_backend::kSymbolRanges);
  EXPECT_EQ(symbols.glyphs, 1440u);
  EXPECT_LT(symbols.points, 10'000u);
  EXPECT_GE(symbols.steps, std::uint64_t{1440} * 5 * 3 * kCalls);
  AtlasBudget budget;
  EXPECT_NE(budget.take(symbols).find("charstring steps"), std::string::npos);
}

// The shipped fonts fit with room left for a Japanese font; their figures are printed for the
// record.
TEST(AtlasBudget, ShippedFontsFitWithRoomForAJapaneseFont) {
  const AtlasWork latin = work_of(read_file(kShippedLatin), vui_backend::kLatinRanges);
  const AtlasWork symbols = work_of(read_file(kShippedSymbols), vui_backend::kSymbolRanges);
  for (const auto& [name, w] : {std::pair{"latin", latin}, std::pair{"symbols", symbols}}) {
    std::printf("%s: %llu glyphs, %llu points, %llu contours, %llu copies\n", name,
                static_cast<unsigned long long>(w.glyphs), static_cast<unsigned long long>(w.points),
                static_cast<unsigned long long>(w.contours), static_cast<unsigned long long>(w.copies));
  }
  ASSERT_GT(latin.glyphs, 150u);
  ASSERT_GT(symbols.glyphs, 500u);
  AtlasBudget budget;
  ASSERT_EQ(budget.take(latin), "");
  ASSERT_EQ(budget.take(symbols), "");
  // A full Japanese font: about 7,000 glyphs of up to 150 points and 10 contours on average.
  EXPECT_EQ(budget.take(AtlasWork{7000, 7000 * 150, 7000 * 10}), "");
}

class AtlasSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    paths_ = shipped_paths();
  }
  void TearDown() override { ImGui::DestroyContext(); }

  // The shipped fonts, and no Japanese font.
  vui_backend::FontPaths shipped_paths() {
    return {dir_.write("latin.ttf", read_file(kShippedLatin)), dir_.file("japanese.ttf"),
            dir_.write("symbols.ttf", read_file(kShippedSymbols))};
  }

  // Reads the fonts as the launcher does; returns stderr's lines.
  std::string read_fonts() {
    ::testing::internal::CaptureStderr();
    files_ = vui_backend::read_font_files(paths_);
    return ::testing::internal::GetCapturedStderr();
  }
  // The atlas built from what was read, at scale 1.
  const ImFont* build_atlas() {
    vui_backend::apply_scale(launcher_theme_build("gba"), files_, 1.0f);
    return ImGui::GetIO().Fonts->Fonts[0];
  }

  gbavantro::testing::TempDir dir_;
  vui_backend::FontPaths paths_;
  vui_backend::FontFiles files_;
};

TEST_F(AtlasSlots, TheHeavyFontIsLeftOutInEverySlotAndTheOthersStay) {
  const Bytes heavy = heavy_font_from(read_file(kShippedLatin));
  const struct {
    const char* slot;
    std::string vui_backend::FontPaths::*path;
    std::vector<unsigned char> vui_backend::FontFiles::*file;
  } slots[] = {
      {"latin", &vui_backend::FontPaths::latin, &vui_backend::FontFiles::latin},
      {"japanese", &vui_backend::FontPaths::japanese, &vui_backend::FontFiles::japanese},
      {"symbols", &vui_backend::FontPaths::symbols, &vui_backend::FontFiles::symbols},
  };
  for (const auto& s : slots) {
    paths_ = shipped_paths();
    const std::string heavy_path = dir_.write(std::string("heavy-") + s.slot + ".ttf", heavy);
    paths_.*s.path = heavy_path;
    const std::string err = read_fonts();
    EXPECT_EQ(err.find("[vui] font " + heavy_path + " not used (its glyphs would take the font atlas past its budget"), 0u)
        << s.slot << ": " << err;
    EXPECT_NE(err.find(" points: it asks for "), std::string::npos) << s.slot << ": " << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << s.slot << ": one line, got " << err;
    EXPECT_TRUE((files_.*s.file).empty()) << s.slot;
    EXPECT_EQ(files_.latin.empty(), std::string(s.slot) == "latin") << s.slot;
    EXPECT_EQ(files_.symbols.empty(), std::string(s.slot) == "symbols") << s.slot;

    // The atlas built from the rest: the Latin font's letters (or the built-in font's), the
    // symbol font's symbols unless it was the one left out, and nothing of the heavy font.
    const ImFont* font = build_atlas();
    ASSERT_NE(font, nullptr) << s.slot;
    EXPECT_NE(font->FindGlyphNoFallback('A'), nullptr) << s.slot;
    EXPECT_EQ(font->FindGlyphNoFallback(0x2605) != nullptr, std::string(s.slot) != "symbols") << s.slot;
    EXPECT_EQ(font->FindGlyphNoFallback(0x3042), nullptr) << s.slot << ": a glyph came from the heavy font";
  }
}

// Each font fits alone, together they do not: the budget is the atlas's, and the font added
// later is the one left out.
TEST_F(AtlasSlots, TheBudgetIsSharedByEverySlot) {
  // Sixty percent of the budget's copies each, on Latin letters and on the first symbols, in
  // glyphs of 2 x 2 copies.
  constexpr int kCopies = 2;
  const Bytes one = heavy_font_from(read_file(kShippedLatin), 'A', 'A', kCopies);
  const std::uint64_t glyph_copies = work_of(one, vui_backend::kLatinRanges).copies;
  const auto glyphs = static_cast<std::uint32_t>(kAtlasBudget.copies * 6 / 10 / glyph_copies);
  ASSERT_GT(glyphs, 10u);
  const Bytes latin_part = heavy_font_from(read_file(kShippedLatin), 'A', 'A' + glyphs - 1, kCopies);
  const Bytes symbols_part = heavy_font_from(read_file(kShippedLatin), 0x2600, 0x2600 + glyphs - 1, kCopies);
  AtlasBudget alone;
  ASSERT_EQ(alone.take(work_of(symbols_part, vui_backend::kSymbolRanges)), "");
  paths_.latin = dir_.write("latin-part.ttf", latin_part);
  paths_.symbols = dir_.write("symbols-part.ttf", symbols_part);
  const std::string err = read_fonts();
  EXPECT_FALSE(files_.latin.empty());
  EXPECT_TRUE(files_.symbols.empty());
  EXPECT_EQ(err.rfind("[vui] font " + paths_.symbols + " not used (its glyphs would take the font atlas past its budget", 0), 0u)
      << err;
  EXPECT_EQ(err.find(paths_.latin), std::string::npos) << err;
}

}  // namespace
}  // namespace font_test
