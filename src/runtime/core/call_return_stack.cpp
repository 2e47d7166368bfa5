// The call-return stack: guest return addresses of the translated calls in progress, so that a
// return-style branch returns through the host stack only when it goes back to a pending
// caller. The floor keeps an interrupt handler from returning into frames it interrupted.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/core/fatal_dump.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_context.h"

uint32_t g_call_return_stack[RUNTIME_CALL_RETURN_CAPACITY] = {};
uint32_t g_call_return_depth = 0;
uint32_t g_call_return_floor = 0;

namespace {

// Sub-kinds of call events in the trace.
constexpr uint32_t kCallPush = 1;
constexpr uint32_t kReturnMatchedTop = 2;
constexpr uint32_t kReturnUnmatched = 3;
constexpr uint32_t kCallCancelled = 4;
constexpr uint32_t kReturnMatchedDeeper = 5;
constexpr uint32_t kEmptyStackTop = 0xFFFFFFFFu;
constexpr uint32_t kThumbBit = 1u;

}  // namespace

extern "C" {

void runtime_call_push_return(uint32_t return_pc) {
  const uint32_t pc = return_pc & ~kThumbBit;
  if (g_call_return_depth >= RUNTIME_CALL_RETURN_CAPACITY) [[unlikely]] {
    // A guest that calls without returning: its run ends here, the process does not. What it
    // called last is what explains it, so a traced run shows its newest events first, once.
    char line[96];
    std::snprintf(line, sizeof line, "runtime_arm: generated call-return stack overflow at return_pc=0x%08X", pc);
    if (g_runtime_trace_enabled && !runtime_guest_fault_pending()) {
      runtime_trace_dump_recent(gbavantro::kFatalDumpEvents);
    }
    runtime_end_run_on_guest_fault(line);
    return;
  }
  g_call_return_stack[g_call_return_depth++] = pc;
  if (g_runtime_trace_enabled) runtime_trace_event(RUNTIME_TRACE_CALL, pc, pc, g_call_return_depth, kCallPush);
}

int runtime_call_should_return(uint32_t target) {
  const uint32_t pc = target & ~kThumbBit;
  const uint32_t depth = g_call_return_depth;
  for (uint32_t i = depth; i > g_call_return_floor; --i) {
    if (g_call_return_stack[i - 1] != pc) continue;
    if (g_runtime_trace_enabled) {
      runtime_trace_event(RUNTIME_TRACE_CALL, pc, pc, depth, i == depth ? kReturnMatchedTop : kReturnMatchedDeeper);
    }
    g_call_return_depth = i - 1;
    return 1;
  }
  if (g_runtime_trace_enabled) {
    const uint32_t top = depth > 0 ? g_call_return_stack[depth - 1] : kEmptyStackTop;
    runtime_trace_event(RUNTIME_TRACE_CALL, pc, top, depth, kReturnUnmatched);
  }
  return 0;
}

void runtime_call_cancel_return(uint32_t return_pc) {
  if (gbavantro::g_dispatch_suspended) {
    g_cpu.R[15] = gbavantro::g_suspended_pc;
    return;
  }
  if (g_call_return_depth <= g_call_return_floor) return;
  const uint32_t pc = return_pc & ~kThumbBit;
  if (g_call_return_stack[g_call_return_depth - 1] != pc) return;
  if (g_runtime_trace_enabled) runtime_trace_event(RUNTIME_TRACE_CALL, pc, pc, g_call_return_depth, kCallCancelled);
  --g_call_return_depth;
}

uint32_t runtime_call_stack_depth(void) { return g_call_return_depth; }

const uint32_t* runtime_call_stack_data(void) { return g_call_return_stack; }

void runtime_call_stack_restore(const uint32_t* entries, uint32_t count) {
  const uint32_t n = std::min(count, RUNTIME_CALL_RETURN_CAPACITY);
  if (n > 0 && entries != nullptr) std::memcpy(g_call_return_stack, entries, n * sizeof(uint32_t));
  g_call_return_depth = entries != nullptr ? n : 0;
}

}  // extern "C"
