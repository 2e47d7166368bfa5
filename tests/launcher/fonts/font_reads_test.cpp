// Damaged fonts that reach past the tables the launcher's font check used to look at: the glyph
// locations, the glyphs themselves, the advance widths, the character map's lookups and the CFF
// outlines. Each is named by the check, and the fonts it accepts are opened and drawn by the
// atlas's own reader (stb_oracle.h) without an assertion.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

#include "launcher/fonts/cff_font.h"
#include "launcher/fonts/stb_oracle.h"
#include "launcher/fonts/truetype_font.h"
#include "launcher/window/launcher_font_file.h"
#include "launcher/window/launcher_font_ranges.h"

namespace font_test {
namespace {

// Comes from the build tree, so it may be absent; the tests that read it check for an empty result
// first.
const std::string kShippedLatin = std::string(GBAVANTRO_BUILD_DIR) + "/assets/fonts/LatoLatin-Regular.ttf";
// Far past the end of the file, yet the file's size and 64 bytes for each glyph can be added
// without wrapping 32 bits back to a small offset.
constexpr std::uint32_t k256MiB = std::uint32_t{256} << 20;
// The letters the fixtures map ('A' onwards), for the reader run.
constexpr std::uint16_t kFixtureRanges[] = {0x0020, 0x007E, 0};

// Passes no ranges, so the font is judged as one merged into another and need not have a glyph for
// any character. The base font test passes ranges to get the stricter answer.
std::string problem(const Bytes& b) {
  const Bytes exact(b.begin(), b.end());  // exactly its size, so a read past the end is caught
  return vui_backend::font_bytes_problem(exact.data(), exact.size());
}

// The font a case starts from. The two CFF forms are separate because their parts lie at different
// offsets.
enum class Base { kShippedLatin, kTrueType, kCff, kCidCff };

// One kind of damage and the exact message it must bring. damage changes the bytes in place or
// replaces them with a new build; in the second case base only supplies a font that is then thrown
// away.
struct Case {
  const char* name;
  Base base;
  std::function<void(Bytes&)> damage;
  const char* problem;
};

// Offsets inside the fixtures, from a fresh build of each.
std::size_t cmap_subtable(const Bytes& b) { return table(b, "cmap").at + get32(b, table(b, "cmap").at + 8); }
// Reads the locations from the font it is given, so it has to be called before a case damages loca
// or the table directory.
std::size_t glyph_at(const Bytes& b, std::size_t g) { return table(b, "glyf").at + glyph_locations(b)[g]; }
// Built once and kept for its offsets. Building is deterministic, so they hold for the copies
// base_font hands out. From charstrings_operand_at, Private's offset lies 4 + 1 + 5 + 1 = 11 bytes
// on: the rest of the operand, its key, the size operand and the next prefix.
const CffFont& cff_layout() {
  static const CffFont font = build_cff_font(standard_cff_glyphs());
  return font;
}
// Needs offsets of its own: the Top DICT is 20 bytes instead of 17, and FDArray and FDSelect stand
// before the Private DICT. The FDSelect offset lies 13 bytes after charstrings_operand_at: 4
// operand bytes, 1 key byte, the 7-byte FDArray entry and 1 prefix byte.
const CffFont& cid_layout() {
  static const CffFont font = [] {
    CffSpec spec = standard_cff_glyphs();
    spec.cid_keyed = true;
    return build_cff_font(spec);
  }();
  return font;
}
// Returns a copy, so damage never reaches the cached layouts. An unreadable shipped font comes
// back empty, which the caller must test for.
Bytes base_font(Base base) {
  switch (base) {
    case Base::kShippedLatin: return read_file(kShippedLatin);
    case Base::kTrueType: return build_truetype_font(standard_truetype_glyphs());
    case Base::kCff: return cff_layout().bytes;
    case Base::kCidCff: return cid_layout().bytes;
  }
  return {};
}

// A TrueType fixture whose glyph 'A' (glyph 2) is replaced.
std::function<void(Bytes&)> with_glyph(GlyphSpec glyph, bool long_locations = false) {
  // Captures by value, because the function is stored in a Case and runs after the arguments are
  // gone. The bytes passed in are overwritten by a whole new font, which keeps the directory and
  // glyph locations consistent with the new glyph.
  return [glyph, long_locations](Bytes& b) {
    TrueTypeSpec spec = standard_truetype_glyphs();
    spec.glyphs[2] = glyph;
    spec.long_locations = long_locations;
    b = build_truetype_font(spec);
  };
}
// Supplies the glyph's bytes as they are, header included, so a case can cut them short or set
// flags that the structured forms do not offer.
GlyphSpec raw_glyph(Bytes bytes) { return GlyphSpec{{}, {}, std::move(bytes)}; }
GlyphSpec composite(std::vector<GlyphSpec::Part> parts) { return GlyphSpec{{}, std::move(parts), {}}; }

// A CFF fixture whose glyph 'A' (glyph 2) has this charstring, or whose subroutines are these.
std::function<void(Bytes&)> with_charstring(Charstring c, std::vector<Bytes> global_subrs = {}) {
  // An empty list keeps the standard global subroutines. The new charstring shifts the parts
  // behind it, so cff_layout()'s offsets do not describe this font.
  return [c, global_subrs](Bytes& b) {
    CffSpec spec = standard_cff_glyphs();
    spec.charstrings[2] = c.bytes;
    if (!global_subrs.empty()) spec.global_subrs = global_subrs;
    b = build_cff_font(spec).bytes;
  };
}

// Subroutines that each call the next one 30 times: five levels draw 30^5 lines.
std::vector<Bytes> subroutine_bomb() {
  // Levels 0 to 3 call the next level and level 4 draws, so the count is 30 * 30 * 30 * 30 * 30 =
  // 24,300,000 lines from 335 bytes of subroutines. Level 0 calls with -107 + 0 + 1 = -106, which
  // is subroutine 1. Five levels stay within Type 2's nesting limit of ten, so it is the work and
  // not the depth that has to be refused.
  std::vector<Bytes> subrs;
  for (int level = 0; level < 5; ++level) {
    Charstring c;
    for (int i = 0; i < 30; ++i) level == 4 ? c(1)(1).op(t2::kRlineto) : c(t2::kFirstSubr + level + 1).op(t2::kCallgsubr);
    subrs.push_back(c.op(t2::kReturn).bytes);
  }
  return subrs;
}

// Damages one font for each case and compares the check's whole message, so a case also fails when
// the font is refused for another reason. That makes the order of the checks matter: damage must
// not trip an earlier one first. The reader is not run on these fonts.
TEST(FontReads, DamagedGlyphDataIsNamedBeforeTheAtlasReadsIt) {
  using namespace t2;
  // The index's count is at cs, its offset size at cs + 2 and its offsets from cs + 3. The eight
  // charstrings total 102 bytes, so offsets take one byte each and begin 1, 14, 15, 28. Writing
  // 0xF0 at cs + 3 + 2 turns the third into 240, above the fourth.
  const std::size_t cs = cff_layout().charstrings_at;
  const Case cases[] = {
      // Glyph locations (loca) against the glyph table (glyf).
      {"every glyph location 256 MiB past the end", Base::kShippedLatin,
       [](Bytes& b) {
         std::vector<std::uint32_t> offsets = glyph_locations(b);
         // Steps of 64 keep the locations ascending, so this is refused for lying outside glyf and
         // not for running backwards.
         for (std::size_t i = 0; i < offsets.size(); ++i) offsets[i] = static_cast<std::uint32_t>(b.size()) + k256MiB + 64 * i;
         set_glyph_locations(b, offsets);
       },
       "a glyph lies outside the glyph table"},
      {"a glyph table cut to half its length", Base::kShippedLatin,
       [](Bytes& b) { set_table_length(b, "glyf", static_cast<std::uint32_t>(table(b, "glyf").length / 2)); },
       "a glyph lies outside the glyph table"},
      {"a short glyph location past the glyph table", Base::kTrueType,
       [](Bytes& b) { put16(b, table(b, "loca").at + 2 * 3, 0xFFF0); }, "a glyph lies outside the glyph table"},
      {"short glyph locations that run backwards", Base::kTrueType,
       [](Bytes& b) { put16(b, table(b, "loca").at + 2 * 3, 2); }, "its glyph locations run backwards"},
      {"long glyph locations that run backwards", Base::kShippedLatin,
       [](Bytes& b) { put32(b, table(b, "loca").at + 4 * 40, 0); }, "its glyph locations run backwards"},
      {"fewer glyph locations than glyphs", Base::kTrueType, [](Bytes& b) { set_table_length(b, "loca", 4); },
       "its glyph locations are cut short"},
      {"an unknown glyph location format", Base::kTrueType, [](Bytes& b) { put16(b, table(b, "head").at + 50, 2); },
       "its glyph locations are in an unknown format"},
      // The glyphs themselves, each read inside its own slice of glyf.
      {"a glyph shorter than its header", Base::kTrueType, with_glyph(raw_glyph({0, 1, 0, 0, 0, 0})), "a glyph is cut short"},
      {"a glyph whose instructions run past its end", Base::kTrueType,
       [](Bytes& b) { put16(b, glyph_at(b, 2) + 10 + 2, 0x4000); }, "a glyph's points run past its end"},
      {"a glyph with more points than bytes", Base::kTrueType, [](Bytes& b) { put16(b, glyph_at(b, 2) + 10, 0x2000); },
       "a glyph's points run past its end"},
      {"a glyph whose box is inside out", Base::kTrueType,
       [](Bytes& b) { put16(b, glyph_at(b, 2) + 2, 2000); }, "a glyph's box is inside out"},
      {"a contour of one off-curve point at the glyph's end", Base::kTrueType,
       with_glyph(GlyphSpec{{{{0, 0, true}, {500, 0, true}, {0, 500, true}}, {{200, 200, false}}}, {}, {}}),
       "a glyph's outline ends on a lone off-curve point"},
      {"a composite glyph that contains itself", Base::kTrueType, with_glyph(composite({{4, 0, 0}, {2, 10, 10}})),
       "a composite glyph contains itself"},
      {"two composite glyphs that contain each other", Base::kTrueType,
       [](Bytes& b) {
         // Glyph 2 contains 3 and glyph 3 contains 2. Neither names itself, so the loop shows only
         // when the whole chain of parents is followed.
         TrueTypeSpec spec = standard_truetype_glyphs();
         spec.glyphs[2] = composite({{3, 0, 0}});
         spec.glyphs[3] = composite({{2, 0, 0}});
         b = build_truetype_font(spec);
       },
       "a composite glyph contains itself"},
      {"a composite glyph that places a part by matching points", Base::kTrueType,
       with_glyph(raw_glyph({0xFF, 0xFF, 0, 0, 0, 0, 3, 0xE8, 3, 0xE8, 0, 0x01, 0, 4, 0, 0, 0, 0})),
       "a composite glyph places a part by matching points"},
      {"a composite glyph cut inside its part", Base::kTrueType,
       with_glyph(raw_glyph({0xFF, 0xFF, 0, 0, 0, 0, 3, 0xE8, 3, 0xE8, 0, 0x03, 0, 4, 0})), "a composite glyph is cut short"},
      {"composite glyphs nested twenty deep", Base::kTrueType,
       [](Bytes& b) {
         // Each new glyph g has glyph g + 1 as its one part, from 5 up to 24. The numbers are
         // right only while the standard set ends at glyph 4, since the first one pushed must
         // become glyph 5.
         TrueTypeSpec spec = standard_truetype_glyphs();
         for (std::uint16_t g = 5; g < 25; ++g) spec.glyphs.push_back(composite({{static_cast<std::uint16_t>(g + 1), 0, 0}}));
         // Glyph 25, a copy of glyph 4, ends the chain. Every part named then exists and no glyph
         // repeats, which leaves the depth as the reason to refuse.
         spec.glyphs.push_back(spec.glyphs[4]);
         b = build_truetype_font(spec);
       },
       "its composite glyphs nest too deep"},
      {"a composite glyph of 4,096 parts of 4,096 parts", Base::kTrueType,
       [](Bytes& b) {
         // Two lists of 4,096 parts expand to 4,096 * 4,096 = 16,777,216 placements of glyph 4.
         // The nesting is only two deep, so neither the depth limit nor the loop check applies.
         TrueTypeSpec spec = standard_truetype_glyphs();
         spec.glyphs[2] = composite(std::vector<GlyphSpec::Part>(4096, {3, 0, 0}));
         spec.glyphs[3] = composite(std::vector<GlyphSpec::Part>(4096, {4, 0, 0}));
         spec.long_locations = true;
         b = build_truetype_font(spec);
       },
       "a composite glyph has too many points"},
      // Advance widths and the line height.
      {"advance widths shorter than the glyphs", Base::kShippedLatin,
       [](Bytes& b) { set_table_length(b, "hmtx", static_cast<std::uint32_t>(table(b, "hmtx").length / 2)); },
       "its horizontal metrics are cut short"},
      {"no long advance width at all", Base::kTrueType, [](Bytes& b) { put16(b, table(b, "hhea").at + 34, 0); },
       "its horizontal metrics are cut short"},
      {"a line height of zero", Base::kTrueType, [](Bytes& b) { put16(b, table(b, "hhea").at + 6, 800); },
       "its line height is not above zero"},
      // The character map's lookups.
      {"character map subtables past the map", Base::kShippedLatin,
       [](Bytes& b) {
         // The map's subtable count is at 2 and its 8-byte records start at 4, each with its
         // offset in the last four bytes. All of them are changed, so that no intact subtable is
         // left to choose.
         const std::size_t cmap = table(b, "cmap").at;
         for (std::size_t i = 0; i < get16(b, cmap + 2); ++i) put32(b, cmap + 4 + 8 * i + 4, 0x00FFFFF0);
       },
       "its character map's subtable lies outside the map"},
      {"a character map in the high-byte format", Base::kTrueType, [](Bytes& b) { put16(b, cmap_subtable(b), 2); },
       "its character map is in a format the text reader lacks"},
      {"a character map search that jumps past the map", Base::kTrueType,
       [](Bytes& b) { put16(b, cmap_subtable(b) + 12, 0xFFFE); }, "its character map reads outside the map"},
      {"a character map segment count past the map", Base::kTrueType,
       [](Bytes& b) { put16(b, cmap_subtable(b) + 6, 0xFFFE); }, "its character map reads outside the map"},
      {"a character map that names glyph 60,000", Base::kTrueType,
       [](Bytes& b) { put16(b, cmap_subtable(b) + 14 + 6 + 2 + 6 + 2, (60000u - 0x41) & 0xFFFF); },
       "its character map names a glyph the font lacks"},
      {"a character map with only a Macintosh subtable", Base::kTrueType,
       [](Bytes& b) { put16(b, table(b, "cmap").at + 4, 1); }, "its character map has no Unicode subtable"},
      // CFF outlines: the indexes, dictionaries and charstrings.
      {"a CharStrings index with offset size 0", Base::kCff, [cs](Bytes& b) { b[cs + 2] = 0; },
       "a CFF index has an offset size other than 1 to 4"},
      {"a CharStrings index of 30,000 entries", Base::kCff, [cs](Bytes& b) { put16(b, cs, 30000); },
       "its CFF outlines point outside their table"},
      {"CharStrings offsets out of order", Base::kCff, [cs](Bytes& b) { b[cs + 3 + 2] = 0xF0; },
       "a CFF index has offsets out of order"},
      {"a CharStrings offset 256 MiB on", Base::kCff, [](Bytes& b) { put32(b, cff_layout().charstrings_operand_at, k256MiB); },
       "its CFF outlines point outside their table"},
      {"a CharStrings offset written as a real number", Base::kCff,
       [](Bytes& b) {
         // 30 0xFF: a real number with no digits; then three zeros keep the operand's five bytes.
         const unsigned char real[] = {30, 0xFF, 139, 139, 139};
         // The copy starts one byte before the offset, at the prefix 29, and fills exactly the
         // operand's five bytes, so the key 17 behind it stays in place. The byte 139 encodes 0.
         std::copy(std::begin(real), std::end(real), b.begin() + static_cast<std::ptrdiff_t>(cff_layout().charstrings_operand_at - 1));
       },
       "a CFF dictionary holds a number the text reader cannot read"},
      {"a Private DICT past the table", Base::kCff,
       [](Bytes& b) { put32(b, cff_layout().charstrings_operand_at + 4 + 1 + 5 + 1, 0x00100000); },
       "its CFF outlines point outside their table"},
      {"a Subrs index past the table", Base::kCff, [](Bytes& b) { put32(b, cff_layout().private_at + 1, 0x00100000); },
       "its CFF outlines point outside their table"},
      {"a Top DICT index with no entry", Base::kCff, [](Bytes& b) { put16(b, cff_layout().top_dict_at - 5, 0); },
       "a CFF index lacks an entry the outlines need"},
      {"fewer charstrings than glyphs", Base::kCff, [](Bytes& b) { put16(b, table(b, "maxp").at + 4, 9); },
       "its CFF outlines hold fewer glyphs than the font lists"},
      {"a font selection naming a second font dictionary", Base::kCidCff,
       [](Bytes& b) { b[cid_layout().fd_select_at + 5] = 1; },
       "its CFF font selection names a font dictionary the font lacks"},
      {"a font selection in an unknown format", Base::kCidCff, [](Bytes& b) { b[cid_layout().fd_select_at] = 1; },
       "its CFF font selection names a font dictionary the font lacks"},
      {"a font selection past the table", Base::kCidCff,
       [](Bytes& b) { put32(b, cid_layout().charstrings_operand_at + 13, 0x00100000); },
       "its CFF outlines point outside their table"},
      {"a hint mask past the charstring's end", Base::kCff,
       with_charstring(Charstring()(0)(50).op(kHstemhm)(0)(50).op(kVstemhm).op(kHintmask)),
       "its CFF outlines point outside their table"},
      {"subroutines that call each other thirty times over", Base::kCff,
       with_charstring(Charstring()(0)(0).op(kRmoveto)(kFirstSubr).op(kCallgsubr).op(kEndchar), subroutine_bomb()),
       "a charstring takes too long to draw"},
      {"a charstring drawing past 16-bit coordinates", Base::kCff,
       with_charstring(Charstring()(0)(0).op(kRmoveto)(30000)(0)(30000)(0).op(kRlineto).op(kEndchar)),
       "a charstring draws outside the coordinates the text reader holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes font = base_font(c.base);
    if (font.empty()) {
      // The fixtures are built in memory, so an empty font points to the shipped file. The case
      // fails instead of being skipped, and the loop goes on to those that do not need it.
      ADD_FAILURE() << kShippedLatin << " is not in this build";
      continue;
    }
    c.damage(font);
    EXPECT_EQ(problem(font), c.problem);
  }
}

// The font the others merge into needs a glyph for one of its characters; a merged font does not.
TEST(FontReads, TheBaseFontNeedsAGlyphForItsText) {
  // The same bytes get both answers: accepted without ranges, refused once the Latin ranges ask
  // for at least one glyph.
  const Bytes empty = truetype_font_without_characters();
  EXPECT_EQ(vui_backend::font_bytes_problem(empty.data(), empty.size()), "");
  EXPECT_EQ(vui_backend::font_bytes_problem(empty.data(), empty.size(), vui_backend::kLatinRanges),
            "it has no glyph for any character the launcher writes with it");
  const Bytes letters = build_truetype_font(standard_truetype_glyphs());
  // Ranges are pairs of first and last character, both included, closed by a 0, so this one holds
  // 'B' alone. The fixture maps letters but no digits, which makes the next range fail.
  constexpr std::uint16_t kOnlyB[] = {0x42, 0x42, 0};
  constexpr std::uint16_t kOnlyDigits[] = {0x30, 0x39, 0};
  EXPECT_EQ(vui_backend::font_bytes_problem(letters.data(), letters.size(), kOnlyB), "");
  EXPECT_EQ(vui_backend::font_bytes_problem(letters.data(), letters.size(), kOnlyDigits),
            "it has no glyph for any character the launcher writes with it");
}

// The fixtures and the shipped fonts pass, and the reader opens and draws each without an
// assertion: the checks turn away damage, not fonts.
TEST(FontReads, IntactFontsPassAndTheReaderDrawsThem) {
  // least_glyphs is a lower bound on what the reader must report for the given ranges. For the CFF
  // fixtures it is 7: the space and 'A' to 'F', which are the eight glyphs without .notdef.
  struct Intact {
    const char* name;
    Bytes font;
    const std::uint16_t* ranges;
    int least_glyphs;
  };
  const Intact fonts[] = {
      {"shipped Latin", read_file(kShippedLatin), vui_backend::kLatinRanges, 200},
      {"shipped symbols", read_file(std::string(GBAVANTRO_BUILD_DIR) + "/assets/fonts/NotoSansSymbols2-Regular.ttf"),
       vui_backend::kSymbolRanges, 600},
      {"TrueType fixture, short locations", build_truetype_font(standard_truetype_glyphs()), kFixtureRanges, 4},
      {"TrueType fixture, long locations", build_truetype_font([] {
         TrueTypeSpec spec = standard_truetype_glyphs();
         spec.long_locations = true;
         return spec;
       }()),
       kFixtureRanges, 4},
      {"CFF fixture", cff_layout().bytes, kFixtureRanges, 7},
      {"CID-keyed CFF fixture", cid_layout().bytes, kFixtureRanges, 7},
  };
  for (const Intact& f : fonts) {
    SCOPED_TRACE(f.name);
    // Ends the whole test at the first missing font, where the damage test above carries on with
    // its next case.
    ASSERT_FALSE(f.font.empty());
    EXPECT_EQ(problem(f.font), "");
    const ReaderRun run = run_reader_like_the_atlas(f.font, f.ranges);
    EXPECT_TRUE(run.opened);
    // Without this count a run that drew nothing would pass as well, since it would raise no
    // assertion either.
    EXPECT_GE(run.glyphs, f.least_glyphs);
    EXPECT_EQ(run.assertions, 0);
  }
}

}  // namespace
}  // namespace font_test
