// Side-effect-free guest memory reads and switch parsing shared by the widescreen sidecar and
// the provenance probe. Reads go straight to the bus's RAM arrays: never through the bus
// functions (no device catch-up, no open-bus latch), never from ROM.
#pragma once

#include <cstdint>

#include "gba/bus/gba_bus.h"

namespace gba::ws_guest {

inline constexpr std::uint32_t kEwramBase = 0x02000000;
inline constexpr std::uint32_t kIwramBase = 0x03000000;
inline constexpr std::uint32_t kVramBase = 0x06000000;

// Which RAM arrays a read may use.
enum class Reach : std::uint8_t { kWorkAndVideoRam, kIwramOnly };

// The byte array holding [address, address + size), or null.
inline const std::uint8_t* locate(const GbaBus& bus, std::uint32_t address, std::uint32_t size,
                                  Reach reach) {
  struct Area {
    std::uint32_t base;
    std::uint64_t size;
    const std::uint8_t* bytes;
  };
  const Area areas[3] = {{kIwramBase, kIwramSize, bus.iwram.data()},
                         {kEwramBase, kEwramSize, bus.ewram.data()},
                         {kVramBase, kVramSize, bus.vram.data()}};
  const int count = reach == Reach::kIwramOnly ? 1 : 3;
  for (int i = 0; i < count; ++i) {
    const Area& a = areas[i];
    if (address >= a.base && std::uint64_t{address} + size <= a.base + a.size) {
      return a.bytes + (address - a.base);
    }
  }
  return nullptr;
}

// Little-endian halfword; 0 unless both bytes lie in one reachable array.
inline std::uint16_t read16(const GbaBus& bus, std::uint32_t address,
                            Reach reach = Reach::kWorkAndVideoRam) {
  const std::uint8_t* p = locate(bus, address, 2, reach);
  return p == nullptr ? 0 : static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// A word read as two halfwords, each under the halfword rule.
inline std::uint32_t read32(const GbaBus& bus, std::uint32_t address,
                            Reach reach = Reach::kWorkAndVideoRam) {
  return read16(bus, address, reach) | (std::uint32_t{read16(bus, address + 2, reach)} << 16);
}

// Writable view of a halfword under the same rule (the sidecar redirects buffer pointers).
inline std::uint8_t* locate_mut(GbaBus& bus, std::uint32_t address, std::uint32_t size,
                                Reach reach) {
  return const_cast<std::uint8_t*>(locate(bus, address, size, reach));
}

// Division and remainder rounded towards minus infinity: world and screen coordinates left of
// or above the origin are negative.
constexpr std::int32_t floor_div(std::int32_t a, std::int32_t b) {
  const std::int32_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr std::int32_t floor_mod(std::int32_t a, std::int32_t b) { return a - floor_div(a, b) * b; }

// A switch holding a guest address or count: strtoul in base 0 (decimal, 0x hexadecimal or
// leading-0 octal); unset or empty reads as 0.
std::uint32_t address_switch(const char* name);
// Set, non-empty and not starting with '0'.
bool flag_switch(const char* name);

}  // namespace gba::ws_guest
