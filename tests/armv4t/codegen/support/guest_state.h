// Random guest CPU states for the equivalence runs, and the conversions between the reference
// interpreter's register file and the runtime's global record.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "armv4t/cpu_state.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro::testing {

// The seven processor modes, in the order the states cycle through them.
inline constexpr std::uint8_t kAllModes[] = {
    armv4t::kModeUser,  armv4t::kModeFiq,       armv4t::kModeIrq,    armv4t::kModeSupervisor,
    armv4t::kModeAbort, armv4t::kModeUndefined, armv4t::kModeSystem,
};

// The status bits both register files keep: N Z C V, I F T and the mode.
inline constexpr std::uint32_t kDefinedCpsrBits = 0xF00000FFu;

// A state in `mode`, with every register, bank slot and SPSR distinct and values biased toward
// the edges (0, all ones, sign bit, shift counts around 32, addresses near the instruction).
armv4t::CPUState random_state(std::mt19937& rng, std::uint8_t mode, bool thumb, std::uint32_t address);

ArmCpuState to_runtime(const armv4t::CPUState& state);
armv4t::CPUState from_runtime(const ArmCpuState& cpu);

// Empty when the two agree on all 45 words (CPSR compared as kDefinedCpsrBits); else a
// list of the differing fields.
std::string describe_difference(const armv4t::CPUState& expected, const ArmCpuState& actual);

}  // namespace gbavantro::testing
