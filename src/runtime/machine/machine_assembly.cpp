// The hardware half of the assembly: it needs only the hardware model, so tests of the hardware
// alone link it without the runtime clock (machine_connect.cpp holds the clock's half).
#include "runtime/machine/machine_assembly.h"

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

void attach_gpio_devices(gba::GbaBus& bus, const std::uint8_t* rom, std::size_t size, bool solar_on) {
  bus.rtc.configure(rom, size);
  bus.gpio.attach(&bus.rtc);
  bus.gyro.configure(rom, size);
  bus.gpio.attach(&bus.gyro);
  bus.solar.configure(solar_on);
  bus.gpio.attach(&bus.solar);
}

}  // namespace gbavantro
