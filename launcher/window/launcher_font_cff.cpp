// A CFF font's set-up as the reader does it (header, the four leading INDEXes, the Top DICT's
// CharStrings, Private, FDArray and FDSelect), then every glyph the character map can give run
// through its charstring.
#include "launcher/window/launcher_font_cff.h"

namespace vui_backend::font_check {
namespace {

// The reader sizes its CFF buffer at 512 MiB whatever the table's length.
constexpr std::int64_t kReaderCffBytes = std::int64_t{512} << 20;
// Header: major, minor, hdrSize (where the Name INDEX starts).
constexpr std::int64_t kHeaderSizeAt = 2;
// Top DICT keys the reader looks up (12 x escaped ones are 0x100 | x).
constexpr std::uint32_t kCharStringsKey = 17;
constexpr std::uint32_t kCharstringTypeKey = 0x100 | 6;
constexpr std::uint32_t kFdArrayKey = 0x100 | 36;
constexpr std::uint32_t kFdSelectKey = 0x100 | 37;
constexpr std::uint32_t kType2Charstrings = 2;
// FDSelect: format byte, then one FD index per glyph (format 0) or, for format 3, a range count,
// ranges of (first glyph, FD index) and a sentinel glyph, first glyphs 16 bits wide.
constexpr std::uint32_t kFdSelectPerGlyph = 0;
constexpr std::uint32_t kFdSelectRanges = 3;
// The atlas has the reader run a glyph's charstring five times: for its box while packing, and
// while drawing it for its box twice, its point count and its points.
constexpr std::uint64_t kCharstringRunsPerGlyph = 5;

struct TopDict {
  std::uint32_t charstrings_at = 0;
  std::uint32_t charstring_type = kType2Charstrings;
  std::uint32_t fd_array_at = 0;
  std::uint32_t fd_select_at = 0;
};

// The font dictionary of every glyph below glyph_count, as the reader's lookup finds it; -1
// where it finds none (the reader then asserts, once the glyph calls a local subroutine).
std::vector<std::int32_t> font_dict_of_glyphs(CffReads& reads, CffBuffer select, std::int64_t glyphs) {
  std::vector<std::int32_t> dicts(static_cast<std::size_t>(glyphs), -1);
  reads.seek(select, 0);
  const std::uint32_t format = reads.get8(select);
  if (format == kFdSelectPerGlyph) {
    for (std::int64_t g = 0; g < glyphs && !reads.failed(); ++g) dicts[static_cast<std::size_t>(g)] = static_cast<std::int32_t>(reads.get8(select));
  } else if (format == kFdSelectRanges) {
    // The reader takes the first range that holds the glyph, each range starting where the one
    // before it ended; ranges in order let one pass hand every glyph its dictionary.
    const std::uint32_t ranges = reads.get(select, 2);
    std::int64_t start = reads.get(select, 2);
    for (std::uint32_t i = 0; i < ranges && !reads.failed(); ++i) {
      const std::int32_t dict = static_cast<std::int32_t>(reads.get8(select));
      const std::int64_t end = reads.get(select, 2);
      for (std::int64_t g = start; g < end && g < glyphs; ++g) {
        if (dicts[static_cast<std::size_t>(g)] < 0) dicts[static_cast<std::size_t>(g)] = dict;
      }
      if (end < start) reads.fail("its CFF font selection has ranges out of order");
      start = end;
    }
  }
  return dicts;
}

// CID-keyed fonts: the FDArray and FDSelect, every glyph's dictionary and their subroutines.
void read_font_dicts(CffReads& reads, CffBuffer b, const TopDict& top, std::int64_t glyphs, CffOutlines* outlines) {
  if (top.fd_select_at == 0) {
    reads.fail("its CFF outlines have font dictionaries and no selection among them");
    return;
  }
  reads.seek(b, static_cast<std::int32_t>(top.fd_array_at));
  const CffBuffer font_dicts = reads.index_at_cursor(b);
  reads.check_index(font_dicts);
  const CffBuffer select = reads.range(b, static_cast<std::int32_t>(top.fd_select_at), b.size - static_cast<std::int32_t>(top.fd_select_at));
  outlines->cid_keyed = select.size != 0;
  if (!outlines->cid_keyed) return;
  outlines->font_dict_of_glyph = font_dict_of_glyphs(reads, select, glyphs);
  CffBuffer counted = font_dicts;
  const std::int64_t dict_count = reads.index_count(counted);
  for (std::int64_t d = 0; d < dict_count && !reads.failed(); ++d) {
    outlines->font_dict_subrs.push_back(reads.private_subrs(b, reads.index_entry(font_dicts, d)));
  }
  for (const std::int32_t dict : outlines->font_dict_of_glyph) {
    if (dict < 0 || dict >= dict_count) reads.fail("its CFF font selection names a font dictionary the font lacks");
  }
}

// The reader's CFF set-up, step for step.
CffOutlines read_outlines(CffReads& reads, const FontView& font) {
  CffOutlines outlines;
  CffBuffer b{font.cff.at, kReaderCffBytes, static_cast<std::int64_t>(font.cff.length), 0};
  reads.skip(b, kHeaderSizeAt);
  reads.seek(b, reads.get8(b));
  reads.check_index(reads.index_at_cursor(b));  // Name INDEX
  const CffBuffer top_dicts = reads.index_at_cursor(b);
  reads.check_index(top_dicts);
  CffBuffer top_dict = reads.index_entry(top_dicts, 0);
  reads.check_index(reads.index_at_cursor(b));  // String INDEX
  outlines.global_subrs = reads.index_at_cursor(b);
  reads.check_index(outlines.global_subrs);

  TopDict top;
  reads.dict_ints(top_dict, kCharStringsKey, 1, &top.charstrings_at);
  reads.dict_ints(top_dict, kCharstringTypeKey, 1, &top.charstring_type);
  reads.dict_ints(top_dict, kFdArrayKey, 1, &top.fd_array_at);
  reads.dict_ints(top_dict, kFdSelectKey, 1, &top.fd_select_at);
  outlines.subrs = reads.private_subrs(b, top_dict);
  if (reads.failed()) return outlines;
  if (top.charstring_type != kType2Charstrings) reads.fail("its CFF outlines are not Type 2 charstrings");
  if (top.charstrings_at == 0) reads.fail("its CFF outlines have no charstrings");
  if (reads.failed()) return outlines;

  reads.seek(b, static_cast<std::int32_t>(top.charstrings_at));
  outlines.charstrings = reads.index_at_cursor(b);
  reads.check_index(outlines.charstrings);
  CffBuffer counted = outlines.charstrings;
  const std::int64_t glyphs = reads.index_count(counted);
  // The reader asserts when asked for a charstring past the last, and the character map may
  // name any glyph below numGlyphs.
  if (glyphs < font.glyph_count) reads.fail("its CFF outlines hold fewer glyphs than the font lists");
  if (top.fd_array_at != 0 && !reads.failed()) read_font_dicts(reads, b, top, glyphs, &outlines);
  return outlines;
}

}  // namespace

std::string cff_problem(const FontView& font, const std::vector<bool>& mapped, std::vector<GlyphWork>* work) {
  if (!font.cff.found()) return "a table the text needs is missing";
  CffReads reads(font.data);
  const CffOutlines outlines = read_outlines(reads, font);
  std::uint64_t font_steps = 0;
  work->assign(mapped.size(), GlyphWork{});
  for (std::uint32_t g = 0; g < mapped.size() && !reads.failed(); ++g) {
    if (!mapped[g]) continue;
    (*work)[g] = run_charstring(reads, outlines, g, &font_steps);
    (*work)[g].steps *= kCharstringRunsPerGlyph;
  }
  return reads.problem();
}

}  // namespace vui_backend::font_check
