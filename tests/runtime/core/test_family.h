// A small hand-written translated family, in the shape the code generator emits, plus what
// the tests read back from it. Rows (all cartridge unless noted):
//   0x08000100-0x08000104  Thumb  gf_tfunc_08000100: three steps, then BX LR (return-style)
//   0x08000200-0x08000204  Thumb  gf_tfunc_08000200: BL pair calling 0x08000100, one step,
//                                 then falls through to 0x08000206
//   0x08000206             Thumb  gf_tfunc_08000206: one step, then branches to itself
//   0x08001000, 0x08001010 ARM    gf_afunc_08001000/10: count R0 down, dispatching each other
//   0x08002104             Thumb  one step; shares a lookup-cache slot with 0x08000100
//   0x00004000             ARM    a cartridge-table row below the usual cartridge range
//   0x00000008             ARM    bios_swi_vector (BIOS table); 0x00003FFC ARM in the BIOS table
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/runtime_arm.h"

extern "C" {
// Guest addresses whose step ran, in order (bounded; the loop functions do not log).
extern uint32_t g_family_log[64];
extern uint32_t g_family_log_len;
// Dispatching this address stops every translated frame (the stand-in yield check says so).
extern uint32_t g_family_stop_pc;
extern uint64_t g_family_ticks;
}

namespace family {

constexpr uint32_t kLeaf = 0x08000100u;
constexpr uint32_t kLeafThird = 0x08000104u;
constexpr uint32_t kCaller = 0x08000200u;
constexpr uint32_t kCallerReturn = 0x08000204u;
constexpr uint32_t kSpin = 0x08000206u;
constexpr uint32_t kLoopA = 0x08001000u;
constexpr uint32_t kLoopB = 0x08001010u;
constexpr uint32_t kSlotTwin = 0x08002104u;   // same cache slot as kLeaf
constexpr uint32_t kSlotMiss = 0x08004108u;   // same slot again, no row
constexpr uint32_t kLowCart = 0x00004000u;
constexpr uint32_t kBiosSwi = 0x00000008u;
constexpr uint32_t kBiosLast = 0x00003FFCu;

inline std::vector<uint32_t> log() { return {g_family_log, g_family_log + g_family_log_len}; }
inline void reset() {
  g_family_log_len = 0;
  g_family_stop_pc = kSpin;
  g_family_ticks = 0;
}

}  // namespace family
