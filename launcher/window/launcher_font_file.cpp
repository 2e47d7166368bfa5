#include "launcher/window/launcher_font_file.h"

#include <cstdio>

#include "launcher/window/launcher_font_checks.h"
#include "launcher/window/launcher_font_ranges.h"
#include "platform/printable_text.h"
#include "platform/regular_file.h"

// The same TrueType reader the atlas builds with (Dear ImGui's package builds its atlas on the
// system's stb library, not on the copy of the reader it ships), compiled privately here: what
// it accepts is what the atlas will accept. It is only given a font once the checks have
// walked every offset it will follow.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace vui_backend {
namespace {

// The sfnt layout: an offset table (version, table count, three search fields) followed by one
// record per table (tag, checksum, offset, length); all numbers big-endian.
constexpr std::size_t kOffsetTableBytes = 12;
constexpr std::size_t kTableCountAt = 4;
constexpr std::size_t kTableRecordBytes = 16;
constexpr std::size_t kRecordOffsetAt = 8;
constexpr std::size_t kRecordLengthAt = 12;
// A collection header: "ttcf", version, font count, then the offset of each font.
constexpr std::size_t kCollectionFirstFontAt = 12;
constexpr std::size_t kCollectionHeaderBytes = 16;
// The character map: version, subtable count, then one 8-byte encoding record per subtable.
constexpr std::size_t kCmapHeaderBytes = 4;
constexpr std::size_t kCmapCountAt = 2;
constexpr std::size_t kCmapRecordBytes = 8;
// The atlas's characters are 16 bits wide.
constexpr std::size_t kCharacterCount = 0x10000;

// Tables the reader reads at fixed places, with the bytes it reads of each.
struct FixedTable {
  const char* tag;
  std::uint32_t least_bytes;
};
constexpr FixedTable kFixedTables[] = {
    {"head", 54},  // indexToLocFormat at 50
    {"hhea", 36},  // numberOfHMetrics at 34
    {"maxp", 6},   // numGlyphs at 4
};

std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t be16(const unsigned char* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }

bool tag_is(const unsigned char* p, const char* tag) {
  return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3];
}

// The problem with the table directory of the font at font_at, or empty when every table lies
// inside the bytes with at least the bytes the reader takes from it.
std::string table_problem(const unsigned char* data, std::size_t size, std::size_t font_at) {
  const std::uint64_t tables = be16(data + font_at + kTableCountAt);
  if (font_at + kOffsetTableBytes + tables * kTableRecordBytes > size) return "its table directory is cut short";
  for (std::uint64_t i = 0; i < tables; ++i) {
    const unsigned char* record = data + font_at + kOffsetTableBytes + i * kTableRecordBytes;
    const std::uint64_t at = be32(record + kRecordOffsetAt);
    const std::uint64_t length = be32(record + kRecordLengthAt);
    if (at + length > size) return "a table lies outside the file";
    for (const FixedTable& fixed : kFixedTables) {
      if (tag_is(record, fixed.tag) && length < fixed.least_bytes) return "a table is too short";
    }
    if (tag_is(record, "cmap") &&
        (length < kCmapHeaderBytes || kCmapHeaderBytes + be16(data + at + kCmapCountAt) * kCmapRecordBytes > length)) {
      return "its character map is cut short";
    }
  }
  return {};
}

// Every table the atlas reads glyphs through, in the order that keeps each check's own reads
// safe: the character map first (the CFF check runs only the glyphs it maps), the CFF outlines
// before the reader's set-up (which parses them), the rest after it. Fills *work per glyph.
std::string glyph_data_problem(const unsigned char* data, std::size_t size, std::size_t font_at,
                               const std::uint16_t* base_ranges, std::vector<font_check::GlyphWork>* work) {
  using namespace font_check;
  const FontView font = view_font(data, size, font_at);
  const bool outlines_found = font.truetype_outlines() ? font.loca.found() : font.cff.found();
  if (!font.cmap.found() || !font.head.found() || !font.hhea.found() || !font.hmtx.found() || !outlines_found) {
    return "a table the text needs is missing";
  }
  std::vector<bool> mapped;
  if (std::string problem = character_map_problem(font, base_ranges, &mapped); !problem.empty()) return problem;
  if (!font.truetype_outlines()) {
    if (std::string problem = cff_problem(font, mapped, work); !problem.empty()) return problem;
  }
  stbtt_fontinfo info{};
  if (stbtt_InitFont(&info, data, static_cast<int>(font_at)) == 0) return "a table the text needs is missing";
  if (std::string problem = metrics_problem(font); !problem.empty()) return problem;
  if (font.truetype_outlines()) return glyph_table_problem(font, work);
  return {};
}

// font_bytes_problem with where the font starts and what each of its glyphs costs to draw.
std::string checked_font(const unsigned char* data, std::size_t size, const std::uint16_t* base_ranges,
                         std::size_t* font_at, std::vector<font_check::GlyphWork>* work) {
  if (size == 0) return "empty file";
  if (size < kOffsetTableBytes) return "too short for a font";
  *font_at = 0;
  if (tag_is(data, "ttcf")) {
    if (size < kCollectionHeaderBytes) return "too short for a font";
    *font_at = be32(data + kCollectionFirstFontAt);
    if (*font_at > size - kOffsetTableBytes) return "its first font lies outside the file";
  }
  if (stbtt_GetFontOffsetForIndex(data, 0) != static_cast<int>(*font_at)) return "not a TrueType or OpenType font";
  if (std::string problem = table_problem(data, size, *font_at); !problem.empty()) return problem;
  return glyph_data_problem(data, size, *font_at, base_ranges, work);
}

