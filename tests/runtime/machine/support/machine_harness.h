// A whole machine (bus, picture processor, our BIOS, a cartridge) run by the reference
// interpreter one instruction at a time through the runtime: every instruction ticks the cycle
// clock, memory goes through the bus functions, software interrupts through runtime_swi and
// interrupts through runtime_irq with the forced-interpreter step, halted stretches advance
// device time as the game runner does. Until translated code exists this is how whole
// cartridges run on the runtime.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gba/bus/gba_bus.h"
#include "gba/ppu/gba_ppu.h"
#include "runtime/machine/machine_assembly.h"

namespace gbavantro::testing {

enum class BootMode {
  kBiosReset,       // BIOS code for every call, boot through the reset vector
  kHighLevelSkip,   // high-level calls with BIOS fallback, intro skipped
};

class MachineHarness {
 public:
  MachineHarness(std::vector<std::uint8_t> rom, std::vector<std::uint8_t> bios, BootMode mode);
  ~MachineHarness();
  MachineHarness(const MachineHarness&) = delete;
  MachineHarness& operator=(const MachineHarness&) = delete;

  // Runs until the picture processor has completed `frames` more frames; false when the
  // instruction limit ran out first.
  bool run_frames(std::uint64_t frames, std::uint64_t max_instructions = 200'000'000);
  // Runs until the word at the EWRAM offset equals `value`.
  bool run_until_word(std::uint32_t ewram_offset, std::uint32_t value,
                      std::uint64_t max_instructions = 200'000'000);

  std::uint32_t ewram_word(std::uint32_t offset) const;
  gba::GbaBus& bus() { return *bus_; }
  gba::GbaPpu& ppu() { return *ppu_; }
  std::uint64_t instructions() const { return instructions_; }
  // Device time from boot: where the picture processor stands, in cycles.
  std::uint64_t device_cycles() const;

 private:
  void slice();
  void halted_slice();

  std::vector<std::uint8_t> rom_;
  gba::GbaBios bios_;
  Machine machine_;
  std::unique_ptr<gba::GbaBus>& bus_ = machine_.bus;
  std::unique_ptr<gba::GbaPpu>& ppu_ = machine_.ppu;
  std::uint64_t instructions_ = 0;
};

std::vector<std::uint8_t> read_binary(const std::string& path);

// Short backward direct branches taken by the interpreter are reported as idle back-edges,
// the way the code generator marks polling loops.
void set_mark_idle_backedges(bool on);

}  // namespace gbavantro::testing
