// What the interpreter bridge and the forced single step share: fetching and decoding the
// instruction at R15 from the machine's own bus, the BIOS read-protection input, and the fatal
// stop. Private to src/overlay.
#pragma once

#include <cstdint>

#include "armv4t/arm_decode.h"
#include "armv4t/interpreter.h"
#include "armv4t/thumb_decode.h"
#include "gba/bus/gba_bus.h"
#include "overlay/bridge/decode_cache.h"
#include "runtime/core/fatal_dump.h"

namespace gbavantro::interp_common {

inline constexpr std::uint32_t kBiosLast = 0x3FFF;

// Instruction fetches read the bus directly, never through the bus functions: a fetch is not a
// data access and must not catch devices up or show in the trace.
// Decoded instructions come from the decode cache, checked against the word fetched.
inline const armv4t::Instr& fetch_decode(gba::GbaBus& bus, const armv4t::CPUState& state) {
  return fetch_decode_cached(bus, state.R[15], state.thumb_state);
}

// The bus's view of the instruction stream: BIOS memory is readable only while the BIOS itself
// runs, and open-bus reads return what the fetch at pc would see.
inline void set_fetch_inputs(gba::GbaBus& bus, std::uint32_t pc, bool thumb) {
  bus.bios_readable = pc <= kBiosLast;
  bus.cpu_pc = pc;
  bus.cpu_thumb = thumb;
}

// A halt taken inside the BIOS leaves its last fetch on the bus for later protected reads, as
// the yield check does for translated code.
inline void latch_bios_fetch_if_halted(gba::GbaBus& bus, std::uint32_t pc, bool thumb) {
  if (bus.io.halted && pc <= kBiosLast) bus.bios_latch = bus.prefetch_word(pc, thumb);
}

inline bool is_interpreter_failure(armv4t::StepResult r) {
  return r == armv4t::StepResult::Undefined || r == armv4t::StepResult::NotImplemented;
}

inline const char* failure_name(armv4t::StepResult r) {
  return r == armv4t::StepResult::Undefined ? "Undefined" : "NotImplemented";
}

// The address after a software interrupt, where its handler returns.
inline std::uint32_t next_instruction(const armv4t::Instr& instr) { return instr.address + armv4t::instr_size(instr); }

[[noreturn]] inline void fatal_stop() { abort_after_trace_dump(kFatalDumpEvents); }

}  // namespace gbavantro::interp_common
