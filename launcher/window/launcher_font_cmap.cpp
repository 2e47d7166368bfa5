// The character map as the reader looks characters up in it. Its lookup takes the subtable's
// counts and search fields as they stand, so each lookup is repeated here with the same integer
// types and the same read positions, for every character the atlas can ask for (the atlas's
// characters are 16 bits wide; it never asks for 0).
#include "launcher/window/launcher_font_checks.h"

namespace vui_backend::font_check {
namespace {

// cmap: version, subtable count at 2, then 8-byte encoding records from 4 (platform, encoding,
// subtable offset from the table's start).
constexpr std::uint32_t kSubtableCountAt = 2;
constexpr std::uint32_t kFirstEncodingAt = 4;
constexpr std::uint32_t kEncodingBytes = 8;
constexpr std::uint32_t kEncodingIdAt = 2;
constexpr std::uint32_t kSubtableOffsetAt = 4;
// The encodings the reader understands (the last one listed wins).
constexpr std::uint32_t kPlatformUnicode = 0;
constexpr std::uint32_t kPlatformMicrosoft = 3;
constexpr std::uint32_t kMicrosoftUnicodeBmp = 1;
constexpr std::uint32_t kMicrosoftUnicodeFull = 10;

// Subtable formats and their fields.
constexpr std::uint32_t kByteFormat = 0;  // length at 2, one glyph byte per character from 6
constexpr std::uint32_t kByteLengthAt = 2;
constexpr std::uint32_t kByteGlyphsAt = 6;
constexpr std::uint32_t kHighByteFormat = 2;  // the reader stops the program on it
constexpr std::uint32_t kSegmentFormat = 4;   // segCountX2 at 6, search fields, arrays from 14
constexpr std::uint32_t kSegCountAt = 6;
constexpr std::uint32_t kSearchRangeAt = 8;
constexpr std::uint32_t kEntrySelectorAt = 10;
constexpr std::uint32_t kRangeShiftAt = 12;
constexpr std::uint32_t kEndCodesAt = 14;
constexpr std::uint32_t kTrimmedFormat = 6;  // first code at 6, count at 8, glyphs from 10
constexpr std::uint32_t kFirstCodeAt = 6;
constexpr std::uint32_t kCodeCountAt = 8;
constexpr std::uint32_t kTrimmedGlyphsAt = 10;
constexpr std::uint32_t kGroupFormat = 12;  // group count at 12, 12-byte groups from 16
constexpr std::uint32_t kManyToOneFormat = 13;
constexpr std::uint32_t kGroupCountAt = 12;
constexpr std::uint32_t kFirstGroupAt = 16;
constexpr std::uint32_t kGroupBytes = 12;
constexpr std::uint32_t kGroupEndAt = 4;
constexpr std::uint32_t kGroupGlyphAt = 8;

constexpr std::uint32_t kLastCharacter = 0xFFFF;

// The subtable the reader settles on: cmap plus the last understood record's offset, added in
// 32 bits as the reader adds them. 0 when none is understood.
std::uint32_t chosen_subtable(const FontView& font, WindowReads& reads) {
  const std::uint32_t cmap = static_cast<std::uint32_t>(font.cmap.at);
  const std::uint32_t subtables = reads.u16(cmap + kSubtableCountAt);
  std::uint32_t index_map = 0;
  for (std::uint32_t i = 0; i < subtables; ++i) {
    const std::uint64_t record = std::uint64_t{cmap} + kFirstEncodingAt + kEncodingBytes * i;
    const std::uint32_t platform = reads.u16(record);
    const std::uint32_t encoding = reads.u16(record + kEncodingIdAt);
    if (platform == kPlatformUnicode ||
        (platform == kPlatformMicrosoft && (encoding == kMicrosoftUnicodeBmp || encoding == kMicrosoftUnicodeFull))) {
      index_map = cmap + reads.u32(record + kSubtableOffsetAt);
    }
  }
  return index_map;
}

std::uint32_t segment_lookup(WindowReads& reads, std::uint32_t index_map, std::uint32_t c) {
  const std::uint64_t map = index_map;
  const std::uint16_t segcount = static_cast<std::uint16_t>(reads.u16(map + kSegCountAt) >> 1);
  std::uint16_t search_range = static_cast<std::uint16_t>(reads.u16(map + kSearchRangeAt) >> 1);
  std::uint16_t entry_selector = static_cast<std::uint16_t>(reads.u16(map + kEntrySelectorAt));
  const std::uint16_t range_shift = static_cast<std::uint16_t>(reads.u16(map + kRangeShiftAt) >> 1);
  const std::uint32_t end_codes = index_map + kEndCodesAt;
  std::uint32_t search = end_codes;
  if (c >= reads.u16(std::uint64_t{search} + range_shift * 2u)) search += range_shift * 2u;
  search -= 2;
  while (entry_selector != 0) {
    search_range = static_cast<std::uint16_t>(search_range >> 1);
    const std::uint32_t end = reads.u16(std::uint64_t{search} + search_range * 2u);
    if (c > end) search += search_range * 2u;
    --entry_selector;
    // A search field of 0 reads the same place on every further turn (up to 65,535 of them).
    if (search_range == 0) break;
  }
  search += 2;
  const std::uint16_t item = static_cast<std::uint16_t>((search - end_codes) >> 1);
  const std::uint64_t starts = map + kEndCodesAt + segcount * 2u + 2;
  const std::uint32_t start = reads.u16(starts + 2u * item);
  const std::uint32_t last = reads.u16(std::uint64_t{end_codes} + 2u * item);
  if (c < start || c > last) return 0;
  const std::uint64_t range_offsets = map + kEndCodesAt + segcount * 6u + 2 + 2u * item;
  const std::uint32_t offset = reads.u16(range_offsets);
  if (offset == 0) {
    const std::uint64_t deltas = map + kEndCodesAt + segcount * 4u + 2 + 2u * item;
    return static_cast<std::uint16_t>(c + static_cast<std::uint32_t>(reads.s16(deltas)));
  }
  return reads.u16(range_offsets + offset + (c - start) * 2u);
}

std::uint32_t group_lookup(WindowReads& reads, std::uint32_t index_map, std::uint32_t format, std::uint32_t c) {
  const std::uint64_t map = index_map;
  const std::uint32_t groups = reads.u32(map + kGroupCountAt);
  std::int32_t low = 0;
  std::int32_t high = static_cast<std::int32_t>(groups);
  while (low < high) {
    const std::int32_t mid = low + ((high - low) >> 1);
    const std::uint64_t group = map + kFirstGroupAt + static_cast<std::uint64_t>(mid) * kGroupBytes;
    const std::uint32_t start_char = reads.u32(group);
    const std::uint32_t end_char = reads.u32(group + kGroupEndAt);
    if (c < start_char) {
      high = mid;
    } else if (c > end_char) {
      low = mid + 1;
    } else {
      const std::uint32_t start_glyph = reads.u32(group + kGroupGlyphAt);
      return format == kGroupFormat ? start_glyph + c - start_char : start_glyph;
    }
    if (reads.strayed()) break;
  }
  return 0;
}

}  // namespace

std::string character_map_problem(const FontView& font, const std::uint16_t* base_ranges, std::vector<bool>* mapped) {
  mapped->assign(font.glyph_count, false);
  WindowReads reads(font.data, font.cmap.at, font.cmap.end());
  const std::uint32_t index_map = chosen_subtable(font, reads);
  if (index_map == 0) return "its character map has no Unicode subtable";
  const std::uint64_t map = index_map;
  const std::uint32_t format = reads.u16(map);
  if (reads.strayed()) return "its character map's subtable lies outside the map";
  if (format == kHighByteFormat || (format != kByteFormat && format != kSegmentFormat && format != kTrimmedFormat &&
                                    format != kGroupFormat && format != kManyToOneFormat)) {
    return "its character map is in a format the text reader lacks";
  }
  std::vector<bool> drawn(kLastCharacter + 1, false);
  for (std::uint32_t c = 1; c <= kLastCharacter; ++c) {
    std::uint32_t glyph = 0;
    if (format == kByteFormat) {
      const std::int32_t bytes = static_cast<std::int32_t>(reads.u16(map + kByteLengthAt));
      if (static_cast<std::int32_t>(c) < bytes - static_cast<std::int32_t>(kByteGlyphsAt)) glyph = reads.u8(map + kByteGlyphsAt + c);
    } else if (format == kTrimmedFormat) {
      const std::uint32_t first = reads.u16(map + kFirstCodeAt);
      const std::uint32_t count = reads.u16(map + kCodeCountAt);
      if (c >= first && c < first + count) glyph = reads.u16(map + kTrimmedGlyphsAt + (c - first) * 2);
    } else if (format == kSegmentFormat) {
      glyph = segment_lookup(reads, index_map, c);
    } else {
      glyph = group_lookup(reads, index_map, format, c);
    }
    if (reads.strayed()) return "its character map reads outside the map";
    // The reader takes the glyph id as a signed int and checks it against numGlyphs only for
    // the outline, never for the advance widths. Glyph 0 (none) is never asked for.
    if (glyph != 0 && glyph >= font.glyph_count) return "its character map names a glyph the font lacks";
    if (glyph != 0) (*mapped)[glyph] = true;
    drawn[c] = glyph != 0;
  }
  if (base_ranges == nullptr) return {};
  for (const std::uint16_t* r = base_ranges; r[0] != 0 && r[1] != 0; r += 2) {
    for (std::uint32_t c = r[0]; c <= r[1]; ++c) {
      if (drawn[c]) return {};
    }
  }
  return "it has no glyph for any character the launcher writes with it";
}

}  // namespace vui_backend::font_check
