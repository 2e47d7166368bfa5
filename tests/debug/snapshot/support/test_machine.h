// A machine for save-state tests: the machine assembly the game runner uses, the caller's three
// run counters, and helpers that fill every component with state worth saving and take a
// byte-exact fingerprint of everything a load may change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "debug/snapshot/snapshot.h"
#include "gba/bus/gba_bus.h"
#include "gba/ppu/gba_ppu.h"
#include "runtime/machine/machine_assembly.h"

namespace gbavantro::testing {

inline constexpr const char* kTestRomSha1 = "0123456789abcdef0123456789abcdef01234567";

inline constexpr std::size_t kTestRomSize = 64 * 1024;

struct TestMachine : Machine {
  std::vector<std::uint8_t> rom;
  std::uint64_t steps = 0;
  std::uint64_t cycles = 0;
  std::uint64_t frame = 0;

  // An empty cartridge of the given size, configured as the game runner configures one.
  explicit TestMachine(std::vector<std::uint8_t> rom_image = std::vector<std::uint8_t>(kTestRomSize, 0));
  debug::SnapshotContext context(const char* rom_sha1 = kTestRomSha1,
                                 debug::ModStateRegistry* registry = nullptr);
};

// Deterministic, non-trivial state in every component and the counters.
void scramble(TestMachine& machine, std::uint32_t seed);
// The guest registers (in a mode chosen by the seed) and the call-return stack, which are
// process-wide: every machine of a test shares them.
void scramble_cpu(std::uint32_t seed);

// Every byte a load may change: registers, call-return stack, each component's payload, both
// picture buffers and the counters.
std::vector<std::uint8_t> fingerprint(const TestMachine& machine);
// The same into a buffer whose storage is reused.
void fingerprint_into(const TestMachine& machine, std::vector<std::uint8_t>& out);

// A container of a scrambled machine.
std::vector<std::uint8_t> saved_state(TestMachine& machine, const char* rom_sha1 = kTestRomSha1);

}  // namespace gbavantro::testing
