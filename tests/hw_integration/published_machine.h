// A bus and picture processor published to the runtime the way the game runner publishes its
// machine, with the runtime's process-wide state at its start. Guest stores go through the
// runtime's bus functions and time through runtime_tick, as translated code drives them.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "gba/bus/gba_bus.h"
#include "gba/ppu/gba_ppu.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro::testing {

class PublishedMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    g_cpu = ArmCpuState{};
    g_cpu.cpsr = ARM_MODE_SYSTEM | CPSR_I_BIT;  // no interrupt is ever entered here
    bus_->io.bus = bus_.get();
    bus_->io.ppu = ppu_.get();
    runtime_init(bus_.get());
    set_active_bus(bus_.get());
    set_active_ppu(ppu_.get());
    g_runtime_cycles = 0;
    g_runtime_vblank_starts = 0;
  }
  void TearDown() override {
    set_active_bus(nullptr);
    set_active_ppu(nullptr);
    runtime_shutdown();
  }

  std::unique_ptr<gba::GbaBus> bus_ = std::make_unique<gba::GbaBus>();
  std::unique_ptr<gba::GbaPpu> ppu_ = std::make_unique<gba::GbaPpu>();
};

}  // namespace gbavantro::testing
