// Stand-ins for run-time healing in tests of the runtime core that run without the hardware
// model: no overlays, and guest code without a translation stops the run with a clear message.
// Executables that run guest code link gbavantro_overlay instead.
#include <cstdio>

#include "runtime/core/fatal_dump.h"
#include "runtime/core/runtime_arm.h"

int g_force_interp = 0;
uint32_t g_runtime_force_interp_step_active = 0;

namespace {

const char* instruction_set() { return (g_cpu.cpsr & CPSR_T_BIT) ? "Thumb" : "ARM"; }

[[noreturn]] void stop_without_healing(const char* what, uint32_t pc) {
  std::fprintf(stderr, "runtime_arm: %s at pc=0x%08X (%s), and this build has no run-time healing to run it\n",
               what, pc, instruction_set());
  gbavantro::abort_after_trace_dump(gbavantro::kFatalDumpEvents);
}

}  // namespace

extern "C" {

int overlay_try_dispatch(uint32_t /*pc*/, int /*thumb*/) { return 0; }

uint32_t runtime_dispatch_miss(uint32_t target) { stop_without_healing("dispatch miss", target & ~1u); }

uint32_t runtime_bridge_interpret(uint32_t pc, bool /*thumb*/, uint32_t /*stop_pc*/, uint64_t /*max_insns*/) {
  stop_without_healing("interpreter requested", pc);
}

void runtime_force_interp_step(void) { stop_without_healing("forced interpreter step", g_cpu.R[15]); }

void runtime_unimplemented_op(const char* op, uint32_t pc) {
  std::fprintf(stderr,
               "runtime_arm: unimplemented op %s at pc=0x%08X (a CODEGEN gap, not a dispatch miss \xE2\x80\x94 NOT "
               "self-healed). Add the lowering in src/armv4t/arm_codegen.\n",
               op != nullptr ? op : "(null)", pc);
  gbavantro::abort_after_trace_dump(gbavantro::kFatalDumpEvents);
}

}  // extern "C"
