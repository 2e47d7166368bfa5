/*
 * Drives a guest program through the interpreter and takes the exceptions that a step reports but
 * does not enter itself. reset_state gives the starting registers, with R15 at 0, and run_program
 * then loops over fetch, decode and step. The run ends on a branch to itself, an unimplemented
 * instruction or the step limit.
 */
#include "armv4t/support/program_runner.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "armv4t/arm_decode.h"
#include "armv4t/interpreter.h"
#include "armv4t/thumb_decode.h"

namespace armv4t::testing {
namespace {

constexpr std::uint32_t kVectorUndefined = 0x04;

}  // namespace

CPUState reset_state() {
  CPUState state{};
  state.cpsr.mode = kModeSupervisor;
  state.cpsr.i = 1;
  state.cpsr.f = 1;
  return state;
}

void enter_undefined(CPUState& state, std::uint32_t next_address) {
  state.spsr_bank[kBankUndefined] = cpsr_pack(state.cpsr);
  const int bank = bank_index(state.cpsr.mode);
  state.r13_bank[bank] = state.R[13];
  state.r14_bank[bank] = state.R[14];
  state.R[13] = state.r13_bank[kBankUndefined];
  state.R[14] = next_address;
  state.R[15] = kVectorUndefined;
  state.cpsr.i = 1;
  state.cpsr.t = 0;
  state.cpsr.mode = kModeUndefined;
  // The decoder is chosen by thumb_state, so it has to be cleared along with cpsr.t.
  state.thumb_state = false;
}

RunOutcome run_program(CPUState& state, FlatBus& bus, std::uint64_t max_steps) {
  RunOutcome outcome;
  char text[128];
  while (outcome.steps < max_steps) {
    // Kept from before the step, because step may change R15 and the halt test and return
    // addresses need the old value.
    const std::uint32_t pc = state.R[15];
    const Instr instr = state.thumb_state
                            ? ThumbDecoder::decode(bus.read16(pc), pc)
                            : ArmDecoder::decode(bus.read32(pc), pc);
    std::uint32_t cycles = 0;
    const StepResult result = Interpreter::step(state, bus, instr, &cycles);
    ++outcome.steps;
    outcome.cycles += cycles;
    switch (result) {
      case StepResult::Next:
      case StepResult::ExceptionReturn:
        break;
      case StepResult::Branch:
        // Reached before the limit is tested again, so halting on the last allowed step still
        // counts as halted.
        if (state.R[15] == pc) {
          outcome.halted = true;
          return outcome;
        }
        break;
      case StepResult::Swi:
        Interpreter::enter_swi(state, pc + instr_size(instr), instr.is_thumb);
        break;
      case StepResult::Undefined:
        enter_undefined(state, pc + instr_size(instr));
        break;
      case StepResult::NotImplemented:
        std::snprintf(text, sizeof text, "NotImplemented at pc=0x%08X", pc);
        outcome.error = text;
        return outcome;
    }
  }
  outcome.error = "step limit reached";
  return outcome;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An empty file gives the same result as a missing one. Binary mode keeps the bytes unchanged on
  // platforms that translate line ends.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace armv4t::testing
