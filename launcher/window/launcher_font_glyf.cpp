// TrueType outlines as the reader reads them: glyph locations (loca) into the glyph table (glyf),
// each glyph's box, a simple glyph's contour ends, flags and coordinates, and a composite glyph's
// parts, which the reader fetches by calling itself once per part.
#include <algorithm>
#include <utility>
#include <vector>

#include "launcher/window/launcher_font_checks.h"

namespace vui_backend::font_check {
namespace {

// head: indexToLocFormat at 50. loca holds numGlyphs + 1 offsets into glyf: 16-bit halves of the
// offset in the short format, 32-bit offsets in the long one.
constexpr std::uint64_t kLocFormatAt = 50;
constexpr std::uint32_t kShortLocations = 0;
constexpr std::uint32_t kLongLocations = 1;
constexpr std::uint64_t kShortLocationBytes = 2;
constexpr std::uint64_t kLongLocationBytes = 4;
constexpr std::uint64_t kShortLocationScale = 2;

// A glyph: numberOfContours, then its box (xMin, yMin, xMax, yMax), 10 bytes in all; a simple
// glyph goes on with endPtsOfContours, instructionLength, instructions, flags, x and y; a
// composite one (numberOfContours below 0) with its parts.
constexpr std::uint64_t kGlyphHeaderBytes = 10;
constexpr std::uint64_t kXMinAt = 2;
constexpr std::uint64_t kYMinAt = 4;
constexpr std::uint64_t kXMaxAt = 6;
constexpr std::uint64_t kYMaxAt = 8;

// Simple glyph point flags.
constexpr std::uint32_t kOnCurve = 0x01;
constexpr std::uint32_t kXShortVector = 0x02;
constexpr std::uint32_t kYShortVector = 0x04;
constexpr std::uint32_t kRepeatFlag = 0x08;
constexpr std::uint32_t kXSameOrPositive = 0x10;
constexpr std::uint32_t kYSameOrPositive = 0x20;

// Composite part: flags, glyph index, two arguments (bytes or words), then an optional scale.
constexpr std::uint64_t kPartHeaderBytes = 4;
constexpr std::uint32_t kArgsAreWords = 0x0001;
constexpr std::uint32_t kArgsAreXyValues = 0x0002;
constexpr std::uint32_t kHaveScale = 0x0008;
constexpr std::uint32_t kMoreComponents = 0x0020;
constexpr std::uint32_t kHaveXyScale = 0x0040;
constexpr std::uint32_t kHaveTwoByTwo = 0x0080;

// The reader calls itself once per level of parts, with no limit of its own.
constexpr int kMaxCompositeDepth = 16;

struct Outline {
  std::uint32_t points = 0;  // the vertices the reader may return for a simple glyph
  std::uint32_t contours = 0;
  std::vector<std::uint16_t> parts;
};

std::string simple_glyph_problem(WindowReads& reads, std::uint64_t at, std::uint32_t contours, Outline* outline) {
  const std::uint64_t end_points = at + kGlyphHeaderBytes;
  const std::uint32_t instructions = reads.u16(end_points + contours * 2u);
  std::uint64_t p = end_points + contours * 2u + 2 + instructions;
  const std::uint32_t n = 1 + reads.u16(end_points + contours * 2u - 2);
  if (reads.strayed()) return "a glyph is cut short";
  std::vector<std::uint8_t> flags(n);
  std::uint32_t flag = 0;
  std::uint32_t repeat = 0;
  for (std::uint32_t i = 0; i < n && !reads.strayed(); ++i) {
    if (repeat == 0) {
      flag = reads.u8(p++);
      if ((flag & kRepeatFlag) != 0) repeat = reads.u8(p++);
    } else {
      --repeat;
    }
    flags[i] = static_cast<std::uint8_t>(flag);
  }
  for (const auto& [short_vector, same_or_positive] :
       {std::pair{kXShortVector, kXSameOrPositive}, std::pair{kYShortVector, kYSameOrPositive}}) {
    for (std::uint32_t i = 0; i < n; ++i) {
      if ((flags[i] & short_vector) != 0) {
        p += 1;
      } else if ((flags[i] & same_or_positive) == 0) {
        p += 2;
      }
    }
  }
  if (!reads.inside(at, p - at)) return "a glyph's points run past its end";
  // Contour starts, walked as the reader walks them: one that starts off the curve looks at the
  // point after it, which past the last point lies outside the reader's own array.
  std::uint32_t next_move = 0;
  std::uint32_t contour = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (next_move != i) continue;
    if ((flags[i] & kOnCurve) == 0) {
      if (i + 1 == n) return "a glyph's outline ends on a lone off-curve point";
      if ((flags[i + 1] & kOnCurve) != 0) ++i;
    }
    next_move = 1 + reads.u16(end_points + 2u * contour++);
  }
  outline->points = n + 2 * contours;
  outline->contours = contours;
  return {};
}

std::string composite_glyph_problem(WindowReads& reads, std::uint64_t at, Outline* outline) {
  std::uint64_t p = at + kGlyphHeaderBytes;
  std::uint32_t flags = 0;
  do {
    flags = reads.u16(p);
    outline->parts.push_back(static_cast<std::uint16_t>(reads.u16(p + 2)));
    // Parts placed by matching points stop the reader on an assertion.
    if ((flags & kArgsAreXyValues) == 0) return "a composite glyph places a part by matching points";
    std::uint64_t bytes = kPartHeaderBytes + ((flags & kArgsAreWords) != 0 ? 4 : 2);
    if ((flags & kHaveScale) != 0) {
      bytes += 2;
    } else if ((flags & kHaveXyScale) != 0) {
      bytes += 4;
    } else if ((flags & kHaveTwoByTwo) != 0) {
      bytes += 8;
    }
    if (!reads.inside(p, bytes)) return "a composite glyph is cut short";
    p += bytes;
  } while ((flags & kMoreComponents) != 0);
  return {};
}

std::string glyph_problem(const FontView& font, std::uint64_t at, std::uint64_t end, Outline* outline) {
  WindowReads reads(font.data, at, end);
  if (!reads.inside(at, kGlyphHeaderBytes)) return "a glyph is cut short";
  // A box whose minimum lies above its maximum gives the atlas a rectangle of negative size.
  if (reads.s16(at + kXMinAt) > reads.s16(at + kXMaxAt) || reads.s16(at + kYMinAt) > reads.s16(at + kYMaxAt)) {
    return "a glyph's box is inside out";
  }
  const std::int32_t contours = reads.s16(at);
  if (contours > 0) return simple_glyph_problem(reads, at, static_cast<std::uint32_t>(contours), outline);
  if (contours < 0) return composite_glyph_problem(reads, at, outline);
  return {};
}

// The points and contours a glyph expands to through its parts (the reader fetches a part by
// calling itself, so a part that contains its own glyph never returns).
struct Expansion {
  enum class State : std::uint8_t { kNew, kOpen, kDone };
  const std::vector<Outline>& outlines;
  std::vector<State> state = std::vector<State>(outlines.size(), State::kNew);
  std::vector<GlyphWork> work = std::vector<GlyphWork>(outlines.size());
  std::vector<int> depth = std::vector<int>(outlines.size(), 0);  // levels of parts below
};

std::string expansion_problem(Expansion& x, std::uint32_t glyph, int level) {
  if (glyph >= x.outlines.size()) return {};  // the reader returns no outline for it
  if (x.state[glyph] == Expansion::State::kOpen) return "a composite glyph contains itself";
  if (x.state[glyph] == Expansion::State::kDone) {
    return level + x.depth[glyph] > kMaxCompositeDepth ? "its composite glyphs nest too deep" : "";
  }
  if (level > kMaxCompositeDepth) return "its composite glyphs nest too deep";
  x.state[glyph] = Expansion::State::kOpen;
  std::uint64_t points = x.outlines[glyph].points;
  std::uint64_t contours = x.outlines[glyph].contours;
  std::uint64_t copies = 0;
  int depth = 0;
  for (const std::uint16_t part : x.outlines[glyph].parts) {
    if (std::string problem = expansion_problem(x, part, level + 1); !problem.empty()) return problem;
    copies = add_count(copies, 1);
    if (part >= x.outlines.size()) continue;
    const GlyphWork& w = x.work[part];
    points += w.points;
    contours += w.contours;
    // The reader joins a part with points into a new copy of everything so far.
    copies = add_count(copies, add_count(w.copies, w.points > 0 ? points : 0));
    depth = std::max(depth, x.depth[part] + 1);
    if (points > kMaxOutlinePoints) return "a composite glyph has too many points";
  }
  // Every contour has a point, so the contours stay within the points' bound.
  x.work[glyph] = GlyphWork{static_cast<std::uint32_t>(points), static_cast<std::uint32_t>(contours), copies, 0};
  x.depth[glyph] = depth;
  x.state[glyph] = Expansion::State::kDone;
  return {};
}

}  // namespace

