/*
 * Builds small TrueType fonts from glyph descriptions. glyph_bytes encodes one glyph, and
 * build_truetype_font joins the results into glyf, notes their offsets in loca, fills in the
 * remaining tables and passes them to assemble_sfnt. The order of the glyphs matters, because the
 * character map and the parts of composites refer to them by index. A variant of the standard font
 * is made by patching its character map after assembly.
 */
#include "launcher/fonts/truetype_font.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <utility>

namespace font_test {
namespace {

constexpr std::uint8_t kOnCurve = 0x01;
constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kArgsAreXyValues = 0x0002;
constexpr std::uint16_t kMoreComponents = 0x0020;

// Two's complement in 16 bits: -200 becomes 0xFF38.
std::uint32_t s16(int v) { return static_cast<std::uint32_t>(v) & 0xFFFF; }

// Each contour needs at least one point: the box is taken from the points, and an empty first
// contour would store its last index as 0 - 1.
Bytes simple_glyph(const GlyphSpec& glyph) {
  int x_min = INT_MAX, y_min = INT_MAX, x_max = INT_MIN, y_max = INT_MIN;
  for (const auto& contour : glyph.contours) {
    for (const GlyphPoint& p : contour) {
      x_min = std::min(x_min, p.x), x_max = std::max(x_max, p.x);
      y_min = std::min(y_min, p.y), y_max = std::max(y_max, p.y);
    }
  }
  Bytes out;
  append16(out, static_cast<std::uint32_t>(glyph.contours.size()));
  for (const int v : {x_min, y_min, x_max, y_max}) append16(out, s16(v));
  std::uint32_t end = 0;
  for (const auto& contour : glyph.contours) {
    end += static_cast<std::uint32_t>(contour.size());
    // Stores the index of the contour's last point, counted across the whole glyph: contours of 4
    // and 3 points give 3 and 6.
    append16(out, end - 1);
  }
  append16(out, 0);  // no instructions
  // Every coordinate as a 16-bit delta: no short vectors, no repeats.
  for (const auto& contour : glyph.contours) {
    for (const GlyphPoint& p : contour) out.push_back(p.on_curve ? kOnCurve : 0);
  }
  // All x deltas come first, then all y deltas. previous is not reset between contours, since a
  // contour's first point is relative to the last point of the one before. square(50, 0, 500)
  // gives x deltas 50, 500, 0, -500.
  for (const bool x_axis : {true, false}) {
    int previous = 0;
    for (const auto& contour : glyph.contours) {
      for (const GlyphPoint& p : contour) {
        append16(out, s16((x_axis ? p.x : p.y) - previous));
        previous = x_axis ? p.x : p.y;
      }
    }
  }
  return out;
}

Bytes composite_glyph(const GlyphSpec& glyph) {
  Bytes out;
  append16(out, 0xFFFF);  // numberOfContours -1
  // The box is fixed, not computed from the parts, so these should stay within 0 to 1,000 on both
  // axes.
  for (const std::uint32_t v : {0u, 0u, 1000u, 1000u}) append16(out, v);  // the box
  for (std::size_t i = 0; i < glyph.parts.size(); ++i) {
    // A reader goes on to another part as long as this flag is set, so the last part must not have
    // it.
    const bool more = i + 1 < glyph.parts.size();
    append16(out, kArgsAreWords | kArgsAreXyValues | (more ? kMoreComponents : 0));
    append16(out, glyph.parts[i].glyph);
    append16(out, s16(glyph.parts[i].dx));
    append16(out, s16(glyph.parts[i].dy));
  }
  return out;
}

std::vector<GlyphPoint> square(int x, int y, int side) {
  return {{x, y, true}, {x + side, y, true}, {x + side, y + side, true}, {x, y + side, true}};
}

// cmap format 4: ' ' to glyph 1, 'A' onwards to glyph 2 onwards, and the closing segment.
Bytes cmap_table(std::uint32_t glyphs) {
  // Five glyphs give three letters, 'A' to 'C', for glyphs 2 to 4. The minimum of 1 keeps the
  // segment from ending before it starts.
  const std::uint32_t letters = glyphs > 2 ? glyphs - 2 : 1;
  const std::uint32_t ends[] = {0x20, 0x41 + letters - 1, 0xFFFF};
  const std::uint32_t starts[] = {0x20, 0x41, 0xFFFF};
  // Deltas are added modulo 65,536: 0x41 plus its delta gives 2, and 0xFFFF + 1 wraps to 0, the
  // missing glyph.
  const std::uint32_t deltas[] = {(1u - 0x20) & 0xFFFF, (2u - 0x41) & 0xFFFF, 1};
  Bytes cmap;
  for (const std::uint32_t v : {0u, 1u, 3u, 1u}) append16(cmap, v);
  append32(cmap, 12);
  for (const std::uint32_t v : {4u, 16u + 8 * 3, 0u, 6u, 4u, 1u, 2u}) append16(cmap, v);
  for (const std::uint32_t v : ends) append16(cmap, v);
  append16(cmap, 0);
  for (const std::uint32_t v : starts) append16(cmap, v);
  for (const std::uint32_t v : deltas) append16(cmap, v);
  // A range offset of 0 makes a segment take its glyph from the delta alone.
  for (int i = 0; i < 3; ++i) append16(cmap, 0);
  return cmap;
}

}  // namespace

// Raw bytes win over parts, and parts over contours. An empty description gives no bytes, which
// leaves two equal loca entries: a glyph without an outline.
Bytes glyph_bytes(const GlyphSpec& glyph) {
  if (!glyph.raw.empty()) return glyph.raw;
  if (!glyph.parts.empty()) return composite_glyph(glyph);
  if (!glyph.contours.empty()) return simple_glyph(glyph);
  return {};
}

// The positions fit cmap_table: 0 is the missing glyph, 1 the empty space, 2 to 4 the letters.
// Glyph 2 has an off-curve point for a curved top, and glyph 3 is a composite of two copies of
// glyph 4.
TrueTypeSpec standard_truetype_glyphs() {
  TrueTypeSpec spec;
  spec.glyphs.push_back(GlyphSpec{{square(50, 0, 500)}, {}, {}});
  spec.glyphs.push_back(GlyphSpec{});
  spec.glyphs.push_back(GlyphSpec{{{{100, 0, true}, {600, 0, true}, {600, 500, true}, {350, 750, false}, {100, 500, true}}}, {}, {}});
  spec.glyphs.push_back(GlyphSpec{{}, {{4, 0, 0}, {4, 400, 400}}, {}});
  spec.glyphs.push_back(GlyphSpec{{square(0, 0, 300)}, {}, {}});
  return spec;
}

Bytes build_truetype_font(const TrueTypeSpec& spec) {
  const std::uint32_t glyphs = static_cast<std::uint32_t>(spec.glyphs.size());
  Bytes glyf, loca;
  for (const GlyphSpec& g : spec.glyphs) {
    spec.long_locations ? append32(loca, static_cast<std::uint32_t>(glyf.size())) : append16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
    append(glyf, glyph_bytes(g));
    // Padding to 4 bytes keeps offsets even, so halving them for the short format loses nothing.
    glyf.resize((glyf.size() + 3) & ~std::size_t{3}, 0);
  }
  // One entry beyond the last glyph, because a glyph's length is the difference between its entry
  // and the next.
  spec.long_locations ? append32(loca, static_cast<std::uint32_t>(glyf.size())) : append16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
  Bytes head(54, 0);
  put32(head, 0, 0x00010000);
  put32(head, 12, 0x5F0F3CF5);
  put16(head, 18, 1000);
  put16(head, 40, 1000);
  put16(head, 42, 1000);
  put16(head, 50, spec.long_locations ? 1 : 0);
  Bytes hhea(36, 0);
  put32(hhea, 0, 0x00010000);
  put16(hhea, 4, 800);
  put16(hhea, 6, s16(-200));
  // Equal to the glyph count, so hmtx holds a full advance and bearing pair for each glyph.
  put16(hhea, 34, glyphs);
  Bytes hmtx;
  for (std::uint32_t g = 0; g < glyphs; ++g) {
    append16(hmtx, 600);
    append16(hmtx, 0);
  }
  Bytes maxp;
  append32(maxp, 0x00010000);
  append16(maxp, glyphs);
  maxp.resize(32, 0);
  return assemble_sfnt({{"cmap", cmap_table(glyphs)}, {"glyf", glyf}, {"head", head},
                        {"hhea", hhea}, {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}});
}

Bytes truetype_font_without_characters() {
  Bytes font = build_truetype_font(standard_truetype_glyphs());
  // Subtable fields: endCode from 14, startCode from 22, idDelta from 28 (three segments).
  const std::size_t subtable = table(font, "cmap").at + 12;
  // One delta can send only one character to glyph 0. If the segment still held 'B', the new delta
  // would map it to glyph 1.
  put16(font, subtable + 14 + 2, 0x41);                      // the letters' segment holds 'A' only
  put16(font, subtable + 28, (0u - 0x20) & 0xFFFF);          // ' ' + delta = 0
  put16(font, subtable + 28 + 2, (0u - 0x41) & 0xFFFF);      // 'A' + delta = 0
  return font;
}

}  // namespace font_test
