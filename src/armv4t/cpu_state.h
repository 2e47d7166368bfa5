// The reference interpreter's register file. Registers and banks are laid out in the order of
// the runtime's global CPU record so that a conversion copies them one to one; only the status
// register differs, held here as flag bits plus a mode byte.
#pragma once

#include <cstdint>

namespace armv4t {

// Processor modes (CPSR bits 0-4).
inline constexpr std::uint8_t kModeUser = 0x10;
inline constexpr std::uint8_t kModeFiq = 0x11;
inline constexpr std::uint8_t kModeIrq = 0x12;
inline constexpr std::uint8_t kModeSupervisor = 0x13;
inline constexpr std::uint8_t kModeAbort = 0x17;
inline constexpr std::uint8_t kModeUndefined = 0x1B;
inline constexpr std::uint8_t kModeSystem = 0x1F;
inline constexpr std::uint32_t kModeMask = 0x1F;

// Register banks: User and System share bank 0, as does every unnamed mode value.
inline constexpr int kBankCount = 6;
inline constexpr int kBankUser = 0;
inline constexpr int kBankFiq = 1;
inline constexpr int kBankIrq = 2;
inline constexpr int kBankSupervisor = 3;
inline constexpr int kBankAbort = 4;
inline constexpr int kBankUndefined = 5;

// ARM status word bits.
inline constexpr std::uint32_t kCpsrN = 1u << 31;
inline constexpr std::uint32_t kCpsrZ = 1u << 30;
inline constexpr std::uint32_t kCpsrC = 1u << 29;
inline constexpr std::uint32_t kCpsrV = 1u << 28;
inline constexpr std::uint32_t kCpsrI = 1u << 7;
inline constexpr std::uint32_t kCpsrF = 1u << 6;
inline constexpr std::uint32_t kCpsrT = 1u << 5;

// Exception vectors the interpreter's own entries use.
inline constexpr std::uint32_t kVectorSwi = 0x08;
inline constexpr std::uint32_t kVectorIrq = 0x18;

struct CPSR {
  // First byte.
  std::uint8_t n : 1;
  std::uint8_t z : 1;
  std::uint8_t c : 1;
  std::uint8_t v : 1;
  std::uint8_t i : 1;  // IRQ disabled
  std::uint8_t f : 1;  // FIQ disabled
  std::uint8_t t : 1;  // Thumb
  std::uint8_t : 1;
  // Second byte.
  std::uint8_t mode : 5;
  std::uint8_t : 3;
};

struct CPUState {
  std::uint32_t R[16];  // current mode; R[15] is the address of the instruction being executed
  CPSR cpsr;
  std::uint32_t r13_bank[kBankCount];
  std::uint32_t r14_bank[kBankCount];
  std::uint32_t spsr_bank[kBankCount];  // ARM status words
  std::uint32_t usr_r8_r12[5];  // shared R8-R12, kept here while FIQ is current
  std::uint32_t fiq_r8_r12[5];  // FIQ's own R8-R12, kept here while another mode is current
  bool thumb_state;             // copy of cpsr.t, for the caller's choice of decoder
};

// Bank index of a mode value.
int bank_index(std::uint32_t mode);

// Bit positions of the flags in the status word (the masks above).
inline constexpr int kCpsrShiftN = 31, kCpsrShiftZ = 30, kCpsrShiftC = 29, kCpsrShiftV = 28;
inline constexpr int kCpsrShiftI = 7, kCpsrShiftF = 6, kCpsrShiftT = 5;

// The ARM status word of the record: N Z C V in bits 31-28, I F T in bits 7-5, mode in 4-0.
// Inline: the interpreter converts at every step.
inline std::uint32_t cpsr_pack(const CPSR& cpsr) {
  return static_cast<std::uint32_t>(cpsr.n) << kCpsrShiftN | static_cast<std::uint32_t>(cpsr.z) << kCpsrShiftZ |
         static_cast<std::uint32_t>(cpsr.c) << kCpsrShiftC | static_cast<std::uint32_t>(cpsr.v) << kCpsrShiftV |
         static_cast<std::uint32_t>(cpsr.i) << kCpsrShiftI | static_cast<std::uint32_t>(cpsr.f) << kCpsrShiftF |
         static_cast<std::uint32_t>(cpsr.t) << kCpsrShiftT | (cpsr.mode & kModeMask);
}
// Sets exactly the seven flags and the mode from a status word; other bits are dropped.
inline void cpsr_unpack(CPSR& cpsr, std::uint32_t word) {
  cpsr.n = (word >> kCpsrShiftN) & 1;
  cpsr.z = (word >> kCpsrShiftZ) & 1;
  cpsr.c = (word >> kCpsrShiftC) & 1;
  cpsr.v = (word >> kCpsrShiftV) & 1;
  cpsr.i = (word >> kCpsrShiftI) & 1;
  cpsr.f = (word >> kCpsrShiftF) & 1;
  cpsr.t = (word >> kCpsrShiftT) & 1;
  cpsr.mode = word & kModeMask;
}

inline bool is_user_or_system(std::uint32_t mode) {
  return mode == kModeUser || mode == kModeSystem;
}

}  // namespace armv4t
