// One-instruction helpers for interpreter tests: decode a word or halfword at R15 and step it.
#pragma once

#include <cstdint>

#include "armv4t/arm_decode.h"
#include "armv4t/interpreter.h"
#include "armv4t/thumb_decode.h"

namespace armv4t::testing {

inline constexpr std::uint32_t kCodeAddress = 0x00001000;

// A register file in `mode` with R15 at kCodeAddress and the banks marked by their index, so a
// test sees which slot a value came from.
inline CPUState state_in(std::uint8_t mode, bool thumb = false) {
  CPUState s{};
  s.cpsr.mode = mode;
  s.cpsr.t = thumb;
  s.thumb_state = thumb;
  s.R[15] = kCodeAddress;
  for (int bank = 0; bank < kBankCount; ++bank) {
    s.r13_bank[bank] = 0x13000000u + static_cast<std::uint32_t>(bank);
    s.r14_bank[bank] = 0x14000000u + static_cast<std::uint32_t>(bank);
  }
  for (int i = 0; i < 5; ++i) {
    s.usr_r8_r12[i] = 0x0800u + static_cast<std::uint32_t>(i);
    s.fiq_r8_r12[i] = 0xF800u + static_cast<std::uint32_t>(i);
  }
  return s;
}

inline StepResult step_arm(CPUState& s, Bus& bus, std::uint32_t word,
                           std::uint32_t* cycles = nullptr) {
  return Interpreter::step(s, bus, ArmDecoder::decode(word, s.R[15]), cycles);
}

inline StepResult step_thumb(CPUState& s, Bus& bus, std::uint16_t half,
                             std::uint32_t* cycles = nullptr) {
  return Interpreter::step(s, bus, ThumbDecoder::decode(half, s.R[15]), cycles);
}

}  // namespace armv4t::testing
