// Capture ring of I/O register writes for tools: off unless switched on by the environment,
// 262,144 records, oldest overwritten first. Filled by the register file, read by the game
// runner's MMIO dump and the debug server.
#pragma once

#include <cstdint>

namespace gba {

struct MmioCapEntry {
  std::uint64_t cycle;    // guest cycle clock at the write
  std::uint32_t address;  // 0x04000000 + offset
  std::uint32_t value;    // zero-extended
  std::uint32_t width;    // 1, 2 or 4
  std::uint32_t pc;       // guest program counter
};
static_assert(sizeof(MmioCapEntry) == 24);

inline constexpr std::uint64_t kMmioCapCapacity = 262144;

bool gba_mmio_cap_enabled();
std::uint64_t gba_mmio_cap_total();
std::uint64_t gba_mmio_cap_oldest();
// Copies up to `max` records from index `start` (raised to the oldest still held) into `out`;
// `actual_start` receives the first index used. Returns the number copied.
std::uint64_t gba_mmio_cap_query(std::uint64_t start, std::uint64_t max, MmioCapEntry* out,
                                 std::uint64_t* actual_start);

// Records one write when capture is on. Used by the register file.
void mmio_cap_record(std::uint32_t offset, std::uint32_t value, std::uint32_t width);

}  // namespace gba
