// The font's tables as the reader finds them, and the metrics the atlas reads for every glyph.
#include "launcher/window/launcher_font_checks.h"

namespace vui_backend::font_check {
namespace {

// The sfnt table directory: the table count at 4, records of 16 bytes from 12 (tag, checksum,
// offset, length).
constexpr std::uint64_t kTableCountAt = 4;
constexpr std::uint64_t kFirstRecordAt = 12;
constexpr std::uint64_t kRecordBytes = 16;
constexpr std::uint64_t kRecordOffsetAt = 8;
constexpr std::uint64_t kRecordLengthAt = 12;
// maxp: numGlyphs at 4; without the table the reader assumes the most a glyph id can name.
constexpr std::uint64_t kMaxpGlyphCountAt = 4;
constexpr std::uint32_t kGlyphCountWithoutMaxp = 0xFFFF;
// hhea: ascender at 4, descender at 6, numberOfHMetrics at 34. hmtx: a 4-byte record (advance,
// left side bearing) per long metric, then a 2-byte left side bearing per further glyph.
constexpr std::uint64_t kAscenderAt = 4;
constexpr std::uint64_t kDescenderAt = 6;
constexpr std::uint64_t kLongMetricCountAt = 34;
constexpr std::uint64_t kLongMetricBytes = 4;
constexpr std::uint64_t kShortMetricBytes = 2;

TableSpan find_table(WindowReads& reads, std::uint64_t font_at, const char* tag) {
  const std::uint32_t tables = reads.u16(font_at + kTableCountAt);
  for (std::uint32_t i = 0; i < tables; ++i) {
    const std::uint64_t record = font_at + kFirstRecordAt + i * kRecordBytes;
    if (reads.u8(record) == static_cast<unsigned char>(tag[0]) && reads.u8(record + 1) == static_cast<unsigned char>(tag[1]) &&
        reads.u8(record + 2) == static_cast<unsigned char>(tag[2]) && reads.u8(record + 3) == static_cast<unsigned char>(tag[3])) {
      return TableSpan{reads.u32(record + kRecordOffsetAt), reads.u32(record + kRecordLengthAt)};
    }
  }
  return {};
}

}  // namespace

FontView view_font(const unsigned char* data, std::size_t size, std::size_t font_at) {
  WindowReads reads(data, 0, size);
  FontView font;
  font.data = data;
  font.size = size;
  font.head = find_table(reads, font_at, "head");
  font.hhea = find_table(reads, font_at, "hhea");
  font.maxp = find_table(reads, font_at, "maxp");
  font.hmtx = find_table(reads, font_at, "hmtx");
  font.cmap = find_table(reads, font_at, "cmap");
  font.loca = find_table(reads, font_at, "loca");
  font.glyf = find_table(reads, font_at, "glyf");
  font.cff = find_table(reads, font_at, "CFF ");
  font.glyph_count = font.maxp.found() ? reads.u16(font.maxp.at + kMaxpGlyphCountAt) : kGlyphCountWithoutMaxp;
  return font;
}

std::string metrics_problem(const FontView& font) {
  WindowReads hhea(font.data, font.hhea.at, font.hhea.end());
  // The atlas scales by the pixel height over ascender minus descender: zero or less gives an
  // infinite or mirrored scale, and glyph boxes of negative size.
  if (hhea.s16(font.hhea.at + kAscenderAt) - hhea.s16(font.hhea.at + kDescenderAt) <= 0) {
    return "its line height is not above zero";
  }
  // Every glyph id the character map may give (below glyph_count, character_map_problem) has an
  // advance: with no long metric at all the reader reads the four bytes before the table.
  const std::uint64_t long_metrics = hhea.u16(font.hhea.at + kLongMetricCountAt);
  const std::uint64_t short_metrics = font.glyph_count > long_metrics ? font.glyph_count - long_metrics : 0;
  if (hhea.strayed() || long_metrics == 0 ||
      long_metrics * kLongMetricBytes + short_metrics * kShortMetricBytes > font.hmtx.length) {
    return "its horizontal metrics are cut short";
  }
  return {};
}

}  // namespace vui_backend::font_check
