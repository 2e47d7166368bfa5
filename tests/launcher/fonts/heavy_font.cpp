#include "launcher/fonts/heavy_font.h"

#include <cmath>
#include <numbers>

#include "launcher/fonts/truetype_font.h"

namespace font_test {
namespace {

// head: indexToLocFormat at 50 (1: 32-bit glyph locations). maxp: numGlyphs at 4. hhea:
// numberOfHMetrics at 34; hmtx holds that many 4-byte metrics, then a 2-byte side bearing for
// each further glyph.
constexpr std::size_t kLocFormatAt = 50;
constexpr std::uint32_t kLongLocations = 1;
constexpr std::size_t kGlyphCountAt = 4;
constexpr std::size_t kLongMetricCountAt = 34;
constexpr std::size_t kLongMetricBytes = 4;
constexpr std::size_t kShortMetricBytes = 2;

// The contour: a circle of this radius in font units, copies this far apart, all inside the
// composite's box of 1,000 units.
constexpr int kRadius = 25;
constexpr int kPitch = 60;

// cmap with one subtable (Windows, full Unicode) of format 13: groups of characters that share
// one glyph (first, last, glyph); its header is format, reserved, length, language and group
// count.
constexpr std::uint32_t kPlatformWindows = 3, kEncodingFullUnicode = 10;
constexpr std::uint32_t kManyToOneFormat = 13;
constexpr std::uint32_t kManyToOneHeaderBytes = 16, kGroupBytes = 12;

GlyphSpec circle() {
  std::vector<GlyphPoint> points;
  for (int i = 0; i < kHeavyContourPoints; ++i) {
    const double angle = 2 * std::numbers::pi * i / kHeavyContourPoints;
    points.push_back({kRadius + static_cast<int>(std::lround(kRadius * std::cos(angle))),
                      kRadius + static_cast<int>(std::lround(kRadius * std::sin(angle))), true});
  }
  return GlyphSpec{{points}, {}, {}};
}

GlyphSpec copies_of(std::uint16_t glyph, int copies_a_side) {
  GlyphSpec spec;
  for (int y = 0; y < copies_a_side; ++y) {
    for (int x = 0; x < copies_a_side; ++x) spec.parts.push_back({glyph, x * kPitch, y * kPitch});
  }
  return spec;
}

Bytes characters_to(std::uint32_t first, std::uint32_t last, std::uint32_t glyph) {
  Bytes cmap;
  for (const std::uint32_t v : {0u, 1u, kPlatformWindows, kEncodingFullUnicode}) append16(cmap, v);
  append32(cmap, 12);  // the subtable follows the one record
  append16(cmap, kManyToOneFormat);
  append16(cmap, 0);
  append32(cmap, kManyToOneHeaderBytes + kGroupBytes);
  append32(cmap, 0);
  append32(cmap, 1);
  for (const std::uint32_t v : {first, last, glyph}) append32(cmap, v);
  return cmap;
}

void append_glyph(Bytes& glyf, std::vector<std::uint32_t>& locations, const GlyphSpec& glyph) {
  append(glyf, glyph_bytes(glyph));
  glyf.resize((glyf.size() + 3) & ~std::size_t{3}, 0);
  locations.push_back(static_cast<std::uint32_t>(glyf.size()));
}

}  // namespace

Bytes heavy_font_from(const Bytes& font, std::uint32_t first, std::uint32_t last, int copies_a_side) {
  if (!table(font, "glyf").found()) return {};
  std::vector<std::uint32_t> locations = glyph_locations(font);
  SfntTables tables = sfnt_tables(font);
  const std::uint32_t glyphs = get16(table_bytes(tables, "maxp"), kGlyphCountAt);
  const std::uint32_t long_metrics = get16(table_bytes(tables, "hhea"), kLongMetricCountAt);
  locations.resize(glyphs + 1);

  Bytes& glyf = table_bytes(tables, "glyf");
  glyf.resize(locations.back());
  glyf.resize((glyf.size() + 3) & ~std::size_t{3}, 0);
  locations.back() = static_cast<std::uint32_t>(glyf.size());
  const auto contour = static_cast<std::uint16_t>(glyphs);
  append_glyph(glyf, locations, circle());
  append_glyph(glyf, locations, copies_of(contour, copies_a_side));

  Bytes& loca = table_bytes(tables, "loca");
  loca.clear();
  for (const std::uint32_t at : locations) append32(loca, at);
  put16(table_bytes(tables, "head"), kLocFormatAt, kLongLocations);
  put16(table_bytes(tables, "maxp"), kGlyphCountAt, glyphs + 2);
  // The two new glyphs take the last long metric's advance and a side bearing of 0.
  Bytes& hmtx = table_bytes(tables, "hmtx");
  hmtx.resize(long_metrics * kLongMetricBytes + (glyphs - long_metrics) * kShortMetricBytes);
  hmtx.resize(hmtx.size() + 2 * kShortMetricBytes, 0);
  return with_characters_to(assemble_sfnt(tables), first, last, glyphs + 1);
}

Bytes with_characters_to(const Bytes& font, std::uint32_t first, std::uint32_t last, std::uint32_t glyph) {
  SfntTables tables = sfnt_tables(font);
  table_bytes(tables, "cmap") = characters_to(first, last, glyph);
  return assemble_sfnt(tables);
}

}  // namespace font_test
