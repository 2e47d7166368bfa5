// The event trace: the newest runtime events in a fixed ring, printed on fatal stops and
// copied by the debug server. Idle unless switched on; translated code tests the flag inline.
#include <algorithm>
#include <cstdio>

#include "platform/env_switch.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/trace_aborts.h"
#include "runtime/core/trace_annotations.h"

namespace gbavantro {
namespace {

using env::Rule;

// Indices wrap with a bitwise AND instead of a modulo, which works only while the ring size is a
// power of two.
constexpr uint32_t kRingMask = RUNTIME_TRACE_RING_SIZE - 1;
static_assert((RUNTIME_TRACE_RING_SIZE & kRingMask) == 0, "ring size is a power of two");

// Any armed abort switch needs the events it watches, so it turns recording on by itself.
bool trace_switch_on() {
  // This switch follows a different rule from the abort switches below, which count by presence
  // because some of them carry an address or a count. The settings that merely narrow the
  // memory-write abort are not listed, so they do not start recording by themselves.
  if (env::is_on("GBAVANTRO_RUNTIME_TRACE", Rule::kOnWhenSet)) return true;
  for (const char* name : {"GBAVANTRO_TRACE_ON_DISPATCH_MISS", "GBAVANTRO_ABORT_ON_BIOS_WRITE",
                           "GBAVANTRO_ABORT_ON_MEM_WRITE_ADDR", "GBAVANTRO_ABORT_ON_MEM_READ_HIGH",
                           "GBAVANTRO_ABORT_AFTER_BRANCHES", "GBAVANTRO_ABORT_ON_BRANCH_PC"}) {
    if (env::is_on(name, Rule::kPresence)) return true;
  }
  return false;
}

RuntimeTraceEntry g_trace[RUNTIME_TRACE_RING_SIZE];
// Slot the next event goes into; once the ring is full, that is also the oldest event held.
uint32_t g_trace_write = 0;
// Events held, which stops growing at the ring size, while g_trace_seq goes on numbering events
// past it.
uint32_t g_trace_count = 0;
uint32_t g_trace_seq = 0;

const char* kind_name(uint32_t kind) {
  switch (kind) {
    case RUNTIME_TRACE_DISPATCH: return "dispatch";
    case RUNTIME_TRACE_EXCHANGE: return "exchange";
    case RUNTIME_TRACE_SWI: return "swi";
    case RUNTIME_TRACE_MEM_WRITE: return "mem_w";
    case RUNTIME_TRACE_BRANCH: return "branch";
    case RUNTIME_TRACE_IRQ: return "irq";
    case RUNTIME_TRACE_CALL: return "call";
    case RUNTIME_TRACE_MEM_READ: return "mem_r";
    default: return "unknown";
  }
}

// Index of the oldest of the newest n events held.
uint32_t first_of_newest(uint32_t n) { return (g_trace_write - n) & kRingMask; }

// Registers come from the stored event, so the line shows the guest as it was when recorded, while
// symbol names are looked up at print time.
void print_event(const RuntimeTraceEntry& e) {
  char pc_note[kAnnotationBytes];
  char addr_note[kAnnotationBytes];
  function_annotation(pc_note, e.pc);
  data_annotation(addr_note, e.addr);
  std::fprintf(stderr,
               "  #%u %-8s pc=0x%08X%s cpsr=0x%08X addr=0x%08X%s value=0x%08X aux=0x%X r0=0x%08X "
               "r1=0x%08X r2=0x%08X r3=0x%08X r4=0x%08X r5=0x%08X r12=0x%08X sp=0x%08X lr=0x%08X\n",
               e.seq, kind_name(e.kind), e.pc, pc_note, e.cpsr, e.addr, addr_note, e.value, e.aux, e.r0,
               e.r1, e.r2, e.r3, e.r4, e.r5, e.r12, e.r13, e.r14);
}

void* g_runtime_bus_handle = nullptr;  // kept for the machine runtime; nothing reads it here

}  // namespace
}  // namespace gbavantro