std::string glyph_table_problem(const FontView& font, std::vector<GlyphWork>* work) {
  WindowReads head(font.data, font.head.at, font.head.end());
  const std::uint32_t format = head.u16(font.head.at + kLocFormatAt);
  if (format != kShortLocations && format != kLongLocations) return "its glyph locations are in an unknown format";
  const std::uint64_t entry_bytes = format == kShortLocations ? kShortLocationBytes : kLongLocationBytes;
  const std::uint64_t entries = std::uint64_t{font.glyph_count} + 1;
  if (entries * entry_bytes > font.loca.length) return "its glyph locations are cut short";

  WindowReads loca(font.data, font.loca.at, font.loca.end());
  std::vector<std::uint64_t> offsets(entries);
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::uint64_t at = font.loca.at + i * entry_bytes;
    offsets[i] = format == kShortLocations ? loca.u16(at) * kShortLocationScale : loca.u32(at);
    if (offsets[i] > font.glyf.length) return "a glyph lies outside the glyph table";
    if (i > 0 && offsets[i] < offsets[i - 1]) return "its glyph locations run backwards";
  }

  std::vector<Outline> outlines(font.glyph_count);
  for (std::uint32_t g = 0; g < font.glyph_count; ++g) {
    if (offsets[g] == offsets[g + 1]) continue;  // no outline: the reader reads nothing of it
    const std::uint64_t at = font.glyf.at + offsets[g];
    if (std::string problem = glyph_problem(font, at, font.glyf.at + offsets[g + 1], &outlines[g]); !problem.empty()) {
      return problem;
    }
  }
  Expansion expansion{outlines};
  for (std::uint32_t g = 0; g < font.glyph_count; ++g) {
    if (std::string problem = expansion_problem(expansion, g, 0); !problem.empty()) return problem;
  }
  *work = std::move(expansion.work);
  return {};
}

}  // namespace vui_backend::font_check
