// The stop for guest instructions the code generator could not translate. It is a gap in the
// generator, not missing coverage: the interpreter bridge must not paper over it, so the run
// ends where it happened, with the recent trace.
#include <cstdio>

#include "runtime/core/fatal_dump.h"
#include "runtime/core/runtime_arm.h"

extern "C" void runtime_unimplemented_op(const char* op, uint32_t pc) {
  std::fprintf(stderr,
               "runtime_arm: unimplemented op %s at pc=0x%08X (a CODEGEN gap, not a dispatch miss \xE2\x80\x94 NOT "
               "self-healed). Add the lowering in src/armv4t/arm_codegen.\n",
               op != nullptr ? op : "(null)", pc);
  gbavantro::abort_after_trace_dump(gbavantro::kFatalDumpEvents);
}
