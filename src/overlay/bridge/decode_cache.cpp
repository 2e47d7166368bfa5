#include "overlay/bridge/decode_cache.h"

#include <array>
#include <cstring>

#include "armv4t/arm_decode.h"
#include "armv4t/thumb_decode.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro::interp_common {
namespace {

constexpr std::uint32_t kSlotCount = 8192;  // direct-mapped by halfword address
constexpr std::uint32_t kThumbKeyBit = 1;   // instruction addresses are even: bit 0 is free

struct Slot {
  std::uint32_t key = 0;
  std::uint32_t word = 0;
  bool valid = false;
  armv4t::Instr instr{};
};

std::array<Slot, kSlotCount> g_slots;

// The fetch reads the bus directly (never the bus functions: a fetch is not a data access).
// Where a read page covers pc the bus would only copy those bytes, so they are read in place.
std::uint32_t fetch_word(gba::GbaBus& bus, std::uint32_t pc, bool thumb) {
  if (pc < RUNTIME_PAGED_END && (pc & RUNTIME_PAGE_HOLE_MASK) != 0) {
    if (const std::uint8_t* page = g_runtime_read_pages[pc >> RUNTIME_PAGE_SHIFT]) {
      const std::uint8_t* at = page + (pc & RUNTIME_PAGE_MASK);
      if (thumb && (pc & 1u) == 0) {
        std::uint16_t half;
        std::memcpy(&half, at, sizeof half);
        return half;
      }
      if (!thumb && (pc & 3u) == 0) {
        std::uint32_t word;
        std::memcpy(&word, at, sizeof word);
        return word;
      }
    }
  }
  const std::uint32_t word = thumb ? bus.gba::GbaBus::read16(pc) : bus.gba::GbaBus::read32(pc);
  open_read_page(bus, pc);
  return word;
}

}  // namespace

const armv4t::Instr& fetch_decode_cached(gba::GbaBus& bus, std::uint32_t pc, bool thumb) {
  const std::uint32_t word = fetch_word(bus, pc, thumb);
  const std::uint32_t key = pc | (thumb ? kThumbKeyBit : 0u);
  Slot& slot = g_slots[(pc >> 1) & (kSlotCount - 1)];
  if (!slot.valid || slot.key != key || slot.word != word) {
    slot.instr = thumb ? armv4t::ThumbDecoder::decode(static_cast<std::uint16_t>(word), pc)
                       : armv4t::ArmDecoder::decode(word, pc);
    slot.key = key;
    slot.word = word;
    slot.valid = true;
  }
  return slot.instr;
}

void decode_cache_clear() {
  for (Slot& slot : g_slots) slot.valid = false;
}

}  // namespace gbavantro::interp_common
