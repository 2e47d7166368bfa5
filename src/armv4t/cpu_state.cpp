#include "armv4t/cpu_state.h"

#include <array>

namespace armv4t {
namespace {

constexpr std::uint32_t kFirstBankedMode = kModeFiq;
// Bank of each mode from FIQ (0x11) to Undefined (0x1B); the gaps are unnamed modes (bank 0).
constexpr std::array<std::uint8_t, 11> kBankOfMode = {
    // 0x11 FIQ  0x12 IRQ  0x13 SVC  0x14 0x15 0x16  0x17 ABT    0x18 0x19 0x1A  0x1B UND
    kBankFiq, kBankIrq, kBankSupervisor, 0, 0, 0, kBankAbort, 0, 0, 0, kBankUndefined,
};

constexpr int kShiftN = 31, kShiftZ = 30, kShiftC = 29, kShiftV = 28;
constexpr int kShiftI = 7, kShiftF = 6, kShiftT = 5;

}  // namespace

int bank_index(std::uint32_t mode) {
  const std::uint32_t slot = mode - kFirstBankedMode;
  return slot < kBankOfMode.size() ? kBankOfMode[slot] : kBankUser;
}

std::uint32_t cpsr_pack(const CPSR& cpsr) {
  return static_cast<std::uint32_t>(cpsr.n) << kShiftN | static_cast<std::uint32_t>(cpsr.z) << kShiftZ |
         static_cast<std::uint32_t>(cpsr.c) << kShiftC | static_cast<std::uint32_t>(cpsr.v) << kShiftV |
         static_cast<std::uint32_t>(cpsr.i) << kShiftI | static_cast<std::uint32_t>(cpsr.f) << kShiftF |
         static_cast<std::uint32_t>(cpsr.t) << kShiftT | (cpsr.mode & kModeMask);
}

void cpsr_unpack(CPSR& cpsr, std::uint32_t word) {
  cpsr.n = (word >> kShiftN) & 1;
  cpsr.z = (word >> kShiftZ) & 1;
  cpsr.c = (word >> kShiftC) & 1;
  cpsr.v = (word >> kShiftV) & 1;
  cpsr.i = (word >> kShiftI) & 1;
  cpsr.f = (word >> kShiftF) & 1;
  cpsr.t = (word >> kShiftT) & 1;
  cpsr.mode = word & kModeMask;
}

}  // namespace armv4t
