// The records the oracle programs write, one per test block (layout in corpus/harness.inc), and
// their comparison: registers r0-r15 and the N Z C V flags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace armv4t::oracle {

inline constexpr std::size_t kRecordWords = 18;
inline constexpr std::size_t kRecordBytes = kRecordWords * 4;
inline constexpr std::uint32_t kFlagsMask = 0xF0000000;  // N Z C V of a status word

struct BlockRecord {
  std::uint32_t r[16];
  std::uint32_t cpsr;
  std::uint32_t name_address;  // the block's name, at the same address in both runs
};

// The record stack a program wrote, in block order (the stack grows down, so the last block's
// record comes first). nullopt when the byte count is not a whole number of records.
std::optional<std::vector<BlockRecord>> parse_records(const std::vector<std::uint8_t>& bytes);

// "r7 0x00000001 / 0x00000002; NZCV 0100 / 0110" for each register and the flags that differ,
// expected first; empty when the records agree.
std::string describe_differences(const BlockRecord& expected, const BlockRecord& actual);

}  // namespace armv4t::oracle
