// The reference interpreter standing in for translated code: the register-file conversion
// between the runtime's `g_cpu` and the interpreter's own state, and the memory interface of
// the forced single step. The bridge and the forced step themselves are the runtime contract's
// `runtime_bridge_interpret` and `runtime_force_interp_step`.
#pragma once

#include <cstdint>
#include <cstring>

#include "armv4t/bus.h"
#include "armv4t/cpu_state.h"
#include "runtime/core/runtime_arm.h"

namespace gba {
class GbaBus;
}

namespace gbavantro {

// A bridge that never reaches its stop is stopped with a message rather than left spinning.
inline constexpr std::uint64_t kBridgeDefaultInstructionLimit = 200'000'000;

namespace bridge_detail {
template <typename To, typename From>
inline void copy_words(To& to, const From& from) {
  static_assert(sizeof to == sizeof from, "register arrays of the same length");
  std::memcpy(to, from, sizeof to);
}
}  // namespace bridge_detail

// Registers and banks one to one; the CPSR word becomes the seven flags and the mode, and the
// decoder's thumb flag follows the T bit. Other bits of dst's flag fields are left alone.
// Inline, with fixed-size copies: the forced step converts twice per interpreted instruction,
// and out of line the two conversions cost as much as the step itself.
inline void load_arm_cpu_into_interp(const ArmCpuState& src, armv4t::CPUState& dst) {
  using bridge_detail::copy_words;
  copy_words(dst.R, src.R);
  armv4t::cpsr_unpack(dst.cpsr, src.cpsr);
  copy_words(dst.r13_bank, src.r13_bank);
  copy_words(dst.r14_bank, src.r14_bank);
  copy_words(dst.spsr_bank, src.spsr_bank);
  copy_words(dst.usr_r8_r12, src.usr_r8_r12);
  copy_words(dst.fiq_r8_r12, src.fiq_r8_r12);
  dst.thumb_state = (src.cpsr & CPSR_T_BIT) != 0;
}
// The inverse; the CPSR is rebuilt from the flags and the mode, every other bit becomes 0.
inline void store_interp_into_arm_cpu(const armv4t::CPUState& src, ArmCpuState& dst) {
  using bridge_detail::copy_words;
  copy_words(dst.R, src.R);
  dst.cpsr = armv4t::cpsr_pack(src.cpsr);
  copy_words(dst.r13_bank, src.r13_bank);
  copy_words(dst.r14_bank, src.r14_bank);
  copy_words(dst.spsr_bank, src.spsr_bank);
  copy_words(dst.usr_r8_r12, src.usr_r8_r12);
  copy_words(dst.fiq_r8_r12, src.fiq_r8_r12);
}

// The interpreter's view of memory for data, in the forced step and the bridge alike: accesses
// go through the runtime's bus functions (device catch-up before I/O, horizon refresh after I/O
// writes, traces, hooks), as translated code's accesses do, while the timing comes from the
// machine's wait-state table. Instruction fetches read the bus directly.
class ForceInterpBus final : public armv4t::Bus {
 public:
  explicit ForceInterpBus(gba::GbaBus& bus) : bus_(bus) {}

  std::uint8_t read8(std::uint32_t address) override;
  std::uint16_t read16(std::uint32_t address) override;
  std::uint32_t read32(std::uint32_t address) override;
  void write8(std::uint32_t address, std::uint8_t value) override;
  void write16(std::uint32_t address, std::uint16_t value) override;
  void write32(std::uint32_t address, std::uint32_t value) override;
  std::uint32_t access_cycles(std::uint32_t address, std::uint8_t size, bool sequential) const override;

 private:
  gba::GbaBus& bus_;
};

// For tests only: the limit a bridge call with max_insns 0 applies (0 restores the default),
// so the limit's stop can be exercised without running 200 million instructions.
void bridge_set_default_instruction_limit_for_testing(std::uint64_t limit);

}  // namespace gbavantro
