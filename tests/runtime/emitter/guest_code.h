// Small guest code images for the emitter and generator tests, written as raw encodings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "runtime/finder/function_finder_types.h"

namespace gbavantro::testing {

inline constexpr std::uint32_t kCodeBase = 0x08000100;

// Thumb encodings used by the fixtures.
namespace thumb {
inline constexpr std::uint16_t kLdrR0R1 = 0x6808;   // ldr r0, [r1, #0]
inline constexpr std::uint16_t kStrR0R1 = 0x6008;   // str r0, [r1, #0]
inline constexpr std::uint16_t kCmpR0_0 = 0x2800;   // cmp r0, #0
inline constexpr std::uint16_t kMovR2_0 = 0x2200;   // mov r2, #0
inline constexpr std::uint16_t kAddR2_1 = 0x3201;   // add r2, #1
inline constexpr std::uint16_t kPopR0 = 0xBC01;     // pop {r0}
inline constexpr std::uint16_t kPopR3 = 0xBC08;     // pop {r3}
inline constexpr std::uint16_t kBxR0 = 0x4700;
inline constexpr std::uint16_t kBxR1 = 0x4708;
inline constexpr std::uint16_t kBxR2 = 0x4710;
inline constexpr std::uint16_t kBxR3 = 0x4718;
inline constexpr std::uint16_t kBxLr = 0x4770;
inline constexpr std::uint16_t kMovLrPc = 0x46FE;   // mov lr, pc
inline constexpr std::uint16_t kMovR2Lr = 0x4672;   // mov r2, lr
inline constexpr std::uint16_t kBlHi0 = 0xF000;     // bl, first half, offset 0
inline constexpr std::uint16_t kBlLo0 = 0xF800;     // bl, second half, offset 0
inline constexpr std::uint16_t kSwi5 = 0xDF05;      // swi 5 (VBlankIntrWait)
inline constexpr std::uint16_t kBSelf = 0xE7FE;     // b .
inline constexpr std::uint16_t kNop = 0x46C0;       // mov r8, r8

// beq from `at` to `to` (both Thumb addresses).
inline std::uint16_t beq(std::uint32_t at, std::uint32_t to) {
  return static_cast<std::uint16_t>(0xD000 | (((static_cast<std::int32_t>(to) - static_cast<std::int32_t>(at + 4)) / 2) & 0xFF));
}
inline std::uint16_t b(std::uint32_t at, std::uint32_t to) {
  return static_cast<std::uint16_t>(0xE000 | (((static_cast<std::int32_t>(to) - static_cast<std::int32_t>(at + 4)) / 2) & 0x7FF));
}
}  // namespace thumb

inline std::vector<std::uint8_t> thumb_bytes(std::initializer_list<std::uint16_t> halves) {
  std::vector<std::uint8_t> out;
  for (std::uint16_t h : halves) {
    out.push_back(static_cast<std::uint8_t>(h));
    out.push_back(static_cast<std::uint8_t>(h >> 8));
  }
  return out;
}

inline std::vector<std::uint8_t> arm_bytes(std::initializer_list<std::uint32_t> words) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t w : words) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  }
  return out;
}

// A function over the whole image: [base, base + size), optionally with every later
// instruction as a resume point, as the translated family has them.
inline Function whole_function(std::uint32_t base, std::size_t bytes, CpuMode mode, bool resume_every = false) {
  Function fn;
  fn.start = base;
  fn.source = base;
  fn.mode = mode;
  fn.end = base + static_cast<std::uint32_t>(bytes);
  if (resume_every) {
    for (std::uint32_t pc = base + mode_instr_size(mode); pc < fn.end; pc += mode_instr_size(mode)) {
      fn.resume_points.push_back(pc);
    }
  }
  return fn;
}

}  // namespace gbavantro::testing
