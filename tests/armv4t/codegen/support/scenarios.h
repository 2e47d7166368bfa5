// Small multi-instruction guest programs for the translated-code scenarios: functions placed at
// fixed addresses, where execution starts and the address at which it leaves the scenario.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace gbavantro::testing {

struct ScenarioFunction {
  std::uint32_t start;
  bool thumb;
  bool named;  // has a host name known to the other functions (direct calls); else dispatched
  std::vector<std::uint32_t> code;  // ARM words or Thumb halfwords from `start` on
};

struct Scenario {
  const char* name;
  std::vector<ScenarioFunction> functions;  // the first is entered
  std::uint32_t lr;    // LR at entry
  std::uint32_t exit;  // the first address outside the scenario that execution reaches
  std::optional<std::uint32_t> r0 = std::nullopt;  // R0 at entry, when the program counts with it
};

// The scenario whose two functions tail-call each other R0 times.
inline constexpr std::size_t kPingPongScenario = 5;

const std::vector<Scenario>& codegen_scenarios();

}  // namespace gbavantro::testing
