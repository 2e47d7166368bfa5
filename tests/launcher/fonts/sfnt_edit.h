// Reading and patching the big-endian fields of an sfnt font in a test: the table records of its
// directory and the fields inside its tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace font_test {

using Bytes = std::vector<unsigned char>;

std::uint32_t get16(const Bytes& b, std::size_t at);
std::uint32_t get32(const Bytes& b, std::size_t at);
void put16(Bytes& b, std::size_t at, std::uint32_t v);
void put32(Bytes& b, std::size_t at, std::uint32_t v);

// Big-endian fields appended, as a font is built.
inline void append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }
inline void append16(Bytes& to, std::uint32_t v) {
  to.push_back(static_cast<unsigned char>(v >> 8));
  to.push_back(static_cast<unsigned char>(v));
}
inline void append32(Bytes& to, std::uint32_t v) {
  append16(to, v >> 16);
  append16(to, v & 0xFFFF);
}

// A table of the font's directory: where its record is, and the offset and length it gives.
struct TableRecord {
  std::size_t record = 0;
  std::size_t at = 0;
  std::size_t length = 0;
  bool found() const { return record != 0; }
};
TableRecord table(const Bytes& font, const char* tag);
void set_table_length(Bytes& font, const char* tag, std::uint32_t length);

// Every table of the font's directory as a tag and its bytes, in directory order; and a font
// made of such tables (records in the order given, each table aligned to 4 bytes).
using SfntTables = std::vector<std::pair<std::string, Bytes>>;
SfntTables sfnt_tables(const Bytes& font);
Bytes assemble_sfnt(const SfntTables& tables);
// The bytes of one of those tables (added empty when it is missing).
Bytes& table_bytes(SfntTables& tables, const char* tag);

// The font's loca entries as offsets into glyf (head's indexToLocFormat picks 16- or 32-bit).
std::vector<std::uint32_t> glyph_locations(const Bytes& font);
void set_glyph_locations(Bytes& font, const std::vector<std::uint32_t>& offsets);

// The file at path, or empty when it cannot be read.
Bytes read_file(const std::string& path);
bool write_file(const std::string& path, const Bytes& bytes);

}  // namespace font_test
