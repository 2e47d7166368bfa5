/* Inline fast paths of the contract's hottest functions, for translated families.
 *
 * A family is compiled with RUNTIME_ARM_FAST_PATHS defined; the names its text calls (tick,
 * yield check, condition, flag setters, shifters, access cost, bus reads, work RAM writes,
 * dispatch) then become these inline bodies, each of which either settles the call exactly as
 * the out-of-line function would or calls that function. Everything else (the runtime's own files, tests, overlays built
 * by tcc or g++ at run time) sees only the external definitions of the same names.
 *
 * The state read here lives in the core, so a family links without the machine runtime: while
 * no machine is published every gate below is shut and every call goes out of line (stand-ins
 * in tests then serve it). The machine runtime opens the gates and keeps them honest. */
#ifndef GBAVANTRO_RUNTIME_RUNTIME_FAST_H
#define GBAVANTRO_RUNTIME_RUNTIME_FAST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Guest addresses up to here belong to the BIOS (read protection, fetch latch). */
#define RUNTIME_BIOS_LAST 0x3FFFu

/* Read pages: 32 KiB each over 0x00000000-0x0DFFFFFF. A null page reads out of line. */
#define RUNTIME_PAGE_SHIFT 15u
#define RUNTIME_PAGE_MASK 0x7FFFu
#define RUNTIME_PAGED_END 0x0E000000u
#define RUNTIME_PAGE_COUNT (RUNTIME_PAGED_END >> RUNTIME_PAGE_SHIFT)
/* The first 256 bytes of every 16 MiB region never read through a page: in the ROM mirrors they
 * hold the GPIO port's registers (0xC4-0xC9), whose reads depend on the port and count as a
 * disturbance of idle-loop elision. An address is paged only where these bits are not all 0. */
#define RUNTIME_PAGE_HOLE_MASK 0x00FFFF00u

/* Interrupt registers, as offsets into the I/O register block (IE, IF, IME). */
#define RUNTIME_IO_IE 0x200u
#define RUNTIME_IO_IF 0x202u
#define RUNTIME_IO_IME 0x208u

/* Access cost table: 16 regions (address bits 24-27) x {narrow S, narrow N, word S, word N}. */
#define RUNTIME_ACCESS_COST_ROWS 16u
#define RUNTIME_ACCESS_COST_COLUMNS 4u

extern const uint8_t* g_runtime_read_pages[RUNTIME_PAGE_COUNT];
extern const uint8_t* g_runtime_access_cost;   /* null: no machine, cost out of line */
extern const uint8_t* g_runtime_io_regs;       /* null: no machine */
extern const bool* g_runtime_halt_flag;        /* the machine's halt flag, or a constant true */
extern const bool* g_runtime_bios_readable;    /* the bus's BIOS-readable input, or a constant true */
/* Where the bus's write observer pointer is stored, or a pointer that is never null. */
extern const void* g_runtime_write_observer_slot;
/* The gate block behind six flags declared by name elsewhere (runtime_fast_state.cpp places each
 * name at its byte; bytes 9-15 stay 0). The 8 bytes at 0 read 1 exactly when a tick may only
 * count (tick_plain set; session, quit, unwind and shadow tick clear: the last two only send the
 * tick the long way); the 8 bytes at 1, the yield word, read 0 when the yield check may answer
 * no (the shadow tick's bytes only send it the long way). One compare with a small constant each. */
#define RUNTIME_GATE_BYTES 16u
#define RUNTIME_GATE_TICK_PLAIN 0u
#define RUNTIME_GATE_SESSION 1u
#define RUNTIME_GATE_PRESENT_QUIT 2u
#define RUNTIME_GATE_UNWIND 3u
#define RUNTIME_GATE_SHADOW_TICK 4u
#define RUNTIME_GATE_WATCHDOG 8u
#define RUNTIME_GATE_YIELD_WORD 1u
#define RUNTIME_GATE_TICK_PLAIN_WORD 1ull
/* Little-endian masks over the yield word: the flags a tick and the yield check answer to. */
#define RUNTIME_GATE_TICK_MASK 0x00FFFFFFFF0000FFull  /* session, shadow tick */
#define RUNTIME_GATE_YIELD_MASK 0xFF00000000FFFFFFull /* session, present quit, unwind, watchdog */
extern uint8_t g_runtime_gate_word[RUNTIME_GATE_BYTES];
extern int64_t g_runtime_event_budget;         /* cycles before the devices must catch up */
extern uint64_t g_runtime_pending_cycles;      /* cycles the devices have not seen yet */
extern bool g_runtime_tick_plain;              /* a tick may only count (see runtime_clock) */
extern bool g_runtime_session_execution;       /* instruction-stepping session mode */
extern bool g_runtime_watchdog_checks;         /* the hang watchdog wants every yield check */
extern uint64_t g_runtime_yielded_vblank_start;

#include "runtime/core/runtime_fast_dispatch.h"

#if defined(RUNTIME_ARM_FAST_PATHS) && !defined(__TINYC__)

/* Forced inline: a translated function is one long body, where the compiler's own limits would
 * leave most of these calls out of line. */
#define RUNTIME_FAST_INLINE static inline __attribute__((always_inline))

