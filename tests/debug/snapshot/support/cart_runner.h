// Runs a test cartridge on a TestMachine in the reference interpreter, with the devices stepped
// after every instruction the way the runtime's catch-up steps them (lines drawn at HBlank,
// timed DMA, interrupts raised and entered through the BIOS vector, HALT waits for an interrupt).
// The runner keeps no state of its own between instructions beyond the guest registers, which it
// exchanges with the process-wide register record around a save or load, so a state saved while
// it runs is everything a second runner needs to continue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "armv4t/cpu_state.h"
#include "gba/cart/gba_bios.h"
#include "debug/snapshot/support/test_machine.h"

namespace gbavantro::testing {

// What one frame leaves behind, compared between runs.
struct FrameRecord {
  std::uint64_t frame = 0;
  std::vector<std::uint32_t> registers;  // R0-R15, CPSR
  std::uint64_t ewram = 0, iwram = 0, vram = 0, palette = 0, oam = 0, io = 0, sram = 0;
  std::uint64_t picture = 0;  // the latched frame
  std::uint64_t sound = 0;    // the samples drained this frame
  std::size_t sample_count = 0;

  bool operator==(const FrameRecord&) const = default;
};

class CartRunner {
 public:
  CartRunner(TestMachine& machine, const gba::GbaBios& bios);

  // Starts the cartridge at its entry in System mode, as the BIOS leaves it.
  void boot();
  // Runs until the picture processor has latched `count` more frames; false on an instruction
  // the interpreter cannot run (the reason is in failure()).
  bool run_frames(std::uint32_t count, std::vector<FrameRecord>* records = nullptr);
  // Runs single instructions (a halted CPU's wait counts as one).
  bool run_steps(std::uint64_t count);
  std::uint32_t cpsr() const { return armv4t::cpsr_pack(cpu_.cpsr); }

  // The guest registers into and out of the process-wide record a state carries.
  void publish_registers() const;
  void adopt_registers();

  const std::string& failure() const { return failure_; }

 private:
  bool step();
  void tick(std::uint32_t cycles);
  bool irq_ready() const;
  FrameRecord record_frame();

  TestMachine& m_;
  armv4t::CPUState cpu_{};
  bool vblank_seen_ = false;  // set by the device step, cleared at the start of each frame
  std::string failure_;
};

std::uint64_t fnv1a(const std::uint8_t* data, std::size_t size);

}  // namespace gbavantro::testing
