// A heap-allocated machine bus (it is about 400 KiB) wired the way the game runner wires it,
// with helpers to give it a ROM image.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gba/bus/gba_bus.h"

namespace gba::testing {

inline std::unique_ptr<GbaBus> make_bus() {
  auto bus = std::make_unique<GbaBus>();
  bus->io.bus = bus.get();
  return bus;
}

// A ROM whose halfword at offset 2n is n, so any read names its own offset.
inline std::vector<std::uint8_t> counting_rom(std::size_t size) {
  std::vector<std::uint8_t> rom(size);
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    rom[i] = static_cast<std::uint8_t>(i >> 1);
    rom[i + 1] = static_cast<std::uint8_t>(i >> 9);
  }
  return rom;
}

inline void attach_rom(GbaBus& bus, const std::vector<std::uint8_t>& rom) {
  bus.rom = rom.data();
  bus.rom_size = rom.size();
  bus.matrix.configure(rom.data(), rom.size());
}

}  // namespace gba::testing
