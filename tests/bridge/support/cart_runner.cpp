/*
 * Boots a cartridge image on an emulated GBA and steps the guest until a chosen word appears in
 * memory. The constructor wires ROM and BIOS to the bus, then publishes bus, PPU and CPU state
 * through globals, so only one runner can be live at a time. The destructor shuts the runtime down
 * before it clears the active pointers.
 */
#include "bridge/support/cart_runner.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "overlay/self_heal.h"
#include "platform/env_switch.h"
#include "runtime/runtime_arm.h"
#include "runtime/runtime_bus_bridge.h"

namespace bridge_test {
namespace {

constexpr std::uint32_t kCartEntry = 0x08000000;
constexpr std::uint32_t kCpsrSystem = 0x1F;
constexpr std::uint32_t kHaltSliceCycles = 16;  // device time a halted guest lets pass per slice

}  // namespace

CartRunner::CartRunner(const std::string& rom_path, const std::string& bios_path)
    : bus_(std::make_unique<gba::GbaBus>()),
      ppu_(std::make_unique<gba::GbaPpu>()),
      bios_(std::make_unique<gba::GbaBios>()) {
  std::ifstream in(rom_path, std::ios::binary);
  rom_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::string error;
  // An unreadable or empty ROM skips the BIOS load and leaves loaded_ false, but construction
  // still continues.
  loaded_ = !rom_.empty() && bios_->load_from_file(bios_path, "", &error);
  bus_->bios = bios_.get();
  bus_->rom = rom_.data();
  bus_->rom_size = rom_.size();
  bus_->matrix.configure(rom_.data(), rom_.size());
  gbavantro::set_active_bus(bus_.get());
  gbavantro::set_active_ppu(ppu_.get());
  runtime_init(bus_.get());
  gbavantro::self_heal_reset();
  gbavantro::self_heal_set_program_identity("IRQ STORM", "ZVTE", "");
  g_force_interp = gbavantro::env::is_on("GBAVANTRO_FORCE_INTERP", gbavantro::env::Rule::kOnWhenSet) ? 1 : 0;

  std::memset(&g_cpu, 0, sizeof g_cpu);
  g_cpu.cpsr = kCpsrSystem;
  g_cpu.R[15] = kCartEntry;
}

CartRunner::~CartRunner() {
  g_force_interp = 0;
  runtime_shutdown();
  gbavantro::set_active_bus(nullptr);
  gbavantro::set_active_ppu(nullptr);
}

// max_cycles is compared with the global cycle counter, not counted from this call. The final read
// catches a value written by the last step.
bool CartRunner::run_until_word(std::uint32_t address, std::uint32_t value, std::uint64_t max_cycles) {
  while (g_runtime_cycles < max_cycles) {
    if (bus_->read32(address) == value) return true;
    if (bus_->io.halted) {
      runtime_tick(kHaltSliceCycles);
    } else if (g_force_interp != 0) {
      runtime_force_interp_step();
    } else {
      runtime_dispatch(g_cpu.R[15]);
    }
  }
  return bus_->read32(address) == value;
}

}  // namespace bridge_test
