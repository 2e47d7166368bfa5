// A whole machine for the bridge's tests: bus, picture processor, a BIOS holder and a small ROM,
// published to the runtime, with the guest in System mode and IRQ and user stacks in IWRAM.
// Guest code is placed as encoded instruction words.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gba/cart/gba_bios.h"
#include "gba/bus/gba_bus.h"
#include "gba/ppu/gba_ppu.h"
#include "runtime/machine/machine_assembly.h"

namespace bridge_test {

inline constexpr std::uint32_t kRomBase = 0x08000000;
inline constexpr std::uint32_t kRomBytes = 0x10000;
inline constexpr std::uint32_t kUserStack = 0x03007F00;
inline constexpr std::uint32_t kIrqStack = 0x03007FA0;
inline constexpr std::uint32_t kIrqHandlerPointer = 0x03007FFC;  // the BIOS jumps through it
inline constexpr std::uint32_t kRegIe = 0x04000200;
inline constexpr std::uint32_t kRegIf = 0x04000202;
inline constexpr std::uint32_t kRegIme = 0x04000208;
inline constexpr std::uint32_t kCpsrSystem = 0x1F;  // System mode, IRQs enabled, ARM

class BridgeMachine {
 public:
  BridgeMachine();
  ~BridgeMachine();

  gba::GbaBus& bus() { return *bus_; }

  // Stores code anywhere in ROM, BIOS or RAM.
  void put_arm(std::uint32_t address, std::initializer_list<std::uint32_t> words);
  void put_thumb(std::uint32_t address, std::initializer_list<std::uint16_t> halves);

  // Enables and raises the interrupts in mask (IE, IF and IME).
  void raise_irq(std::uint16_t mask);

 private:
  std::unique_ptr<gba::GbaBios> bios_;
  gbavantro::Machine machine_;
  std::unique_ptr<gba::GbaBus>& bus_ = machine_.bus;
  std::unique_ptr<gba::GbaPpu>& ppu_ = machine_.ppu;
  std::vector<std::uint8_t> rom_;
};

// B from `from` to `to` (ARM).
std::uint32_t arm_b(std::uint32_t from, std::uint32_t to);

// Encodings the tests use, each checked against the assembler when written.
namespace arm {
inline constexpr std::uint32_t kMovR0_1 = 0xE3A00001;         // mov r0, #1
inline constexpr std::uint32_t kAddR0_1 = 0xE2800001;         // add r0, r0, #1
inline constexpr std::uint32_t kBxLr = 0xE12FFF1E;            // bx lr
inline constexpr std::uint32_t kBSelf = 0xEAFFFFFE;           // b .
inline constexpr std::uint32_t kNop = 0xE1A00000;             // mov r0, r0
inline constexpr std::uint32_t kMovR1Io = 0xE3A01301;         // mov r1, #0x04000000
inline constexpr std::uint32_t kAddR1_200 = 0xE2811C02;       // add r1, r1, #0x200
inline constexpr std::uint32_t kMovR2_1 = 0xE3A02001;         // mov r2, #1
inline constexpr std::uint32_t kStrhR2R1_2 = 0xE1C120B2;      // strh r2, [r1, #2]
inline constexpr std::uint32_t kMovR0_99 = 0xE3A00063;        // mov r0, #99
inline constexpr std::uint32_t kPushR0R3R12Lr = 0xE92D500F;   // stmfd sp!, {r0-r3, r12, lr}
inline constexpr std::uint32_t kMovR0Io = 0xE3A00301;         // mov r0, #0x04000000
inline constexpr std::uint32_t kAddLrPc0 = 0xE28FE000;        // add lr, pc, #0
inline constexpr std::uint32_t kLdrPcR0M4 = 0xE510F004;       // ldr pc, [r0, #-4]
inline constexpr std::uint32_t kPopR0R3R12Lr = 0xE8BD500F;    // ldmfd sp!, {r0-r3, r12, lr}
inline constexpr std::uint32_t kSubsPcLr4 = 0xE25EF004;       // subs pc, lr, #4
inline constexpr std::uint32_t kAddR0Pc1 = 0xE28F0001;        // add r0, pc, #1
inline constexpr std::uint32_t kBxR0 = 0xE12FFF10;            // bx r0
inline constexpr std::uint32_t kSwi0B = 0xEF0B0000;           // swi 0x0B0000
inline constexpr std::uint32_t kMovR2_7 = 0xE3A02007;         // mov r2, #7
inline constexpr std::uint32_t kUndefined = 0xE7F000F0;       // permanently undefined
inline constexpr std::uint32_t kMovR12Io = 0xE3A0C301;        // mov r12, #0x04000000
inline constexpr std::uint32_t kStrbR12Haltcnt = 0xE5CCC301;  // strb r12, [r12, #0x301] (HALTCNT)
inline constexpr std::uint32_t kMovsPcLr = 0xE1B0F00E;        // movs pc, lr
inline constexpr std::uint32_t kSwi02 = 0xEF020000;           // swi 0x020000 (Halt)
inline constexpr std::uint32_t kAddR1_100 = 0xE2811C01;       // add r1, r1, #0x100
inline constexpr std::uint32_t kMovR2_80 = 0xE3A02080;        // mov r2, #0x80
inline constexpr std::uint32_t kLdrhR0R1 = 0xE1D100B0;        // ldrh r0, [r1]
}  // namespace arm

namespace thumb {
inline constexpr std::uint16_t kMovsR1_5 = 0x2105;  // movs r1, #5
inline constexpr std::uint16_t kBxLr = 0x4770;      // bx lr
inline constexpr std::uint16_t kSwi0B = 0xDF0B;     // swi 0x0B
inline constexpr std::uint16_t kMovsR2_7 = 0x2207;  // movs r2, #7
inline constexpr std::uint16_t kLslR0 = 0x0000;     // lsls r0, r0, #0
}  // namespace thumb

}  // namespace bridge_test
