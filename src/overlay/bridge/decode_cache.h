// Decoded instructions of the interpreter, kept by address. A slot holds the instruction word it
// was decoded from and is used only while the fetch returns that same word: a write to code
// (self-modifying code, code copied into RAM, a new image) invalidates the entry by changing
// what the fetch sees, with no write hook on the bus. Private to src/overlay.
//
// The lookup is inline: the forced interpreter looks up every instruction it runs, and a hit
// (a paged fetch and one compare of address and word together) costs less than the call did.
#pragma once

#include <cstdint>
#include <cstring>

#include "armv4t/arm_ir.h"
#include "gba/bus/gba_bus.h"
#include "runtime/core/runtime_fast.h"

namespace gbavantro::interp_common {

namespace decode_cache_detail {
inline constexpr std::uint32_t kSlotCount = 8192;  // direct-mapped by halfword address
inline constexpr std::uint32_t kThumbKeyBit = 1;
// Instruction addresses are even, so an all-ones key never names one: an empty slot.
inline constexpr std::uint64_t kEmptyTag = ~std::uint64_t{0};
}  // namespace decode_cache_detail

struct DecodedSlot {
  // The key (address, bit 0 set for Thumb) in the low half, the instruction word in the high.
  std::uint64_t tag = decode_cache_detail::kEmptyTag;
  // The step may read or write a register bank or change the mode (see needs_banks).
  bool needs_banks = false;
  armv4t::Instr instr{};
};

namespace decode_cache_detail {
extern DecodedSlot g_slots[kSlotCount];

inline std::uint64_t tag_of(std::uint32_t pc, bool thumb, std::uint32_t word) {
  return static_cast<std::uint64_t>(word) << 32 | (pc | (thumb ? kThumbKeyBit : 0u));
}

// The instruction word at pc where a read page covers it and the fetch is aligned (the bus would
// only copy those bytes); false where the fetch must read the bus.
inline bool paged_fetch(std::uint32_t pc, bool thumb, std::uint32_t* word) {
  if (pc >= RUNTIME_PAGED_END || (pc & RUNTIME_PAGE_HOLE_MASK) == 0) return false;
  const std::uint8_t* page = g_runtime_read_pages[pc >> RUNTIME_PAGE_SHIFT];
  if (page == nullptr) return false;
  const std::uint8_t* at = page + (pc & RUNTIME_PAGE_MASK);
  if (thumb) {
    if ((pc & 1u) != 0) return false;
    std::uint16_t half;
    std::memcpy(&half, at, sizeof half);
    *word = half;
    return true;
  }
  if ((pc & 3u) != 0) return false;
  std::memcpy(word, at, sizeof *word);
  return true;
}

// Fetches through the bus when no page serves, and decodes on a miss.
DecodedSlot& fetch_decode_slow(gba::GbaBus& bus, std::uint32_t pc, bool thumb);
}  // namespace decode_cache_detail

// The slot of the instruction at pc, fetched exactly as an uncached fetch would read it (the
// bus directly, never the bus functions: a fetch is not a data access).
inline DecodedSlot& fetch_decode_slot(gba::GbaBus& bus, std::uint32_t pc, bool thumb) {
  using namespace decode_cache_detail;
  std::uint32_t word;
  if (paged_fetch(pc, thumb, &word)) {
    DecodedSlot& slot = g_slots[(pc >> 1) & (kSlotCount - 1)];
    if (slot.tag == tag_of(pc, thumb, word)) return slot;
  }
  return fetch_decode_slow(bus, pc, thumb);
}

inline const armv4t::Instr& fetch_decode_cached(gba::GbaBus& bus, std::uint32_t pc, bool thumb) {
  return fetch_decode_slot(bus, pc, thumb).instr;
}

// Whether stepping `instr` may read or write a register bank or an SPSR, or change the mode:
// status transfers, user-bank block transfers (and their status restore), and a data-processing
// result written to R15 with S set (an exception return). Every other step touches only the
// current registers and the flags.
bool needs_banks(const armv4t::Instr& instr);

// Empties every slot (tests; a slot is never wrong, only unused).
void decode_cache_clear();

}  // namespace gbavantro::interp_common
