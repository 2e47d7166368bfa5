/*
 * Steps a guest program until it exits, does something the run cannot serve, or uses up its step
 * budget. Each pass fetches at R15, decodes for the current ARM or Thumb state and steps; a
 * software interrupt goes to serve_call, which collects written bytes or records the exit status
 * in the UserModeRun that is returned. The caller must have loaded the program into the bus first.
 */
#include "armv4t/oracle/support/user_mode_run.h"

#include <cstdio>

#include "armv4t/arm_decode.h"
#include "armv4t/interpreter.h"
#include "armv4t/thumb_decode.h"

namespace armv4t::oracle {
namespace {

// Linux ARM EABI: the call number in r7, arguments from r0, the result back in r0.
constexpr std::uint32_t kSysExit = 1;
constexpr std::uint32_t kSysWrite = 4;
constexpr std::uint32_t kStdout = 1;
constexpr std::uint32_t kWriteLimit = 1u << 20;  // more than any corpus writes

std::string at_pc(const char* what, std::uint32_t pc) {
  char text[96];
  std::snprintf(text, sizeof text, "%s at pc=0x%08X", what, pc);
  return text;
}

// Serves one system call; false when the call is not one the programs make.
bool serve_call(CPUState& state, const testing::FlatBus& bus, UserModeRun& run) {
  const std::uint32_t number = state.R[7];
  if (number == kSysExit) {
    run.exited = true;
    // Only the low byte is kept, as Linux does: a status of 256 is reported as 0.
    run.exit_status = static_cast<int>(state.R[0] & 0xFF);
    return true;
  }
  if (number != kSysWrite || state.R[0] != kStdout || state.R[2] > kWriteLimit) return false;
  const std::uint32_t address = state.R[1];
  // peek8 leaves the bus counters alone, and addresses outside its memory give zero bytes.
  for (std::uint32_t i = 0; i < state.R[2]; ++i) run.out.push_back(bus.peek8(address + i));
  state.R[0] = state.R[2];
  return true;
}

}  // namespace

UserModeRun run_user_mode(testing::FlatBus& bus, std::uint32_t entry, std::uint64_t max_steps) {
  UserModeRun run;
  CPUState state{};
  state.cpsr.mode = kModeUser;
  state.R[15] = entry;
  while (run.steps < max_steps) {
    const std::uint32_t pc = state.R[15];
    const Instr instr = state.thumb_state ? ThumbDecoder::decode(bus.read16(pc), pc)
                                          : ArmDecoder::decode(bus.read32(pc), pc);
    const StepResult result = Interpreter::step(state, bus, instr, nullptr);
    ++run.steps;
    switch (result) {
      case StepResult::Next:
      case StepResult::Branch:
        break;
      case StepResult::Swi:
        if (!serve_call(state, bus, run)) {
          run.error = at_pc("unexpected system call", pc);
          return run;
        }
        // serve_call returns true for a write as well as an exit, so only this flag ends the run.
        if (run.exited) return run;
        // Resumes after the call: from pc 0x100 at 0x104 in ARM state, at 0x102 in Thumb state.
        state.R[15] = pc + instr_size(instr);
        break;
      case StepResult::ExceptionReturn:
        run.error = at_pc("exception return in User mode", pc);
        return run;
      case StepResult::Undefined:
        run.error = at_pc("undefined instruction", pc);
        return run;
      case StepResult::NotImplemented:
        run.error = at_pc("instruction without semantics", pc);
        return run;
    }
  }
  run.error = "step limit reached";
  return run;
}

}  // namespace armv4t::oracle