RUNTIME_FAST_INLINE uint32_t runtime_fast_load16(const uint8_t* p) {
  uint16_t v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
RUNTIME_FAST_INLINE uint32_t runtime_fast_load32(const uint8_t* p) {
  uint32_t v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

#include "runtime/core/runtime_fast_gate.h"

/* IME first: a guest with interrupts off answers with one load. IE and IF sit side by side, so
 * one word holds both. */
RUNTIME_FAST_INLINE bool runtime_fast_irq_line(void) {
  const uint8_t* io = g_runtime_io_regs;
  if ((io[RUNTIME_IO_IME] & 1u) == 0) return false;
  const uint32_t ie_if = runtime_fast_load32(io + RUNTIME_IO_IE);
  return (ie_if & (ie_if >> 16) & 0xFFFFu) != 0;
}

/* Counting only: nothing unusual, the budget stays above zero, no interrupt to enter. The
 * budget is read for the test on its own (volatile), so the count after it stays one subtract
 * in memory instead of a load, a subtract and a store. */
RUNTIME_FAST_INLINE void runtime_fast_tick(uint32_t cycles) {
  if (__builtin_expect(runtime_fast_tick_word() == RUNTIME_GATE_TICK_PLAIN_WORD &&
                           *(volatile const int64_t*)&g_runtime_event_budget > (int64_t)cycles &&
                           ((g_cpu.cpsr & CPSR_I_BIT) != 0 || !runtime_fast_irq_line()),
                       1)) {
    g_runtime_event_budget -= cycles;
    g_runtime_cycles += cycles;
    g_runtime_pending_cycles += cycles;
    return;
  }
  runtime_tick(cycles);
}

/* No: none of the conditions the full check looks at can hold. The inputs are or-ed into one
 * value and tested once: the yield word, a halt, the footprint switch, an armed break
 * address (the full check compares it with R15), a forced-interpreter predicate and a VBlank
 * start not yet handled. The footprint switch among them makes the emitted footprint test
 * after a quiet check known false, so it drops out. */
RUNTIME_FAST_INLINE bool runtime_fast_should_yield(void) {
  const uint32_t narrow = (uint32_t)g_runtime_insn_trace | g_runtime_break_pc | *g_runtime_halt_flag;
  const uint64_t busy = runtime_fast_gate() | narrow | (uint64_t)(uintptr_t)g_runtime_force_interp_hook |
                        (g_runtime_vblank_starts ^ g_runtime_yielded_vblank_start);
  if (__builtin_expect(g_cpu.R[15] > RUNTIME_BIOS_LAST && busy == 0, 1)) return false;
  return runtime_should_yield();
}

RUNTIME_FAST_INLINE uint32_t runtime_fast_mem_cycles(uint32_t address, uint32_t size, int sequential) {
  const uint8_t* cost = g_runtime_access_cost;
  if (cost == 0) return runtime_mem_cycles(address, size, sequential);
  return cost[((address >> 24) & (RUNTIME_ACCESS_COST_ROWS - 1u)) * RUNTIME_ACCESS_COST_COLUMNS +
              (size == 4u ? 2u : 0u) + (sequential ? 0u : 1u)];
}

#include "runtime/core/runtime_fast_memory.h"

/* Condition and flag bodies: pure functions of g_cpu, the same as the out-of-line ones. */
RUNTIME_FAST_INLINE int runtime_fast_cond(uint32_t cond) {
  const uint32_t cpsr = g_cpu.cpsr;
  const int n = (cpsr & CPSR_N_BIT) != 0, z = (cpsr & CPSR_Z_BIT) != 0;
  const int c = (cpsr & CPSR_C_BIT) != 0, v = (cpsr & CPSR_V_BIT) != 0;
  switch (cond & 0xFu) {
    case 0x0: return z;
    case 0x1: return !z;
    case 0x2: return c;
    case 0x3: return !c;
    case 0x4: return n;
    case 0x5: return !n;
    case 0x6: return v;
    case 0x7: return !v;
    case 0x8: return c && !z;
    case 0x9: return !c || z;
    case 0xA: return n == v;
    case 0xB: return n != v;
    case 0xC: return !z && n == v;
    case 0xD: return z || n != v;
    case 0xE: return 1;
    default: return 0;
  }
}

#include "runtime/core/runtime_fast_flags.h"

#define runtime_tick(cycles) runtime_fast_tick(cycles)
#define runtime_should_yield() runtime_fast_should_yield()
#define runtime_mem_cycles(address, size, sequential) runtime_fast_mem_cycles(address, size, sequential)
#define bus_read_u8(address) runtime_fast_read_u8(address)
#define bus_read_u16(address) runtime_fast_read_u16(address)
#define bus_read_u32(address) runtime_fast_read_u32(address)
#define bus_write_u8(address, value) runtime_fast_write_u8(address, value)
#define bus_write_u16(address, value) runtime_fast_write_u16(address, value)
#define bus_write_u32(address, value) runtime_fast_write_u32(address, value)
#define arm_cond_passes(cond) runtime_fast_cond(cond)

#endif /* RUNTIME_ARM_FAST_PATHS */

#ifdef __cplusplus
}
#endif

#endif /* GBAVANTRO_RUNTIME_RUNTIME_FAST_H */
