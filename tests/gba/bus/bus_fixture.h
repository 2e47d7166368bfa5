// A machine from the one assembly, used through its bus as these tests do (`bus->write16`,
// `*bus`), with helpers to give it a ROM image.
#pragma once

#include <cstdint>
#include <vector>

#include "gba/bus/gba_bus.h"
#include "runtime/machine/machine_assembly.h"

namespace gba::testing {

class BusMachine {
 public:
  BusMachine() : machine_(gbavantro::make_machine()) {}
  GbaBus* operator->() const { return machine_.bus.get(); }
  GbaBus& operator*() const { return *machine_.bus; }
  GbaBus* get() const { return machine_.bus.get(); }
  GbaPpu& ppu() const { return *machine_.ppu; }

 private:
  gbavantro::Machine machine_;
};

inline BusMachine make_bus() { return BusMachine{}; }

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
  gbavantro::attach_rom(bus, rom.data(), rom.size());
}

}  // namespace gba::testing
