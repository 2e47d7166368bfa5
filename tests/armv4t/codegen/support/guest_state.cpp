/*
 * Makes random processor states, converts them between the interpreter's layout and the runtime's,
 * and reports where two end states differ. A test draws one state, gives the interpreter that
 * state and the runtime its to_runtime copy, then passes both results to describe_difference,
 * which compares them in the runtime layout. The caller's generator is the one source of
 * randomness, so adding, removing or reordering draws changes every later state from the same
 * seed.
 */
#include "armv4t/codegen/support/guest_state.h"

#include <array>
#include <cstdio>

namespace gbavantro::testing {
namespace {

// 31, 32 and 33 straddle the word size, where shifts by register change behaviour; 0xFFFFFF80 is
// the byte 0x80 sign-extended.
constexpr std::array<std::uint32_t, 10> kEdgeValues = {
    0u, 1u, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 31u, 32u, 33u, 0x000000FFu, 0xFFFFFF80u,
};
constexpr std::uint32_t kFlagBits = 0xF0000000u;
constexpr std::uint32_t kInterruptMaskBits = 0x000000C0u;
constexpr std::uint32_t kNearbySpan = 0x40u;

std::uint32_t draw(std::mt19937& rng) { return static_cast<std::uint32_t>(rng()); }

// Half the draws are plain random words; the other half favour values that random words would
// hardly ever hit, such as small numbers and pointers close to the running instruction.
std::uint32_t register_value(std::mt19937& rng, std::uint32_t address) {
  switch (draw(rng) % 8) {
    case 0: return kEdgeValues[draw(rng) % kEdgeValues.size()];
    case 1: return draw(rng) & 0xFFu;
    // Spans address-32 to address+31, so loads and stores can land on or beside the instruction's
    // own address; near zero the unsigned sum wraps.
    case 2: return address + (draw(rng) % kNearbySpan) - kNearbySpan / 2;
    case 3: return (address + 4) | (draw(rng) & 1u);  // a return address, either set
    default: return draw(rng);
  }
}

// Only the condition flags and the interrupt mask bits are random; mode and instruction set come
// from the caller, and the remaining bits stay zero.
std::uint32_t status_word(std::mt19937& rng, std::uint8_t mode, bool thumb) {
  return (draw(rng) & (kFlagBits | kInterruptMaskBits)) | (thumb ? CPSR_T_BIT : 0u) | mode;
}

// Equal values add nothing, which is what makes an empty report mean a match. The longest line,
// for a banked r8-r12 register, is 53 characters and fits the buffer.
void append(std::string& out, const char* name, int index, std::uint32_t expected, std::uint32_t actual) {
  if (expected == actual) return;
  char line[96];
  std::snprintf(line, sizeof line, "  %s[%d]: expected 0x%08X, got 0x%08X\n", name, index, expected, actual);
  out += line;
}

}  // namespace

armv4t::CPUState random_state(std::mt19937& rng, std::uint8_t mode, bool thumb, std::uint32_t address) {
  armv4t::CPUState s{};
  for (int i = 0; i < 15; ++i) s.R[i] = register_value(rng, address);
  s.R[15] = address;
  armv4t::cpsr_unpack(s.cpsr, status_word(rng, mode, thumb));
  // Has to agree with the T bit packed into cpsr just above, because to_runtime hands over cpsr
  // and never reads this field.
  s.thumb_state = thumb;
  for (int b = 0; b < armv4t::kBankCount; ++b) {
    // Every bank is filled, the current mode's too, so its slot need not equal the live R13 or
    // R14.
    s.r13_bank[b] = register_value(rng, address);
    s.r14_bank[b] = register_value(rng, address);
    // Saved states of either instruction set and any mode, so exception returns go everywhere.
    s.spsr_bank[b] = status_word(rng, kAllModes[draw(rng) % std::size(kAllModes)], (draw(rng) & 1u) != 0);
  }
  for (int i = 0; i < 5; ++i) {
    s.usr_r8_r12[i] = register_value(rng, address);
    s.fiq_r8_r12[i] = register_value(rng, address);
  }
  return s;
}

ArmCpuState to_runtime(const armv4t::CPUState& s) {
  ArmCpuState cpu{};
  for (int i = 0; i < 16; ++i) cpu.R[i] = s.R[i];
  cpu.cpsr = armv4t::cpsr_pack(s.cpsr);
  for (int b = 0; b < ARM_BANK_COUNT; ++b) {
    cpu.r13_bank[b] = s.r13_bank[b];
    cpu.r14_bank[b] = s.r14_bank[b];
    cpu.spsr_bank[b] = s.spsr_bank[b];
  }
  for (int i = 0; i < ARM_FIQ_BANKED_COUNT; ++i) {
    cpu.usr_r8_r12[i] = s.usr_r8_r12[i];
    cpu.fiq_r8_r12[i] = s.fiq_r8_r12[i];
  }
  return cpu;
}

armv4t::CPUState from_runtime(const ArmCpuState& cpu) {
  armv4t::CPUState s{};
  for (int i = 0; i < 16; ++i) s.R[i] = cpu.R[i];
  armv4t::cpsr_unpack(s.cpsr, cpu.cpsr);
  // The runtime state holds the instruction set only as the T bit, so the separate flag is rebuilt
  // from it.
  s.thumb_state = (cpu.cpsr & CPSR_T_BIT) != 0;
  for (int b = 0; b < ARM_BANK_COUNT; ++b) {
    s.r13_bank[b] = cpu.r13_bank[b];
    s.r14_bank[b] = cpu.r14_bank[b];
    s.spsr_bank[b] = cpu.spsr_bank[b];
  }
  for (int i = 0; i < ARM_FIQ_BANKED_COUNT; ++i) {
    s.usr_r8_r12[i] = cpu.usr_r8_r12[i];
    s.fiq_r8_r12[i] = cpu.fiq_r8_r12[i];
  }
  return s;
}

std::string describe_difference(const armv4t::CPUState& expected, const ArmCpuState& actual) {
  const ArmCpuState want = to_runtime(expected);
  std::string out;
  for (int i = 0; i < 16; ++i) append(out, "R", i, want.R[i], actual.R[i]);
  // Bits outside the mask are ignored here, whereas the saved status words below are compared in
  // full.
  append(out, "cpsr", 0, want.cpsr & kDefinedCpsrBits, actual.cpsr & kDefinedCpsrBits);
  for (int b = 0; b < ARM_BANK_COUNT; ++b) {
    append(out, "r13_bank", b, want.r13_bank[b], actual.r13_bank[b]);
    append(out, "r14_bank", b, want.r14_bank[b], actual.r14_bank[b]);
    append(out, "spsr_bank", b, want.spsr_bank[b], actual.spsr_bank[b]);
  }
  for (int i = 0; i < ARM_FIQ_BANKED_COUNT; ++i) {
    append(out, "usr_r8_r12", i, want.usr_r8_r12[i], actual.usr_r8_r12[i]);
    append(out, "fiq_r8_r12", i, want.fiq_r8_r12[i], actual.fiq_r8_r12[i]);
  }
  return out;
}

}  // namespace gbavantro::testing
