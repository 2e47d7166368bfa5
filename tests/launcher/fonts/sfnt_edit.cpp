/*
 * Reads, patches, takes apart and rebuilds sfnt fonts held as byte vectors. Lookups start from the
 * directory: table() scans its records, and the loca helpers combine the offset it returns with
 * head's format field to reach their entries. For changes that alter a table's size, sfnt_tables
 * copies the tables out, table_bytes gives a reference to edit, and assemble_sfnt lays them out
 * again with new offsets. The get and put helpers index with at(), so a field beyond the end
 * throws std::out_of_range.
 */
#include "launcher/fonts/sfnt_edit.h"

#include <fstream>
#include <iterator>

namespace font_test {
namespace {

constexpr std::size_t kTableCountAt = 4;
constexpr std::size_t kFirstRecordAt = 12;
constexpr std::size_t kRecordBytes = 16;
constexpr std::size_t kRecordOffsetAt = 8;
constexpr std::size_t kRecordLengthAt = 12;
constexpr std::size_t kLocFormatAt = 50;

}  // namespace

std::uint32_t get16(const Bytes& b, std::size_t at) { return (std::uint32_t{b.at(at)} << 8) | b.at(at + 1); }
std::uint32_t get32(const Bytes& b, std::size_t at) { return (get16(b, at) << 16) | get16(b, at + 2); }
// Only the low 16 bits of v are kept: 0x12345 is stored as the bytes 23 45.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b.at(at) = static_cast<unsigned char>(v >> 8);
  b.at(at + 1) = static_cast<unsigned char>(v);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v >> 16);
  put16(b, at + 2, v & 0xFFFF);
}

// A missing tag gives a default record. Its position 0 can stand for "not found" because real
// records start at 12 or later.
TableRecord table(const Bytes& font, const char* tag) {
  const std::size_t tables = get16(font, kTableCountAt);
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t record = kFirstRecordAt + kRecordBytes * i;
    if (std::string(reinterpret_cast<const char*>(&font.at(record)), 4) == tag) {
      return TableRecord{record, get32(font, record + kRecordOffsetAt), get32(font, record + kRecordLengthAt)};
    }
  }
  return {};
}

// Changes the directory entry alone and leaves the table's bytes as they are, so the two can be
// made to disagree. The tag must be in the directory, since found() is not consulted.
void set_table_length(Bytes& font, const char* tag, std::uint32_t length) {
  put32(font, table(font, tag).record + kRecordLengthAt, length);
}

SfntTables sfnt_tables(const Bytes& font) {
  SfntTables tables;
  const std::size_t count = get16(font, kTableCountAt);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = kFirstRecordAt + kRecordBytes * i;
    const std::size_t at = get32(font, record + kRecordOffsetAt);
    const std::size_t length = get32(font, record + kRecordLengthAt);
    // The copy uses plain iterators, so the record's offset and length must lie within the font.
    tables.emplace_back(std::string(reinterpret_cast<const char*>(&font.at(record)), 4),
                        Bytes(font.begin() + static_cast<std::ptrdiff_t>(at),
                              font.begin() + static_cast<std::ptrdiff_t>(at + length)));
  }
  return tables;
}

Bytes assemble_sfnt(const SfntTables& tables) {
  constexpr std::uint32_t kTrueTypeVersion = 0x00010000;
  // The directory's search fields are not read by the atlas's reader; these are its usual ones.
  constexpr std::uint32_t kSearchRange = 64, kEntrySelector = 2, kRangeShift = 48;
  Bytes out;
  append32(out, kTrueTypeVersion);
  for (const std::uint32_t v : {static_cast<std::uint32_t>(tables.size()), kSearchRange, kEntrySelector, kRangeShift}) {
    append16(out, v);
  }
  std::size_t at = kFirstRecordAt + kRecordBytes * tables.size();
  for (const auto& [tag, data] : tables) {
    out.insert(out.end(), tag.begin(), tag.end());
    append32(out, 0);  // checksum: not read
    append32(out, static_cast<std::uint32_t>(at));
    append32(out, static_cast<std::uint32_t>(data.size()));
    // The record holds the unpadded length, but the next offset skips the padding that the second
    // loop writes: 5 bytes of data take up 8. Both roundings must stay the same or the offsets
    // miss their tables.
    at += (data.size() + 3) & ~std::size_t{3};
  }
  for (const auto& [tag, data] : tables) {
    append(out, data);
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
  }
  return out;
}

// The reference points into the vector, so a later call that adds a missing table can invalidate
// it.
Bytes& table_bytes(SfntTables& tables, const char* tag) {
  for (auto& [name, data] : tables) {
    if (name == tag) return data;
  }
  tables.emplace_back(tag, Bytes{});
  return tables.back().second;
}

std::vector<std::uint32_t> glyph_locations(const Bytes& font) {
  const bool long_format = get16(font, table(font, "head").at + kLocFormatAt) == 1;
  const TableRecord loca = table(font, "loca");
  std::vector<std::uint32_t> offsets;
  for (std::size_t at = loca.at; at < loca.at + loca.length; at += long_format ? 4 : 2) {
    // The short format stores half the offset: an entry of 16 means byte 32 of glyf.
    offsets.push_back(long_format ? get32(font, at) : get16(font, at) * 2);
  }
  return offsets;
}

// Needs no more offsets than loca has entries, as the table's length is not checked. In the short
// format an odd offset loses its lowest bit: 7 is stored as 3 and reads back as 6.
void set_glyph_locations(Bytes& font, const std::vector<std::uint32_t>& offsets) {
  const bool long_format = get16(font, table(font, "head").at + kLocFormatAt) == 1;
  const TableRecord loca = table(font, "loca");
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    if (long_format) {
      put32(font, loca.at + 4 * i, offsets[i]);
    } else {
      put16(font, loca.at + 2 * i, offsets[i] / 2);
    }
  }
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace font_test
