// The reader's CFF buffer operations, one for one, with the places it would read outside the
// table or assert turned into the font's problem.
#include <algorithm>

#include "launcher/window/launcher_font_cff.h"

namespace vui_backend::font_check {
namespace {

constexpr char kOutside[] = "its CFF outlines point outside their table";
constexpr char kBadOffsetSize[] = "a CFF index has an offset size other than 1 to 4";
constexpr char kMissingEntry[] = "a CFF index lacks an entry the outlines need";
constexpr char kBadNumber[] = "a CFF dictionary holds a number the text reader cannot read";
constexpr char kBadIndexOffsets[] = "a CFF index has offsets out of order";

constexpr std::uint32_t kMinOffsetSize = 1;
constexpr std::uint32_t kMaxOffsetSize = 4;
constexpr std::int64_t kIndexCountBytes = 2;
constexpr std::int64_t kIndexHeaderBytes = 3;  // count, offSize

// DICT operand encodings (first byte).
constexpr std::uint32_t kOperatorEnd = 28;  // below: an operator
constexpr std::uint32_t kShortInt = 28;     // 16-bit integer follows
constexpr std::uint32_t kLongInt = 29;      // 32-bit integer follows
constexpr std::uint32_t kRealNumber = 30;   // nibbles up to an 0xF nibble
constexpr std::uint32_t kSmallIntFirst = 32;
constexpr std::uint32_t kSmallIntLast = 246;
// The one-byte form is centred on zero: 32 gives -107, 139 gives 0 and 246 gives 107.
constexpr std::uint32_t kSmallIntBias = 139;
constexpr std::uint32_t kPositiveIntFirst = 247;
constexpr std::uint32_t kPositiveIntLast = 250;
constexpr std::uint32_t kNegativeIntFirst = 251;
constexpr std::uint32_t kNegativeIntLast = 254;
// Two-byte integers start where the one-byte ones stop: 247 then 0 gives 108, and 251 then 0 gives
// -108.
constexpr std::uint32_t kTwoByteIntBias = 108;
constexpr std::uint32_t kEscape = 12;  // two-byte operator: 12 then the second byte
constexpr std::uint32_t kEscapedOperator = 0x100;
constexpr std::uint32_t kNibbleEnd = 0xF;
// Private DICT: size and offset under key 18, its Subrs offset (from the Private DICT) under 19.
constexpr std::uint32_t kPrivateKey = 18;
constexpr std::uint32_t kSubrsKey = 19;

}  // namespace

// Reading at or past size gives 0 without a problem and leaves the cursor alone, because that is
// the reader's own bound. Only a position below size but not inside the table fails, and then no
// byte is fetched.
std::uint32_t CffReads::get8(CffBuffer& b) {
  if (b.cursor >= b.size) return 0;
  if (b.cursor < 0 || b.cursor >= b.inside) fail(kOutside);
  const std::int64_t at = b.cursor++;
  return failed() ? 0 : data_[b.at + static_cast<std::uint64_t>(at)];
}

std::uint32_t CffReads::peek8(CffBuffer& b) {
  if (b.cursor >= b.size) return 0;
  if (b.cursor < 0 || b.cursor >= b.inside) fail(kOutside);
  return failed() ? 0 : data_[b.at + static_cast<std::uint64_t>(b.cursor)];
}

// The reader asserts on a position outside its buffer; one past the table's end is only a
// problem once something is read there.
void CffReads::seek(CffBuffer& b, std::int64_t offset) {
  if (offset > b.size || offset < 0) fail(kOutside);
  // A refused offset parks the cursor at the end, so loops that run while the cursor is below size
  // stop.
  b.cursor = offset > b.size || offset < 0 ? b.size : offset;
}

std::uint32_t CffReads::get(CffBuffer& b, std::int64_t bytes) {
  if (bytes < kMinOffsetSize || bytes > kMaxOffsetSize) fail(kBadOffsetSize);
  std::uint32_t v = 0;
  for (std::int64_t i = 0; i < bytes && !failed(); ++i) v = (v << 8) | get8(b);
  return v;
}

// A range that does not fit gives an empty buffer and no problem, so callers have to treat size 0
// as nothing there.
CffBuffer CffReads::range(const CffBuffer& b, std::int64_t offset, std::int64_t size) {
  if (offset < 0 || size < 0 || offset > b.size || size > b.size - offset) return {};
  // The part inside the table shrinks with the offset: a parent with 1000 bytes inside, cut at 900
  // for 300 bytes, leaves 100 inside; cut at 1200 it leaves 0.
  return CffBuffer{b.at + static_cast<std::uint64_t>(offset), size, std::clamp<std::int64_t>(b.inside - offset, 0, size), 0};
}

CffBuffer CffReads::index_at_cursor(CffBuffer& b) {
  const std::int64_t start = b.cursor;
  const std::int64_t count = get(b, kIndexCountBytes);
  // An empty INDEX is its two count bytes alone, with no offset size or offsets after them.
  if (count != 0) {
    const std::int64_t offset_size = get8(b);
    if (offset_size < kMinOffsetSize || offset_size > kMaxOffsetSize) fail(kBadOffsetSize);
    if (failed()) return {};
    // There are count + 1 offsets, so passing count of them lands on the last. With 3 entries,
    // one-byte offsets and a last offset of 11, the INDEX takes 3 + 4 + 10 = 17 bytes.
    skip(b, offset_size * count);
    // The last offset is one past the data; the reader takes it minus one as a signed int.
    skip(b, static_cast<std::int32_t>(get(b, offset_size) - 1));
  }
  return range(b, start, b.cursor - start);
}

// This moves the cursor of the buffer it is given, so callers holding a const INDEX pass a copy.
std::int64_t CffReads::index_count(CffBuffer& b) {
  seek(b, 0);
  return get(b, kIndexCountBytes);
}

CffBuffer CffReads::index_entry(CffBuffer index, std::int64_t i) {
  seek(index, 0);
  const std::int64_t count = get(index, kIndexCountBytes);
  const std::int64_t offset_size = get8(index);
  if (i < 0 || i >= count) fail(kMissingEntry);
  if (offset_size < kMinOffsetSize || offset_size > kMaxOffsetSize) fail(kBadOffsetSize);
  if (failed()) return {};
  skip(index, i * offset_size);
  const std::int32_t start = static_cast<std::int32_t>(get(index, offset_size));
  const std::int32_t end = static_cast<std::int32_t>(get(index, offset_size));
  // Offsets count from 1, so the base is the byte before the data: with 3 entries and one-byte
  // offsets it is 2 + 4 = 6, and offset 1 lands on byte 7. An end before the start gives an empty
  // buffer.
  return range(index, kIndexCountBytes + (count + 1) * offset_size + start, std::int64_t{end} - start);
}

std::uint32_t CffReads::dict_int(CffBuffer& b) {
  const std::uint32_t b0 = get8(b);
  if (b0 >= kSmallIntFirst && b0 <= kSmallIntLast) return b0 - kSmallIntBias;
  if (b0 >= kPositiveIntFirst && b0 <= kPositiveIntLast) return (b0 - kPositiveIntFirst) * 256 + get8(b) + kTwoByteIntBias;
  if (b0 >= kNegativeIntFirst && b0 <= kNegativeIntLast) {
    // Negative values wrap in the unsigned result (-108 is 0xFFFFFF94); callers cast to get the
    // sign back.
    return 0u - (b0 - kNegativeIntFirst) * 256 - get8(b) - kTwoByteIntBias;
  }
  // The 16 bits are not sign-extended here; the charstring code narrows the result to int16_t,
  // which restores the sign.
  if (b0 == kShortInt) return get(b, 2);
  if (b0 == kLongInt) return get(b, 4);
  fail(kBadNumber);  // a real number, or an encoding no DICT has
  return 0;
}

void CffReads::skip_operand(CffBuffer& b) {
  if (peek8(b) != kRealNumber) {
    dict_int(b);
    return;
  }
  skip(b, 1);
  while (b.cursor < b.size && !failed()) {
    const std::uint32_t v = get8(b);
    // The end nibble may be either half of the byte: 0x5F and 0xF5 both stop the walk, 0x12 does
    // not.
    if ((v & kNibbleEnd) == kNibbleEnd || (v >> 4) == kNibbleEnd) break;
  }
}

CffBuffer CffReads::dict_entry(CffBuffer& b, std::uint32_t key) {
  // Rewinding lets callers look keys up in any order on the same buffer.
  seek(b, 0);
  while (b.cursor < b.size && !failed()) {
    const std::int64_t start = b.cursor;
    while (peek8(b) >= kOperatorEnd && !failed()) skip_operand(b);
    const std::int64_t end = b.cursor;
    std::uint32_t op = get8(b);
    if (op == kEscape) op = get8(b) | kEscapedOperator;
    // Operands come before their operator, so the entry runs from start to just before the
    // operator. The first match wins, and a missing key ends in the same empty buffer as a key
    // without operands.
    if (op == key) return range(b, start, end - start);
  }
  return range(b, 0, 0);
}

void CffReads::dict_ints(CffBuffer& b, std::uint32_t key, std::size_t count, std::uint32_t* out) {
  CffBuffer operands = dict_entry(b, key);
  for (std::size_t i = 0; i < count && operands.cursor < operands.size && !failed(); ++i) out[i] = dict_int(operands);
}

// cff is a copy, so following these offsets does not disturb the caller's place in the table.
CffBuffer CffReads::private_subrs(CffBuffer cff, CffBuffer font_dict) {
  std::uint32_t private_dict[2] = {0, 0};  // size, offset
  dict_ints(font_dict, kPrivateKey, 2, private_dict);
  if (private_dict[0] == 0 || private_dict[1] == 0) return {};
  CffBuffer private_buffer = range(cff, static_cast<std::int32_t>(private_dict[1]), static_cast<std::int32_t>(private_dict[0]));
  std::uint32_t subrs_at = 0;
  dict_ints(private_buffer, kSubrsKey, 1, &subrs_at);
  if (subrs_at == 0) return {};
  // The offset counts from the start of the Private DICT, so 2000 and 50 give 2050. The seek is in
  // the whole table because the subroutines may lie beyond the Private DICT's own size.
  seek(cff, static_cast<std::int32_t>(private_dict[1] + subrs_at));
  const CffBuffer subrs = index_at_cursor(cff);
  check_index(subrs);
  return subrs;
}

void CffReads::check_index(CffBuffer index) {
  // An empty buffer stands for an absent INDEX and passes.
  if (failed() || index.size == 0) return;
  if (index.inside < index.size) fail(kOutside);
  const std::int64_t count = get(index, kIndexCountBytes);
  if (count == 0) return;
  const std::int64_t offset_size = get8(index);
  std::uint32_t previous = 1;
  for (std::int64_t i = 0; i <= count && !failed(); ++i) {
    const std::uint32_t offset = get(index, offset_size);
    // Equal neighbours are allowed, since they only mean an empty entry.
    if ((i == 0 && offset != 1) || offset < previous) fail(kBadIndexOffsets);
    previous = offset;
  }
  // The size came from the last offset read as a signed int, while this sum takes it unsigned. A
  // last offset of 0xFFFFFFFF would have moved the cursor back by 2, and the two then disagree.
  if (kIndexHeaderBytes + (count + 1) * offset_size + std::int64_t{previous} - 1 != index.size) fail(kBadIndexOffsets);
}

}  // namespace vui_backend::font_check
