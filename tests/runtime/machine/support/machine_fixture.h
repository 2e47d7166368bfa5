// A published machine (bus and picture processor, no cartridge, no BIOS) for tests that call
// the runtime's functions directly, with the process-wide runtime state put back to its start.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gba/bus/gba_bus.h"
#include "gba/ppu/gba_ppu.h"
#include "runtime/machine/machine_assembly.h"

namespace gbavantro::testing {

// Guest addresses tests place data at.
inline constexpr std::uint32_t kEwram = 0x02000000;
inline constexpr std::uint32_t kIwram = 0x03000000;
inline constexpr std::uint32_t kVram = 0x06000000;

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void put_bytes(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
  std::vector<std::uint8_t> get_bytes(std::uint32_t address, std::size_t count);
  // Enables interrupts of `mask` in IE and IME and raises them in IF.
  void raise_irq(std::uint16_t mask);

  Machine machine_ = make_machine();
  std::unique_ptr<gba::GbaBus>& bus_ = machine_.bus;
  std::unique_ptr<gba::GbaPpu>& ppu_ = machine_.ppu;
};

}  // namespace gbavantro::testing
