// Translated instructions held to the reference interpreter: every corpus encoding, compiled
// from the generator's text, runs from 20 random states across all seven modes and must leave
// the same registers, status, banks, memory writes, next pc or dispatch target and cycle total
// as Interpreter::step.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "armv4t/arm_decode.h"
#include "armv4t/interpreter.h"
#include "armv4t/ir_format.h"
#include "armv4t/thumb_decode.h"
#include "armv4t/codegen/support/corpus_table.h"
#include "armv4t/codegen/support/guest_state.h"
#include "armv4t/codegen/support/machine_stand_in.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro::testing {
namespace {

// Twenty states over seven modes run the first six modes three times and the last one twice.
constexpr int kStatesPerEncoding = 20;
constexpr int kMinimumEncodings = 2000;
// Caps only the printed reports; later mismatches are still counted and still fail the test.
constexpr int kMaxReportedFailures = 25;

armv4t::Instr decode(const CodegenCorpusCase& c) {
  if (c.thumb != 0) return armv4t::ThumbDecoder::decode(static_cast<std::uint16_t>(c.encoding), c.address);
  return armv4t::ArmDecoder::decode(c.encoding, c.address);
}

// Everything a translated run leaves behind, copied out of the globals and the machine record
// because the next run resets them.
struct Outcome {
  ArmCpuState cpu;
  std::vector<MemoryWrite> writes;
  std::uint64_t ticks;
  std::vector<std::uint32_t> dispatches;
  std::vector<std::uint32_t> swis;
  std::vector<std::uint32_t> undefined;
  std::uint32_t call_depth;
  // Set when the body threw CodegenStop; the other fields then hold whatever had happened up to
  // that point.
  bool stopped;
  std::string stop_op;
};

// Runs one compiled body on the global machine. The body takes no arguments, so its whole input is
// g_cpu, the call-return counters and the freshly reset record; runs therefore cannot overlap.
Outcome run_translated(const CodegenCorpusCase& c, const armv4t::CPUState& start) {
  MachineRecord& record = machine_record();
  record.reset();
  g_cpu = to_runtime(start);
  g_call_return_depth = 0;
  g_call_return_floor = 0;
  // Value-initialised because the struct has no defaults: `stopped` must read false when nothing
  // is thrown.
  Outcome out{};
  try {
    c.body();
  } catch (const CodegenStop& stop) {
    out.stopped = true;
    out.stop_op = stop.op;
  }
  out.cpu = g_cpu;
  out.writes = record.memory.writes();
  out.ticks = record.ticks;
  out.dispatches = record.dispatch_misses;
  out.swis = record.swis;
  out.undefined = record.undefined;
  out.call_depth = g_call_return_depth;
  return out;
}

std::string hex(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
  return text;
}

// What differs between the interpreter's step and the translated run; empty when they agree.
std::string compare(const armv4t::Instr& instr, const armv4t::CPUState& start, const Outcome& got) {
  // The interpreter works on a memory of its own, so its writes can be compared with the ones
  // recorded for the translated run.
  GuestMemory memory;
  GuestMemoryBus bus(memory);
  armv4t::CPUState want = start;
  std::uint32_t cycles = 0;
  const armv4t::StepResult result = armv4t::Interpreter::step(want, bus, instr, &cycles);
  const std::uint32_t next = instr.address + armv4t::instr_size(instr);
  // The fall-through address, used as the expected R15 of an SWI: an ARM swi at 0x08000000 expects
  // 0x08000004, a Thumb one 0x08000002.
  std::string diff;

  if (result == armv4t::StepResult::Undefined) {
    // A passed condition hands the word to the runtime's undefined-instruction entry, which
    // charges the exception itself; nothing else has moved.
    if (got.undefined != std::vector<std::uint32_t>{instr.address}) diff += "  expected the undefined-instruction entry\n";
    // Compared with the start state, not with the interpreter's result, since the body must not
    // have changed a register before handing over.
    diff += describe_difference(start, got.cpu);
    if (got.ticks != 0) diff += "  ticked " + std::to_string(got.ticks) + " before the exception\n";
    return diff;
  }
  if (!got.undefined.empty()) diff += "  unexpected undefined-instruction entry\n";
  // A stopped run has only partial results, so this message replaces the whole report, including
  // anything gathered so far.
  if (got.stopped) return "  stopped with \"" + got.stop_op + "\"\n";
  if (result == armv4t::StepResult::NotImplemented) return "  the interpreter has no semantics for it\n";

  if (result == armv4t::StepResult::Swi) {
    // The runtime performs the exception and charges it; the body only hands over.
    want.R[15] = next;
    if (got.swis.size() != 1 || got.swis[0] != instr.swi_imm) diff += "  expected runtime_swi(" + hex(instr.swi_imm) + ")\n";
    if (got.ticks != 0) diff += "  an SWI ticked " + std::to_string(got.ticks) + "\n";
  } else {
    if (!got.swis.empty()) diff += "  unexpected runtime_swi\n";
    if (got.ticks != cycles) diff += "  cycles: expected " + std::to_string(cycles) + ", got " + std::to_string(got.ticks) + "\n";
  }
  diff += describe_difference(want, got.cpu);
  // Vector comparison, so the writes must agree in number and order as well as content.
  if (got.writes != memory.writes()) diff += "  memory writes differ\n";
  if (got.dispatches.size() > 1) diff += "  more than one dispatch\n";
  if (got.dispatches.size() == 1) {
    if (result != armv4t::StepResult::Branch) diff += "  dispatched without a branch\n";
    // Bit 0 of a dispatch target is not part of the address and is masked off first: 0x08000301
    // matches an R15 of 0x08000300. A branch that dispatches nothing is accepted here.
    if ((got.dispatches[0] & ~1u) != want.R[15]) diff += "  dispatch target " + hex(got.dispatches[0]) + "\n";
  }
  if (got.call_depth != 0) diff += "  call-return stack left at depth " + std::to_string(got.call_depth) + "\n";
  return diff;
}

// Runs the corpus cases of one instruction set, each from kStatesPerEncoding start states, and
// collects mismatches instead of stopping at the first.
void run_corpus(bool thumb) {
  int encodings = 0;
  int failures = 0;
  for (std::uint32_t i = 0; i < kCodegenCorpusLen; ++i) {
    const CodegenCorpusCase& c = kCodegenCorpus[i];
    if ((c.thumb != 0) != thumb) continue;
    ++encodings;
    const armv4t::Instr instr = decode(c);
    // Seeded from the case alone, so its states do not depend on which cases ran before it. Mixing
    // in the index gives an encoding listed twice different seeds.
    std::mt19937 rng(c.encoding ^ (i * 0x9E3779B9u));
    for (int s = 0; s < kStatesPerEncoding; ++s) {
      // Cycles through the modes by state number: with seven modes, state 7 is back at the first.
      const std::uint8_t mode = kAllModes[s % std::size(kAllModes)];
      const armv4t::CPUState start = random_state(rng, mode, thumb, c.address);
      const std::string diff = compare(instr, start, run_translated(c, start));
      if (diff.empty()) continue;
      if (++failures <= kMaxReportedFailures) {
        ADD_FAILURE() << armv4t::format_ir(instr) << " (" << hex(c.encoding) << "), state " << s << ", mode "
                      << hex(mode) << ":\n"
                      << diff;
      }
    }
  }
  EXPECT_EQ(failures, 0);
  // Without this, a corpus lacking one instruction set would pass with nothing tested; the size
  // check below counts ARM and Thumb together.
  EXPECT_GT(encodings, 0);
}

TEST(CodegenEquivalence, CorpusHasEnoughEncodings) { EXPECT_GE(kCodegenCorpusLen, static_cast<std::uint32_t>(kMinimumEncodings)); }

TEST(CodegenEquivalence, ArmEncodingsMatchTheInterpreter) { run_corpus(false); }

TEST(CodegenEquivalence, ThumbEncodingsMatchTheInterpreter) { run_corpus(true); }

}  // namespace
}  // namespace gbavantro::testing