// The characters the atlas draws from a checked font, as it picks them: each character of the
// ranges once (up to the first pair that starts or ends at 0), when the font has a glyph for it.
AtlasWork work_over_ranges(const unsigned char* data, std::size_t font_at,
                           const std::vector<font_check::GlyphWork>& work, const std::uint16_t* ranges) {
  AtlasWork total;
  stbtt_fontinfo info{};
  if (ranges == nullptr || stbtt_InitFont(&info, data, static_cast<int>(font_at)) == 0) return total;
  std::vector<bool> seen(kCharacterCount, false);
  for (const std::uint16_t* range = ranges; range[0] != 0 && range[1] != 0; range += 2) {
    for (std::uint32_t c = range[0]; c <= range[1]; ++c) {
      if (seen[c]) continue;
      seen[c] = true;
      const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(c));
      if (glyph == 0) continue;
      ++total.glyphs;
      if (static_cast<std::size_t>(glyph) >= work.size()) continue;  // no outline to draw
      const font_check::GlyphWork& w = work[static_cast<std::size_t>(glyph)];
      total.points += w.points;
      total.contours += w.contours;
      total.copies = font_check::add_count(total.copies, w.copies);
      total.steps = font_check::add_count(total.steps, w.steps);
    }
  }
  return total;
}

// Names the whole budget, not what the fonts before it left, so the line reads the same whatever
// fonts sit beside it.
std::string over_budget(const char* what, std::uint64_t budget, std::uint64_t asked) {
  return "its glyphs would take the font atlas past its budget of " + std::to_string(budget) + " " + what +
         ": it asks for " + std::to_string(asked);
}

}  // namespace

std::string AtlasBudget::take(const AtlasWork& work) {
  if (work.glyphs > left_.glyphs) return over_budget("glyphs", kAtlasBudget.glyphs, work.glyphs);
  if (work.points > left_.points) return over_budget("points", kAtlasBudget.points, work.points);
  if (work.contours > left_.contours) return over_budget("contours", kAtlasBudget.contours, work.contours);
  if (work.copies > left_.copies) return over_budget("points copied", kAtlasBudget.copies, work.copies);
  if (work.steps > left_.steps) return over_budget("charstring steps", kAtlasBudget.steps, work.steps);
  left_.glyphs -= work.glyphs;
  left_.points -= work.points;
  left_.contours -= work.contours;
  left_.copies -= work.copies;
  left_.steps -= work.steps;
  return {};
}

std::string font_bytes_problem(const unsigned char* data, std::size_t size, const std::uint16_t* base_ranges) {
  std::size_t font_at = 0;
  std::vector<font_check::GlyphWork> work;
  return checked_font(data, size, base_ranges, &font_at, &work);
}

AtlasWork font_atlas_work(const unsigned char* data, std::size_t size, const std::uint16_t* ranges) {
  std::size_t font_at = 0;
  std::vector<font_check::GlyphWork> work;
  if (!checked_font(data, size, nullptr, &font_at, &work).empty()) return {};
  return work_over_ranges(data, font_at, work, ranges);
}

std::string font_slot_problem(const unsigned char* data, std::size_t size, const FontSlot& slot, AtlasBudget* budget) {
  std::size_t font_at = 0;
  std::vector<font_check::GlyphWork> work;
  if (std::string problem = checked_font(data, size, slot.base ? slot.ranges : nullptr, &font_at, &work); !problem.empty()) {
    return problem;
  }
  return budget->take(work_over_ranges(data, font_at, work, slot.ranges));
}

std::vector<unsigned char> read_font_file(const std::string& path, const FontSlot& slot, AtlasBudget* budget) {
  std::vector<unsigned char> bytes;
  gbavantro::platform::ReadFailure failure;
  std::string problem;
  if (!gbavantro::platform::read_regular_file(path, kMaxFontFileBytes, &bytes, &failure)) {
    if (slot.presence == FontPresence::kOptional && gbavantro::platform::is_missing(failure)) return {};
    problem = failure.reason.empty() ? "not readable" : failure.reason;
  } else {
    problem = font_slot_problem(bytes.data(), bytes.size(), slot, budget);
  }
  if (problem.empty()) return bytes;
  std::fprintf(stderr, "[vui] font %s not used (%s); the built-in font stands in\n",
               gbavantro::platform::printable(path).c_str(), problem.c_str());
  return {};
}

FontSlot atlas_slot(AtlasSlot slot) {
  switch (slot) {
    case AtlasSlot::kLatin: return FontSlot{kLatinRanges, true, FontPresence::kShipped};
    case AtlasSlot::kJapanese: return FontSlot{japanese_ranges(), false, FontPresence::kOptional};
    case AtlasSlot::kSymbols: break;
  }
  return FontSlot{kSymbolRanges, false, FontPresence::kShipped};
}

FontFiles read_font_files(const FontPaths& paths) {
  AtlasBudget budget;
  FontFiles files;
  files.latin = read_font_file(paths.latin, atlas_slot(AtlasSlot::kLatin), &budget);
  files.japanese = read_font_file(paths.japanese, atlas_slot(AtlasSlot::kJapanese), &budget);
  files.symbols = read_font_file(paths.symbols, atlas_slot(AtlasSlot::kSymbols), &budget);
  return files;
}

}  // namespace vui_backend
