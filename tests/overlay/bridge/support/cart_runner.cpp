/*
 * Boots a cartridge image on an assembled machine and advances it in slices until the guest halts
 * or a memory word takes a wanted value. A slice passes device time for a halted guest, takes one
 * interpreter step, or dispatches at the guest program counter. The registers and the interpreter
 * switch are process-wide globals, so two runners must not be alive together.
 */
#include "overlay/bridge/support/cart_runner.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "gba/ppu/gba_ppu_timing.h"

#include "overlay/self_heal/self_heal.h"
#include "platform/env_switch.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace bridge_test {
namespace {

constexpr std::uint32_t kCartEntry = 0x08000000;
constexpr std::uint32_t kCpsrSystem = 0x1F;
constexpr std::uint32_t kNoEvent = 0xFFFFFFFFu;

}  // namespace

CartRunner::CartRunner(const std::string& rom_path, const std::string& bios_path)
    : bios_(std::make_unique<gba::GbaBios>()), machine_(gbavantro::make_machine(bios_.get())) {
  std::ifstream in(rom_path, std::ios::binary);
  rom_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::string error;
  // An empty cartridge skips the BIOS load but construction goes on, so callers check loaded().
  loaded_ = !rom_.empty() && bios_->load_from_file(bios_path, "", &error);
  gbavantro::attach_rom(*bus_, rom_.data(), rom_.size());
  gbavantro::connect_clock(machine_);
  gbavantro::self_heal_reset();
  gbavantro::self_heal_set_program_identity("IRQ STORM", "ZVTE", "");
  g_force_interp = gbavantro::env::is_on("GBAVANTRO_FORCE_INTERP", gbavantro::env::Rule::kOnWhenSet) ? 1 : 0;

  std::memset(&g_cpu, 0, sizeof g_cpu);
  g_cpu.cpsr = kCpsrSystem;
  g_cpu.R[15] = kCartEntry;
}

CartRunner::~CartRunner() {
  g_force_interp = 0;
  gbavantro::disconnect_clock();
}

// One halted slice: from device event to device event, stopping when an interrupt has woken
// the guest or after a frame of device time.
void CartRunner::run_halted() {
  std::uint32_t budget = gba::kCyclesPerFrame;
  for (;;) {
    std::uint32_t next = std::min({ppu_->cycles_until_next_event(), bus_->io.cycles_until_next_timer_event(),
                                   bus_->audio.cycles_until_next_sample()});
    // A distance of 0 would leave the loop without progress, so the clock moves one cycle and asks
    // again.
    if (next == 0 || next == kNoEvent) next = 1;
    const std::uint32_t step = std::min(next, budget);
    runtime_tick(step);
    halted_cycles_ += step;
    // Since step is capped at budget, the subtraction below cannot wrap: with 100 left, an event
    // 40 away leaves 60, and one 90 away then gives step 60 and returns.
    if (!bus_->io.halted || step == budget) return;
    budget -= step;
  }
}

void CartRunner::run_slice() {
  if (bus_->io.halted) {
    run_halted();
  } else if (g_force_interp != 0) {
    runtime_force_interp_step();
  } else {
    runtime_dispatch(g_cpu.R[15]);
  }
}

bool CartRunner::run_until_halted(std::uint64_t max_cycles) {
  while (!bus_->io.halted && g_runtime_cycles < max_cycles) run_slice();
  return bus_->io.halted;
}

bool CartRunner::run_until_word(std::uint32_t address, std::uint32_t value, std::uint64_t max_cycles) {
  while (g_runtime_cycles < max_cycles) {
    if (bus_->read32(address) == value) return true;
    run_slice();
  }
  // The last slice may store the word and pass the limit at once, so the word is read once more.
  return bus_->read32(address) == value;
}

}  // namespace bridge_test
