/*
 * Damages a copy of a font with one to eight random edits, each a place from edit_place and one of
 * four kinds of overwrite. The tables are located once, in the intact font, so an edit to the
 * directory does not move later ones. The generator is the caller's, so successive calls continue
 * one sequence.
 */
#include "launcher/fonts/font_mutation.h"

#include <iterator>
#include <vector>

namespace font_test {
namespace {

constexpr const char* kReadTables[] = {"cmap", "head", "hhea", "hmtx", "maxp", "loca", "glyf", "CFF "};
constexpr unsigned kMostEdits = 8;

// The intact font's tables that the atlas reads glyphs through.
std::vector<TableRecord> read_tables(const Bytes& font) {
  std::vector<TableRecord> tables;
  for (const char* tag : kReadTables) {
    const TableRecord t = table(font, tag);
    // Leaves out empty tables and those reaching past the file, which keeps edit_place's modulo
    // and index valid.
    if (t.found() && t.length > 0 && t.at + t.length <= font.size()) tables.push_back(t);
  }
  return tables;
}

std::size_t edit_place(const Bytes& font, const std::vector<TableRecord>& tables, std::mt19937& rng) {
  if (rng() % 2 == 0 && !tables.empty()) {
    const TableRecord& t = tables[rng() % tables.size()];
    return t.at + rng() % t.length;
  }
  // The font must not be empty, or this divides by zero.
  return rng() % font.size();
}

}  // namespace

Bytes mutant(const Bytes& font, std::mt19937& rng) {
  const std::vector<TableRecord> tables = read_tables(font);
  Bytes b = font;
  const unsigned edits = 1 + rng() % kMostEdits;
  for (unsigned e = 0; e < edits; ++e) {
    const std::size_t at = edit_place(b, tables, rng);
    switch (rng() % 4) {
      case 0: b[at] ^= static_cast<unsigned char>(1u << (rng() % 8)); break;
      case 1: b[at] = rng() % 2 == 0 ? 0x00 : 0xFF; break;
      case 2:
        if (at + 2 <= b.size()) put16(b, at, rng() % 2 == 0 ? 0xFFFF : 0x8000);
        break;
      default:
        if (at + 4 <= b.size()) put32(b, at, rng() % 2 == 0 ? 0x10000000u + (rng() & 0xFFFF) : rng());
        break;
    }
  }
  return b;
}

}  // namespace font_test
