/*
 * Builds a complete OpenType font in memory and records where its CFF parts landed, so that a
 * caller can damage one known byte. Glyph programs are written through Charstring's chained calls,
 * gathered in a CffSpec and passed to build_cff_font. cff_table works out the offsets before it
 * writes the DICTs that hold them, which relies on DICT entries of fixed size. Its offsets count
 * from the start of the CFF table until build_cff_font has placed that table and turns them into
 * file offsets.
 */
#include "launcher/fonts/cff_font.h"

#include <cstring>
#include <string>

namespace font_test {
namespace {

constexpr std::uint8_t kLongIntOperand = 29;  // DICT operand: a 32-bit integer follows
constexpr std::uint8_t kShortIntOperand = 28;  // charstring operand: a 16-bit integer follows
constexpr std::uint8_t kEscape = 12;
constexpr std::uint8_t kCharStringsKey = 17;
constexpr std::uint8_t kPrivateKey = 18;
constexpr std::uint8_t kSubrsKey = 19;
constexpr std::uint8_t kFdArrayKey = 36;   // escaped
constexpr std::uint8_t kFdSelectKey = 37;  // escaped
constexpr std::size_t kPrivateDictBytes = 6;

// A CFF INDEX with the smallest offset size that holds its last offset.
Bytes cff_index(const std::vector<Bytes>& items) {
  // An empty index is the two count bytes alone. Offsets count from the byte before the data, so
  // the first is 1, and one more than the item count is written to mark the end of the last item.
  // One 6-byte item gives offset size 1, offsets 1 and 7, and 2 + 1 + 2 + 6 = 11 bytes.
  Bytes out;
  append16(out, static_cast<std::uint32_t>(items.size()));
  if (items.empty()) return out;
  std::uint32_t total = 1;
  for (const Bytes& item : items) total += static_cast<std::uint32_t>(item.size());
  const std::uint32_t offset_size = total < 0x100 ? 1 : total < 0x10000 ? 2 : 4;
  out.push_back(static_cast<unsigned char>(offset_size));
  std::uint32_t offset = 1;
  for (std::size_t i = 0; i <= items.size(); ++i) {
    for (std::uint32_t byte = offset_size; byte-- > 0;) out.push_back(static_cast<unsigned char>(offset >> (8 * byte)));
    if (i < items.size()) offset += static_cast<std::uint32_t>(items[i].size());
  }
  for (const Bytes& item : items) append(out, item);
  return out;
}

// A DICT entry whose operands are 32-bit integers (fixed size, so offsets can be filled in later).
void dict_entry(Bytes& dict, std::initializer_list<std::uint32_t> operands, std::uint8_t key, bool escaped = false) {
  // An operand takes 5 bytes whatever its value, and the key 1, or 2 when escaped: 6 bytes for
  // CharStrings, 11 for Private, 7 for FDArray or FDSelect. cff_table adds up these sizes before
  // the values are known.
  for (const std::uint32_t v : operands) {
    dict.push_back(kLongIntOperand);
    append32(dict, v);
  }
  if (escaped) dict.push_back(kEscape);
  dict.push_back(key);
}

Bytes cff_table(const CffSpec& spec, CffFont* font) {
  const std::uint32_t glyphs = static_cast<std::uint32_t>(spec.charstrings.size());
  const Bytes name_index = cff_index({Bytes{'V', 'a', 'n', 't', 'r', 'o'}});
  const Bytes string_index = cff_index({});
  const Bytes global_index = cff_index(spec.global_subrs);
  const Bytes charstrings_index = cff_index(spec.charstrings);
  const Bytes local_index = cff_index(spec.local_subrs);
  // Top DICT: CharStrings, then Private (plain) or FDArray and FDSelect (CID-keyed).
  const std::size_t top_dict_bytes = spec.cid_keyed ? 6 + 7 + 7 : 6 + 11;
  const std::size_t header_bytes = 4;
  const std::size_t top_index_bytes = 2 + 1 + 2 + top_dict_bytes;
  // The running position must follow the order of the appends below. In a plain font 4 + 11 + 22 +
  // 2 puts the global subroutines at 39; the CID-keyed Top DICT is 3 bytes longer, so there they
  // start at 42.
  std::size_t at = header_bytes + name_index.size() + top_index_bytes + string_index.size();
  const std::size_t global_at = at;
  const std::size_t charstrings_at = (at += global_index.size());
  at += charstrings_index.size();
  Bytes fd_array, fd_select;
  std::size_t fd_array_at = 0, fd_select_at = 0;
  if (spec.cid_keyed) {
    fd_array_at = at;
    // Must equal the size of cff_index({private_entry}), which can be built only once private_at
    // is known.
    at += 2 + 1 + 2 + 11;  // one font dictionary: Private
    fd_select_at = at;
    fd_select = {3, 0, 1, 0, 0, 0};  // format 3, one range from glyph 0 to font dictionary 0
    append16(fd_select, glyphs);     // sentinel
    at += fd_select.size();
  }
  const std::size_t private_at = at;
  const std::size_t local_at = private_at + kPrivateDictBytes;

  Bytes top_dict;
  dict_entry(top_dict, {static_cast<std::uint32_t>(charstrings_at)}, kCharStringsKey);
  Bytes private_entry;
  dict_entry(private_entry, {kPrivateDictBytes, static_cast<std::uint32_t>(private_at)}, kPrivateKey);
  if (spec.cid_keyed) {
    dict_entry(top_dict, {static_cast<std::uint32_t>(fd_array_at)}, kFdArrayKey, true);
    dict_entry(top_dict, {static_cast<std::uint32_t>(fd_select_at)}, kFdSelectKey, true);
    fd_array = cff_index({private_entry});
  } else {
    append(top_dict, private_entry);
  }
  Bytes private_dict;
  // Subrs counts from the start of the Private DICT, so 6 means right behind it. Without local
  // subroutines the value is 0, but the entry keeps the 6 bytes that local_at was computed with.
  dict_entry(private_dict, {static_cast<std::uint32_t>(spec.local_subrs.empty() ? 0 : kPrivateDictBytes)}, kSubrsKey);

  Bytes cff;
  cff.reserve(local_at + local_index.size());
  cff = {1, 0, static_cast<unsigned char>(header_bytes), 4};
  append(cff, name_index);
  // The index's count, offset size and two one-byte offsets take 5 bytes. One more skips the
  // operand's prefix, 29, to reach the offset itself.
  font->top_dict_at = cff.size() + 5;
  font->charstrings_operand_at = font->top_dict_at + 1;
  append(cff, cff_index({top_dict}));
  append(cff, string_index);
  append(cff, global_index);
  append(cff, charstrings_index);
  append(cff, fd_array);
  append(cff, fd_select);
  append(cff, private_dict);
  append(cff, local_index);
  font->global_subrs_at = global_at;
  font->charstrings_at = charstrings_at;
  font->fd_array_at = fd_array_at;
  font->fd_select_at = fd_select_at;
  font->private_at = private_at;
  font->local_subrs_at = local_at;
  return cff;
}

// cmap format 4: ' ' to glyph 1, 'A' onwards to glyph 2 onwards, and the closing segment.
Bytes cmap_table(std::uint32_t glyphs) {
  // Glyphs 0 and 1 are .notdef and the space. Eight glyphs leave 6 letters, so the second segment
  // ends at 0x46 and maps 'A' to 'F'.
  const std::uint32_t letters = glyphs > 2 ? glyphs - 2 : 0;
  const std::uint32_t ends[] = {0x20, 0x41 + letters - 1, 0xFFFF};
  const std::uint32_t starts[] = {0x20, 0x41, 0xFFFF};
  // The glyph is the character plus the delta, modulo 65,536: 0x41 + (2 - 0x41) = 2 for 'A', while
  // 0xFFFF + 1 wraps to glyph 0. The range offsets of 0 at the end leave the choice to the deltas
  // alone.
  const std::uint32_t deltas[] = {(1u - 0x20) & 0xFFFF, (2u - 0x41) & 0xFFFF, 1};
  Bytes cmap;
  append16(cmap, 0);
  append16(cmap, 1);
  append16(cmap, 3);  // Microsoft, Unicode BMP
  append16(cmap, 1);
  append32(cmap, 12);
  append16(cmap, 4);
  append16(cmap, 16 + 8 * 3);
  append16(cmap, 0);
  append16(cmap, 6);  // segCountX2
  append16(cmap, 4);  // searchRange
  append16(cmap, 1);  // entrySelector
  append16(cmap, 2);  // rangeShift
  for (const std::uint32_t v : ends) append16(cmap, v);
  append16(cmap, 0);
  for (const std::uint32_t v : starts) append16(cmap, v);
  for (const std::uint32_t v : deltas) append16(cmap, v);
  for (int i = 0; i < 3; ++i) append16(cmap, 0);
  return cmap;
}

Bytes head_table() {
  Bytes head(54, 0);
  put32(head, 0, 0x00010000);
  put32(head, 12, 0x5F0F3CF5);
  put16(head, 18, 1000);  // unitsPerEm
  put16(head, 40, 1000);
  put16(head, 42, 1000);
  return head;
}

Bytes hhea_table(std::uint32_t glyphs) {
  Bytes hhea(36, 0);
  put32(hhea, 0, 0x00010000);
  put16(hhea, 4, 800);
  // The negative descent is stored as 0xFF38, and 800 - (-200) makes the line height 1000. The
  // count at 34 must match the entries that build_cff_font writes to hmtx.
  put16(hhea, 6, static_cast<std::uint32_t>(-200) & 0xFFFF);
  put16(hhea, 34, glyphs);
  return hhea;
}

}  // namespace

// Uses the shortest encoding for the number's range. 50 becomes the byte 189; 700 is 592 above
// 108, giving 249 and 80; -700 gives 253 and 80. Numbers further from zero keep only their low 16
// bits, so they must fit a signed 16-bit integer.
Charstring& Charstring::operator()(int number) {
  if (number >= -107 && number <= 107) {
    bytes.push_back(static_cast<unsigned char>(number + 139));
  } else if (number >= 108 && number <= 1131) {
    bytes.push_back(static_cast<unsigned char>(247 + ((number - 108) >> 8)));
    bytes.push_back(static_cast<unsigned char>((number - 108) & 0xFF));
  } else if (number >= -1131 && number <= -108) {
    bytes.push_back(static_cast<unsigned char>(251 + ((-number - 108) >> 8)));
    bytes.push_back(static_cast<unsigned char>((-number - 108) & 0xFF));
  } else {
    bytes.push_back(kShortIntOperand);
    append16(bytes, static_cast<std::uint32_t>(number) & 0xFFFF);
  }
  return *this;
}
Charstring& Charstring::op(std::uint8_t code) { return byte(code); }
Charstring& Charstring::escaped(std::uint8_t code) { return byte(kEscape).byte(code); }
Charstring& Charstring::byte(std::uint8_t value) {
  bytes.push_back(value);
  return *this;
}

CffSpec standard_cff_glyphs() {
  using namespace t2;
  CffSpec spec;
  auto glyph = [&spec](Charstring c) { spec.charstrings.push_back(c.bytes); };
  glyph(Charstring()(50)(0).op(kRmoveto)(400).op(kHlineto)(700).op(kVlineto)(-400).op(kHlineto).op(kEndchar));
  glyph(Charstring().op(kEndchar));
  glyph(Charstring()(50)(0).op(kRmoveto)(250)(700)(250)(-700).op(kRlineto).op(kEndchar));
  // One horizontal and one vertical stem make two hints, so the mask is a single byte whose top
  // two bits switch both on. It is raw data, hence byte() and not a number operand.
  glyph(Charstring()(0)(50).op(kHstemhm)(0)(60).op(kVstemhm).op(kHintmask).byte(0xC0)(100)(0).op(kRmoveto)(300)(0)(100)(
      200)(-100)(200)
            .op(kRrcurveto)(-300)(0)
            .op(kRlineto)
            .op(kEndchar));
  // The subroutines only draw and return, so the caller moves to the start point and ends the
  // glyph. The operand -107 plus the bias of 107 selects subroutine 0.
  glyph(Charstring()(100)(100).op(kRmoveto)(kFirstSubr).op(kCallsubr).op(kEndchar));
  glyph(Charstring()(100)(100).op(kRmoveto)(kFirstSubr).op(kCallgsubr).op(kEndchar));
  // Six coordinate pairs, then the flex depth of 50. The vertical steps add up to zero, so the
  // curve ends at (700, 300), level with its start.
  glyph(Charstring()(100)(300).op(kRmoveto)(100)(50)(100)(50)(100)(-100)(100)(-100)(100)(50)(100)(50)(50).escaped(kFlex).op(
      kEndchar));
  glyph(Charstring()(100)(100).op(kRmoveto)(200)(100)(100)(200).op(kHvcurveto)(-100)(-200)(-100)(-100).op(kVhcurveto).op(kEndchar));
  spec.local_subrs.push_back(Charstring()(300)(0)(0)(300)(-300)(0).op(kRlineto).op(kReturn).bytes);
  spec.global_subrs.push_back(Charstring()(200)(400)(200)(-400).op(kRlineto).op(kReturn).bytes);
  return spec;
}

CffFont build_cff_font(const CffSpec& spec) {
  CffFont font;
  const std::uint32_t glyphs = static_cast<std::uint32_t>(spec.charstrings.size());
  Bytes hmtx;
  for (std::uint32_t g = 0; g < glyphs; ++g) {
    append16(hmtx, 600);
    append16(hmtx, 0);
  }
  Bytes maxp;
  append32(maxp, 0x00005000);
  append16(maxp, glyphs);
  const Bytes cff = cff_table(spec, &font);
  const std::pair<const char*, Bytes> tables[] = {{"CFF ", cff},
                                                  {"cmap", cmap_table(glyphs)},
                                                  {"head", head_table()},
                                                  {"hhea", hhea_table(glyphs)},
                                                  {"hmtx", hmtx},
                                                  {"maxp", maxp}};
  constexpr std::size_t kTables = std::size(tables);
  Bytes& out = font.bytes;
  out = {'O', 'T', 'T', 'O'};
  append16(out, kTables);
  // These follow from the table count: the largest power of two not above 6 is 4, so 4 * 16 = 64,
  // log2(4) = 2 and 6 * 16 - 64 = 32.
  append16(out, 64);  // searchRange, entrySelector, rangeShift for six tables
  append16(out, 2);
  append16(out, 32);
  // Table data starts behind the 12-byte header and six 16-byte records, at 108. The second loop
  // must pad to 4 bytes exactly as this one rounds, or the directory would point beside the
  // tables.
  std::size_t at = 12 + 16 * kTables;
  for (const auto& [tag, data] : tables) {
    out.insert(out.end(), tag, tag + 4);
    append32(out, 0);  // checksum: the reader never looks at it
    append32(out, static_cast<std::uint32_t>(at));
    append32(out, static_cast<std::uint32_t>(data.size()));
    at += (data.size() + 3) & ~std::size_t{3};
  }
  for (const auto& [tag, data] : tables) {
    if (std::strcmp(tag, "CFF ") == 0) font.cff_at = out.size();
    append(out, data);
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
  }
  for (std::size_t* field : {&font.top_dict_at, &font.charstrings_operand_at, &font.global_subrs_at,
                             &font.charstrings_at, &font.private_at, &font.local_subrs_at}) {
    *field += font.cff_at;
  }
  // A plain font has neither part, so both fields stay 0.
  if (spec.cid_keyed) {
    font.fd_array_at += font.cff_at;
    font.fd_select_at += font.cff_at;
  }
  return font;
}

}  // namespace font_test
