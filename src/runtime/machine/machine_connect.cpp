// The clock's half of the assembly: the machine handed to the runtime and taken back.
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/machine_assembly.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro {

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
