#include "runtime/machine/machine_assembly.h"

#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro {

Machine make_machine(gba::GbaBios* bios) {
  Machine m{std::make_unique<gba::GbaBus>(), std::make_unique<gba::GbaPpu>()};
  m.bus->bios = bios;
  m.bus->io.bus = m.bus.get();
  m.bus->io.ppu = m.ppu.get();
  return m;
}

void attach_rom(gba::GbaBus& bus, const std::uint8_t* rom, std::size_t size) {
  bus.rom = rom;
  bus.rom_size = size;
  bus.matrix.configure(rom, size);
}

void connect_clock(gba::GbaBus& bus, gba::GbaPpu& ppu) {
  set_active_bus(&bus);
  set_active_ppu(&ppu);
  runtime_init(&bus);
}

void disconnect_clock() {
  set_active_bus(nullptr);
  set_active_ppu(nullptr);
  runtime_shutdown();
}

}  // namespace gbavantro