using namespace gbavantro;

int g_runtime_trace_enabled = trace_switch_on() ? 1 : 0;
int g_runtime_insn_trace = 0;

extern "C" {

// Old entries stay in the ring but a count of 0 hides them, and numbering restarts at 1. The guest
// clock goes back to 0 as well, so this is more than clearing the trace.
void runtime_trace_reset(void) {
  g_trace_write = 0;
  g_trace_count = 0;
  g_trace_seq = 0;
  g_runtime_cycles = 0;
  g_runtime_trace_enabled = trace_switch_on() ? 1 : 0;
  g_runtime_insn_trace = env::is_on("GBAVANTRO_INSN_TRACE", Rule::kOnWhenSet) ? 1 : 0;
  runtime_fp_reset();
}

// Returns 1 when the event was recorded and 0 when recording is off. The registers and the clock
// are sampled here, so a caller must record before it changes state the event should show.
int runtime_trace_event(uint32_t kind, uint32_t pc, uint32_t addr, uint32_t value, uint32_t aux) {
  if (!g_runtime_trace_enabled) return 0;
  RuntimeTraceEntry& e = g_trace[g_trace_write];
  g_trace_write = (g_trace_write + 1) & kRingMask;
  e.seq = ++g_trace_seq;
  e.cycles = g_runtime_cycles;
  e.kind = kind;
  e.pc = pc;
  e.cpsr = g_cpu.cpsr;
  e.addr = addr;
  e.value = value;
  e.aux = aux;
  e.r0 = g_cpu.R[0];
  e.r1 = g_cpu.R[1];
  e.r2 = g_cpu.R[2];
  e.r3 = g_cpu.R[3];
  e.r4 = g_cpu.R[4];
  e.r5 = g_cpu.R[5];
  e.r12 = g_cpu.R[12];
  e.r13 = g_cpu.R[13];
  e.r14 = g_cpu.R[14];
  if (g_trace_count < RUNTIME_TRACE_RING_SIZE) ++g_trace_count;
  // Runs last, so the entry is complete and counted, and a dump printed by an abort includes the
  // event that caused it.
  check_trace_aborts(e);
  return 1;
}

// Copies oldest first and returns how many entries were written, at most max. With recording off
// it returns 0 even if the ring still holds events, unlike the dump below.
uint32_t runtime_trace_copy_recent(RuntimeTraceEntry* destination, uint32_t max) {
  if (destination == nullptr || max == 0 || !g_runtime_trace_enabled || g_trace_count == 0) return 0;
  const uint32_t n = std::min(max, g_trace_count);
  const uint32_t first = first_of_newest(n);
  for (uint32_t i = 0; i < n; ++i) destination[i] = g_trace[(first + i) & kRingMask];
  return n;
}

void runtime_trace_dump_recent(uint32_t n) {
  const uint32_t count = std::min(n, g_trace_count);
  std::fprintf(stderr, "runtime_trace: last %u event(s)\n", count);
  // Unsigned wrap makes this work across the ring's end: with 8 slots, a write index of 2 and 5
  // events, (2 - 5) & 7 is 5, so slots 5, 6, 7, 0 and 1 are printed.
  const uint32_t first = first_of_newest(count);
  for (uint32_t i = 0; i < count; ++i) print_event(g_trace[(first + i) & kRingMask]);
  std::fflush(stderr);
}

// Starts with an empty call stack and no exception nesting; recorded events are left alone.
void runtime_init(void* bus_handle) {
  g_runtime_bus_handle = bus_handle;
  runtime_call_stack_restore(nullptr, 0);
  runtime_exception_nest_clear();
}

void runtime_shutdown(void) {
  g_runtime_bus_handle = nullptr;
  runtime_call_stack_restore(nullptr, 0);
  runtime_exception_nest_clear();
}

}  // extern "C"
