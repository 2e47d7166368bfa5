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

}  // namespace

int bank_index(std::uint32_t mode) {
  const std::uint32_t slot = mode - kFirstBankedMode;
  return slot < kBankOfMode.size() ? kBankOfMode[slot] : kBankUser;
}

}  // namespace armv4t
