// A minimal run loop over a real cartridge and our BIOS, as the game runner drives the guest:
// one slice dispatches the guest program counter (or takes one forced interpreter step), the
// translated code yields at frame boundaries, and a halted guest lets device time pass event by
// event, at most a frame per slice, until an interrupt wakes it. Used to run one cartridge
// translated, partly bridged and fully interpreted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gba/cart/gba_bios.h"
#include "gba/bus/gba_bus.h"
#include "gba/ppu/gba_ppu.h"
#include "runtime/machine/machine_assembly.h"

namespace bridge_test {

class CartRunner {
 public:
  // Loads the images, publishes the machine and boots at the cartridge entry in System mode.
  // GBAVANTRO_FORCE_INTERP selects forced interpretation, as it does for the game runner.
  CartRunner(const std::string& rom_path, const std::string& bios_path);
  ~CartRunner();

  // Runs slices until the word at `address` equals `value` or the guest clock passes
  // max_cycles; true when the word appeared.
  bool run_until_word(std::uint32_t address, std::uint32_t value, std::uint64_t max_cycles);

  // Runs slices until the guest has halted, so that runs which noticed a result at different
  // slice boundaries stop at the same instruction; true when it halted before max_cycles.
  bool run_until_halted(std::uint64_t max_cycles);

  std::uint32_t read32(std::uint32_t address) { return bus_->read32(address); }
  bool loaded() const { return loaded_; }
  const gba::GbaBus& bus() const { return *bus_; }
  const gba::GbaPpu& ppu() const { return *ppu_; }
  // Cycles that passed while the guest was halted.
  std::uint64_t halted_cycles() const { return halted_cycles_; }

 private:
  std::unique_ptr<gba::GbaBios> bios_;
  gbavantro::Machine machine_;
  std::unique_ptr<gba::GbaBus>& bus_ = machine_.bus;
  std::unique_ptr<gba::GbaPpu>& ppu_ = machine_.ppu;
  std::vector<std::uint8_t> rom_;
  bool loaded_ = false;
  std::uint64_t halted_cycles_ = 0;

  void run_slice();
  void run_halted();
};

}  // namespace bridge_test
