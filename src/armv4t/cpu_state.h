// The reference interpreter's register file. Registers and banks are laid out in the order of
// the runtime's global CPU record so that a conversion copies them one to one; only the status
// register differs, held here as flag bits plus a mode byte.
#pragma once

#include <cstdint>
#include <cstring>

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

// The record's flags as raw bits: the x86-64 ABI lays bit-fields from the lowest bit up, so the
// first byte holds n z c v i f t in bits 0-6 and the second the mode in bits 8-12. The status
// word keeps N Z C V in bits 31-28 and I F T in bits 7-5, each group in the opposite order, so a
// conversion is two small reversal tables instead of one shift and mask per flag (the forced
// interpreter converts twice per instruction). tests/armv4t holds the tables to the fields.
namespace cpsr_bits {
inline constexpr std::uint16_t kFlagsMask = 0x007F;  // n z c v i f t
inline constexpr std::uint16_t kRawModeMask = 0x1F00;
// The status-word bits the record holds: packing an unpacked word keeps exactly these.
inline constexpr std::uint32_t kWordBits = kCpsrN | kCpsrZ | kCpsrC | kCpsrV | kCpsrI | kCpsrF | kCpsrT | kModeMask;
inline constexpr int kModeShift = 8;
inline constexpr int kIftShift = 4;  // i f t sit above n z c v
// A nibble and a three-bit group read backwards; each table is its own inverse.
inline constexpr std::uint8_t kReverse4[16] = {0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE,
                                               0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF};
inline constexpr std::uint8_t kReverse3[8] = {0x0, 0x4, 0x2, 0x6, 0x1, 0x5, 0x3, 0x7};
static_assert(sizeof(CPSR) == sizeof(std::uint16_t), "the flags and the mode fill two bytes");

inline std::uint16_t raw(const CPSR& cpsr) {
  std::uint16_t bits;
  std::memcpy(&bits, &cpsr, sizeof bits);
  return bits;
}
inline void set_raw(CPSR& cpsr, std::uint16_t bits) { std::memcpy(&cpsr, &bits, sizeof bits); }
}  // namespace cpsr_bits

// The ARM status word of the record: N Z C V in bits 31-28, I F T in bits 7-5, mode in 4-0.
// Inline: the interpreter converts at every step.
inline std::uint32_t cpsr_pack(const CPSR& cpsr) {
  using namespace cpsr_bits;
  const std::uint32_t bits = raw(cpsr);
  return static_cast<std::uint32_t>(kReverse4[bits & 0xF]) << kCpsrShiftV |
         static_cast<std::uint32_t>(kReverse3[(bits >> kIftShift) & 0x7]) << kCpsrShiftT |
         ((bits >> kModeShift) & kModeMask);
}
// Sets exactly the seven flags and the mode from a status word; other bits are dropped.
inline void cpsr_unpack(CPSR& cpsr, std::uint32_t word) {
  using namespace cpsr_bits;
  const std::uint32_t flags = static_cast<std::uint32_t>(kReverse4[word >> kCpsrShiftV]) |
                              static_cast<std::uint32_t>(kReverse3[(word >> kCpsrShiftT) & 0x7]) << kIftShift |
                              (word & kModeMask) << kModeShift;
  set_raw(cpsr, static_cast<std::uint16_t>((raw(cpsr) & ~(kFlagsMask | kRawModeMask)) | flags));
}

inline bool is_user_or_system(std::uint32_t mode) {
  return mode == kModeUser || mode == kModeSystem;
}

}  // namespace armv4t
