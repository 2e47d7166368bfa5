/*
 * Turns the raw bytes of a record stack into registers and status words, then words the
 * differences between two such records. parse_records reads fixed word offsets through word_at and
 * reverses the stack's order, so two runs can be compared index by index. describe_differences
 * takes one pair at a time and uses flag_bits for the condition flags.
 */
#include "armv4t/oracle/support/block_record.h"

#include <cstdio>

namespace armv4t::oracle {
namespace {

// Word offsets inside a record.
constexpr std::size_t kR13Word = 0;
constexpr std::size_t kR15Word = 1;
constexpr std::size_t kCpsrWord = 2;
constexpr std::size_t kR0Word = 3;      // r0-r12 follow in order
constexpr std::size_t kR14Word = 16;
constexpr std::size_t kNameWord = 17;
// r0-r12 fill words 3 to 15, which is why r14 comes at 3 + 13 = 16.
constexpr std::size_t kLowRegisters = 13;

// Little-endian whatever the host. The caller must ensure that four bytes exist from offset on.
std::uint32_t word_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) |
         static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// Bit 31 comes first: 0x60000010 gives "0110".
void flag_bits(std::uint32_t cpsr, char out[5]) {
  for (int i = 0; i < 4; ++i) out[i] = ((cpsr >> (31 - i)) & 1u) != 0 ? '1' : '0';
  out[4] = '\0';
}

}  // namespace

std::optional<std::vector<BlockRecord>> parse_records(const std::vector<std::uint8_t>& bytes) {
  // Empty input passes this test and gives an empty list, not nullopt.
  if (bytes.size() % kRecordBytes != 0) return std::nullopt;
  const std::size_t count = bytes.size() / kRecordBytes;
  std::vector<BlockRecord> records(count);
  for (std::size_t i = 0; i < count; ++i) {
    // With two records, i = 0 reads from byte 72 and i = 1 from byte 0.
    const std::size_t base = (count - 1 - i) * kRecordBytes;
    auto word = [&](std::size_t index) { return word_at(bytes, base + 4 * index); };
    BlockRecord& record = records[i];
    for (std::size_t reg = 0; reg < kLowRegisters; ++reg) record.r[reg] = word(kR0Word + reg);
    record.r[13] = word(kR13Word);
    record.r[14] = word(kR14Word);
    record.r[15] = word(kR15Word);
    record.cpsr = word(kCpsrWord);
    record.name_address = word(kNameWord);
  }
  return records;
}

std::string describe_differences(const BlockRecord& expected, const BlockRecord& actual) {
  std::string text;
  char part[64];
  for (int reg = 0; reg < 16; ++reg) {
    if (expected.r[reg] == actual.r[reg]) continue;
    std::snprintf(part, sizeof part, "%sr%d 0x%08X / 0x%08X", text.empty() ? "" : "; ", reg,
                  expected.r[reg], actual.r[reg]);
    text += part;
  }
  if (((expected.cpsr ^ actual.cpsr) & kFlagsMask) != 0) {
    char want[5];
    char got[5];
    flag_bits(expected.cpsr, want);
    flag_bits(actual.cpsr, got);
    std::snprintf(part, sizeof part, "%sNZCV %s / %s", text.empty() ? "" : "; ", want, got);
    text += part;
  }
  return text;
}

}  // namespace armv4t::oracle
