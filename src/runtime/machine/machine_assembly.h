// The one place a machine is put together: the bus and the picture processor on the heap, the
// register file connected to both, the BIOS image, the cartridge ROM with its mapper and GPIO
// devices, and the runtime clock that drives the devices. The runner, the tests and the
// benchmarks all build their machine here, so a new collaborator is wired once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gba/bus/gba_bus.h"
#include "gba/ppu/gba_ppu.h"

namespace gba {
class GbaBios;
}  // namespace gba

namespace gbavantro {

struct Machine {
  std::unique_ptr<gba::GbaBus> bus;
  std::unique_ptr<gba::GbaPpu> ppu;
};

// A bus and picture processor whose register file reaches both; `bios` may be null (no image).
Machine make_machine(gba::GbaBios* bios = nullptr);

// Maps `size` bytes of cartridge ROM (owned by the caller, outliving the bus) and lets the
// cartridge's mapper look at them.
void attach_rom(gba::GbaBus& bus, const std::uint8_t* rom, std::size_t size);

// The cartridge's GPIO devices (clock, gyro, light sensor) configured from the ROM and attached
// to the port. The clock reads its switches when the bus is built, the gyro and light sensor
// here.
void attach_gpio_devices(gba::GbaBus& bus, const std::uint8_t* rom, std::size_t size, bool solar_on);

// Hands the machine to the runtime clock: translated code and the interpreter load and store
// through `bus`, and the devices are caught up on it and `ppu`. The call-return stack starts empty.
void connect_clock(gba::GbaBus& bus, gba::GbaPpu& ppu);
inline void connect_clock(Machine& machine) { connect_clock(*machine.bus, *machine.ppu); }
// Takes the machine back from the clock; nothing is published afterwards.
void disconnect_clock();

}  // namespace gbavantro
