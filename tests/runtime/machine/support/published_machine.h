// A bus and picture processor published to the runtime the way the game runner publishes its
// machine, with the runtime's process-wide state at its start. Guest stores go through the
// runtime's bus functions and time through runtime_tick, as translated code drives them.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "gba/bus/gba_bus.h"
#include "gba/ppu/gba_ppu.h"
#include "runtime/machine/machine_assembly.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro::testing {

class PublishedMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    g_cpu = ArmCpuState{};
    g_cpu.cpsr = ARM_MODE_SYSTEM | CPSR_I_BIT;  // no interrupt is ever entered here
    connect_clock(machine_);
    g_runtime_cycles = 0;
    g_runtime_vblank_starts = 0;
  }
  void TearDown() override {
    disconnect_clock();
  }

  Machine machine_ = make_machine();
  std::unique_ptr<gba::GbaBus>& bus_ = machine_.bus;
  std::unique_ptr<gba::GbaPpu>& ppu_ = machine_.ppu;
};

}  // namespace gbavantro::testing
