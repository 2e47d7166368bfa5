/*
 * Builds a machine around a zero-filled ROM, connects it to the runtime and puts the guest
 * registers into a known state. Code is then copied straight into the backing arrays, past the
 * bus, while interrupts are raised through bus registers. The registers live in the global g_cpu,
 * so constructing another machine resets them for everyone.
 */
#include "overlay/bridge/support/bridge_machine.h"

#include <cstring>

#include "overlay/self_heal/self_heal.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace bridge_test {

BridgeMachine::BridgeMachine()
    : bios_(std::make_unique<gba::GbaBios>()), machine_(gbavantro::make_machine(bios_.get())),
      rom_(kRomBytes, 0) {
  bios_->loaded = true;
  gbavantro::attach_rom(*bus_, rom_.data(), rom_.size());
  gbavantro::connect_clock(machine_);
  gbavantro::self_heal_reset();

  std::memset(&g_cpu, 0, sizeof g_cpu);
  g_cpu.cpsr = kCpsrSystem;
  g_cpu.R[13] = kUserStack;
  g_cpu.r13_bank[ARM_BANK_IRQ] = kIrqStack;
}

BridgeMachine::~BridgeMachine() {
  gbavantro::disconnect_clock();
}

namespace {

// The top address byte picks the array, and RAM addresses wrap: 0x02040010 lands at EWRAM offset
// 0x10.
std::uint8_t* backing(gba::GbaBus& bus, gba::GbaBios& bios, std::vector<std::uint8_t>& rom, std::uint32_t a) {
  switch (a >> 24) {
    case 0x00: return &bios.image.at(a);
    case 0x02: return &bus.ewram.at(a & 0x3FFFF);
    case 0x03: return &bus.iwram.at(a & 0x7FFF);
    default: return &rom.at(a - kRomBase);
  }
}

}  // namespace

void BridgeMachine::put_arm(std::uint32_t address, std::initializer_list<std::uint32_t> words) {
  for (std::uint32_t w : words) {
    std::memcpy(backing(*bus_, *bios_, rom_, address), &w, sizeof w);
    address += 4;
  }
}

void BridgeMachine::put_thumb(std::uint32_t address, std::initializer_list<std::uint16_t> halves) {
  for (std::uint16_t h : halves) {
    std::memcpy(backing(*bus_, *bios_, rom_, address), &h, sizeof h);
    address += 2;
  }
}

void BridgeMachine::raise_irq(std::uint16_t mask) {
  bus_->write16(kRegIe, mask);
  bus_->write16(kRegIme, 1);
  bus_->io.request_irq(mask);
}

std::uint32_t arm_b(std::uint32_t from, std::uint32_t to) {
  constexpr std::uint32_t kBranchAlways = 0xEA000000;
  constexpr std::uint32_t kPipeline = 8;
  constexpr std::uint32_t kOffsetMask = 0x00FFFFFF;
  // The mask also makes backward branches work: with from equal to to, -8 becomes offset 0xFFFFFE,
  // giving 0xEAFFFFFE.
  return kBranchAlways | (((to - from - kPipeline) >> 2) & kOffsetMask);
}

}  // namespace bridge_test
