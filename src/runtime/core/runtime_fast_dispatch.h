/* The dispatch cache behind the inline dispatch of translated families, and that inline path.
 * Included by runtime_fast.h: the cache and its gate are declared for every reader (dispatch
 * fills the cache, the dispatch context keeps the gate), the inline body only for families
 * compiled with RUNTIME_ARM_FAST_PATHS. */
#ifndef GBAVANTRO_RUNTIME_RUNTIME_FAST_DISPATCH_H
#define GBAVANTRO_RUNTIME_RUNTIME_FAST_DISPATCH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Rows dispatch found, by guest address and instruction set: the inline dispatch enters a row
 * it finds here without a call. A slot is written only with a row the dispatch tables hold, and
 * the tables never change, so a slot is never wrong, only replaced. */
#define RUNTIME_DISPATCH_CACHE_SLOTS 4096u
#define RUNTIME_DISPATCH_KEY_VALID (1ull << 32)
typedef struct RuntimeDispatchSlot {
  uint64_t key; /* RUNTIME_DISPATCH_KEY_VALID | pc | thumb, 0 while empty */
  void (*fn)(void);
  uint32_t resume; /* the row enters through its resume switch */
} RuntimeDispatchSlot;
extern RuntimeDispatchSlot g_runtime_dispatch_cache[RUNTIME_DISPATCH_CACHE_SLOTS];
/* What dispatch must see out of line: byte 0 dispatch suspended at a slice boundary, byte 1 a
 * resumable context is installed (its dispatch hook comes first). */
#define RUNTIME_DISPATCH_GATE_SUSPENDED 0u
#define RUNTIME_DISPATCH_GATE_CONTEXT 1u
extern bool g_runtime_dispatch_gate[2];
/* Work RAM, where the RAM dispatch hook may claim a target before the tables. */
#define RUNTIME_RAM_DISPATCH_FIRST 0x02000000u
#define RUNTIME_RAM_DISPATCH_LAST 0x03FFFFFFu

static inline uint32_t runtime_dispatch_slot(uint32_t pc, uint32_t thumb) {
  return ((pc >> 1) ^ (pc >> 12) ^ thumb) & (RUNTIME_DISPATCH_CACHE_SLOTS - 1u);
}

#if defined(RUNTIME_ARM_FAST_PATHS) && !defined(__TINYC__)

/* A cached row entered directly, when nothing dispatch consults before its tables is in play:
 * no suspension, no resumable context, no trace, no forced interpretation, no RAM hook for a
 * RAM target. The call is in tail position, as runtime_dispatch's own is. */
static inline __attribute__((always_inline)) void runtime_fast_dispatch(uint32_t target) {
  const uint32_t pc = target & ~1u;
  const uint32_t thumb = (g_cpu.cpsr & CPSR_T_BIT) ? 1u : 0u;
  const RuntimeDispatchSlot* slot = &g_runtime_dispatch_cache[runtime_dispatch_slot(pc, thumb)];
  uint16_t gate;
  __builtin_memcpy(&gate, g_runtime_dispatch_gate, sizeof gate);
  /* Everything that must be clear, or-ed into one value and tested once. */
  const uint64_t busy = gate | (uint32_t)g_runtime_trace_enabled | (uint64_t)(uintptr_t)g_runtime_force_interp_hook;
  if (__builtin_expect(slot->key == (RUNTIME_DISPATCH_KEY_VALID | pc | thumb) && busy == 0 &&
                           (pc < RUNTIME_RAM_DISPATCH_FIRST || pc > RUNTIME_RAM_DISPATCH_LAST ||
                            g_runtime_ram_dispatch_hook == 0),
                       1)) {
    g_runtime_resume_pc = slot->resume ? pc : 0u;
    slot->fn();
    return;
  }
  runtime_dispatch(target);
}

#define runtime_dispatch(target) runtime_fast_dispatch(target)

#endif /* RUNTIME_ARM_FAST_PATHS */

#ifdef __cplusplus
}
#endif

#endif /* GBAVANTRO_RUNTIME_RUNTIME_FAST_DISPATCH_H */
