// Translated guest functions run through the real dispatch and call-return stack: loops inside a
// function, direct and dispatched calls, returns that match a pending call, callees that leave
// elsewhere and tail calls. Each scenario, from one state per processor mode, must end where the
// interpreter stepping the same code ends: registers, banks, memory writes and cycle total, with
// the exit address as the one dispatch that leaves the translated code.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>

#include "armv4t/arm_decode.h"
#include "armv4t/interpreter.h"
#include "armv4t/thumb_decode.h"
#include "armv4t/codegen/support/guest_state.h"
#include "armv4t/codegen/support/machine_stand_in.h"
#include "armv4t/codegen/support/scenarios.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro::testing {
namespace {

constexpr int kMaxSteps = 10000;

struct Expected {
  armv4t::CPUState state;
  std::uint64_t cycles = 0;
  std::vector<MemoryWrite> writes;
};

// Steps the interpreter from the scenario's entry until it reaches `stop`.
Expected interpret(const Scenario& s, const armv4t::CPUState& start, std::uint32_t stop) {
  std::map<std::pair<std::uint32_t, bool>, std::uint32_t> code;
  for (const ScenarioFunction& f : s.functions) {
    std::uint32_t pc = f.start;
    for (const std::uint32_t c : f.code) {
      code[{pc, f.thumb}] = c;
      pc += f.thumb ? armv4t::kThumbInstrSize : armv4t::kArmInstrSize;
    }
  }
  GuestMemory memory;
  GuestMemoryBus bus(memory);
  Expected e{start, 0, {}};
  for (int step = 0; step < kMaxSteps && e.state.R[15] != (stop & ~1u); ++step) {
    const bool thumb = e.state.thumb_state;
    const auto it = code.find({e.state.R[15], thumb});
    if (it == code.end()) {
      ADD_FAILURE() << "the interpreter left the scenario at " << std::hex << e.state.R[15];
      break;
    }
    const armv4t::Instr instr = thumb ? armv4t::ThumbDecoder::decode(static_cast<std::uint16_t>(it->second), it->first.first)
                                      : armv4t::ArmDecoder::decode(it->second, it->first.first);
    std::uint32_t cycles = 0;
    armv4t::Interpreter::step(e.state, bus, instr, &cycles);
    e.cycles += cycles;
  }
  e.writes = memory.writes();
  return e;
}

armv4t::CPUState entry_state(const Scenario& s, std::uint8_t mode, std::mt19937& rng) {
  const ScenarioFunction& entry = s.functions.front();
  armv4t::CPUState state = random_state(rng, mode, entry.thumb, entry.start);
  state.R[14] = s.lr;
  state.R[13] = 0x03007F00u;  // a stack well away from the code
  if (s.r0) state.R[0] = *s.r0;
  return state;
}

class CodegenScenario : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CodegenScenario, EndsWhereTheInterpreterEnds) {
  const Scenario& s = codegen_scenarios()[GetParam()];
  std::mt19937 rng(static_cast<std::uint32_t>(GetParam()) + 1);
  for (const std::uint8_t mode : kAllModes) {
    SCOPED_TRACE(::testing::Message() << s.name << ", mode 0x" << std::hex << int{mode});
    const armv4t::CPUState start = entry_state(s, mode, rng);
    const Expected want = interpret(s, start, s.exit);

    MachineRecord& record = machine_record();
    record.reset();
    g_cpu = to_runtime(start);
    g_call_return_depth = 0;
    g_call_return_floor = 0;
    runtime_dispatch(start.R[15]);

    EXPECT_GT(want.cycles, 0u);
    EXPECT_EQ(describe_difference(want.state, g_cpu), "");
    EXPECT_EQ(record.ticks, want.cycles);
    EXPECT_TRUE(record.memory.writes() == want.writes);
    ASSERT_EQ(record.dispatch_misses.size(), 1u);
    EXPECT_EQ(record.dispatch_misses[0] & ~1u, s.exit & ~1u);
    EXPECT_EQ(g_call_return_depth, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, CodegenScenario, ::testing::Range<std::size_t>(0, codegen_scenarios().size()));

// A yield returns from every translated frame at once, leaving R15 at the instruction that has
// not run yet: inside a loop, and inside a callee, whose caller then drops its return entry.
TEST(CodegenYield, UnwindsAtTheInstructionBoundary) {
  struct YieldCase {
    std::size_t scenario;
    std::uint32_t yield_pc;
  };
  constexpr YieldCase kCases[] = {
      {0, 0x0800000Cu},  // the loop's bne, on its first visit
      {1, 0x08000204u},  // the callee's bx lr
  };
  std::mt19937 rng(7);
  for (const YieldCase& y : kCases) {
    const Scenario& s = codegen_scenarios()[y.scenario];
    SCOPED_TRACE(s.name);
    const armv4t::CPUState start = entry_state(s, armv4t::kModeSystem, rng);
    const Expected want = interpret(s, start, y.yield_pc);

    MachineRecord& record = machine_record();
    record.reset();
    record.yield_at_pc = y.yield_pc;
    g_cpu = to_runtime(start);
    g_call_return_depth = 0;
    g_call_return_floor = 0;
    runtime_dispatch(start.R[15]);

    EXPECT_EQ(describe_difference(want.state, g_cpu), "");
    EXPECT_EQ(record.ticks, want.cycles);
    EXPECT_TRUE(record.dispatch_misses.empty());
    EXPECT_EQ(g_call_return_depth, 0u);
  }
}

}  // namespace
}  // namespace gbavantro::testing
