// LZ77 decompression (byte and halfword destinations) with the cycle cost of the BIOS loop:
// flag bytes, literals and back-references each have their price.
#include <cstdint>

#include "runtime/bios_hle/bios_hle_calls.h"
#include "runtime/core/runtime_arm.h"

namespace gba::hle {
namespace {

constexpr std::uint32_t kHeaderBytes = 4;
constexpr std::uint32_t kHeaderSizeShift = 8;
constexpr std::uint32_t kStartCycles = 20;
constexpr std::uint32_t kFlagByteCycles = 14;
constexpr std::uint32_t kLiteralCycles = 32;
constexpr std::uint32_t kRefBaseCyclesByte = 62;
constexpr std::uint32_t kRefStepCyclesByte = 10;
constexpr std::uint32_t kRefBaseCyclesHalf = 74;
constexpr std::uint32_t kRefStepCyclesHalf = 14;
constexpr std::uint32_t kRefMinLength = 3;
constexpr std::uint32_t kRefLengthShift = 4;
constexpr std::uint32_t kRefDistanceHighMask = 0xF;
constexpr std::uint32_t kFlagsPerByte = 8;
constexpr std::uint8_t kFlagTopBit = 0x80;

std::uint32_t read_header_word(std::uint32_t address) {
  // Byte by byte: the header address need not be aligned.
  std::uint32_t word = 0;
  for (std::uint32_t i = 0; i < kHeaderBytes; ++i) word |= bus_read_u8(address + i) << (8 * i);
  return word;
}

// The byte a back-reference copies: halfword destinations are read as halfwords too.
std::uint8_t read_back(std::uint32_t unit, std::uint32_t address) {
  if (unit == 1) return static_cast<std::uint8_t>(bus_read_u8(address));
  const std::uint32_t half = bus_read_u16(address & ~1u);
  return static_cast<std::uint8_t>((address & 1u) ? half >> 8 : half);
}

}  // namespace

std::uint32_t lz77_uncomp(std::uint32_t unit) {
  const std::uint32_t header = g_cpu.R[0];
  const std::uint32_t size = read_header_word(header) >> kHeaderSizeShift;
  std::uint32_t src = header + kHeaderBytes;
  std::uint32_t dst = g_cpu.R[1];
  std::uint32_t cycles = kStartCycles;
  g_cpu.R[3] = 0;
  if (size == 0) {
    g_cpu.R[0] = src;
    return cycles;
  }
  const std::uint32_t ref_base = unit == 1 ? kRefBaseCyclesByte : kRefBaseCyclesHalf;
  const std::uint32_t ref_step = unit == 1 ? kRefStepCyclesByte : kRefStepCyclesHalf;
  HalfwordWriter halves;
  auto put = [&](std::uint8_t byte) {
    if (unit == 1) bus_write_u8(dst, byte); else halves.put(dst, byte);
    ++dst;
  };
  std::int64_t remaining = size;
  std::uint8_t flags = 0;
  std::uint32_t flags_left = 0;
  while (remaining > 0) {
    if (flags_left == 0) {
      flags = static_cast<std::uint8_t>(bus_read_u8(src++));
      flags_left = kFlagsPerByte;
      cycles += kFlagByteCycles;
    }
    const bool reference = (flags & kFlagTopBit) != 0;
    flags = static_cast<std::uint8_t>(flags << 1);
    --flags_left;
    if (!reference) {
      put(static_cast<std::uint8_t>(bus_read_u8(src++)));
      --remaining;
      cycles += kLiteralCycles;
      continue;
    }
    const std::uint32_t b0 = bus_read_u8(src++);
    const std::uint32_t b1 = bus_read_u8(src++);
    const std::uint32_t length = (b0 >> kRefLengthShift) + kRefMinLength;
    const std::uint32_t distance = (((b0 & kRefDistanceHighMask) << 8) | b1) + 1;
    // One byte at a time, so an overlapping reference repeats what it has just written.
    for (std::uint32_t i = 0; i < length; ++i) {
      put(read_back(unit, dst - distance));
      if (remaining > 0) --remaining;
    }
    cycles += ref_base + ref_step * (b0 >> kRefLengthShift);
  }
  g_cpu.R[0] = src;
  g_cpu.R[1] = dst;
  return cycles;
}

}  // namespace gba::hle
