/* Mod function-entry hooks: a mod replaces one guest function (address and instruction set)
 * by native code. Overlay bodies offer every entry through gba_mod_function_entry (declared
 * with the runtime contract); a callback that returns non-zero performed the function, one
 * that returns 0 has its changes to the CPU state undone. C linkage; C99 and C++. */
#ifndef GBAVANTRO_RUNTIME_MOD_FUNCTION_HOOKS_H
#define GBAVANTRO_RUNTIME_MOD_FUNCTION_HOOKS_H

#include <stdint.h>

#include "runtime/core/runtime_arm.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GBA_MOD_FUNCTION_HOOK_CAPACITY 32

/* Receives the address, the state (1 Thumb) and the 180-byte ArmCpuState it may change. */
typedef int (*GbaModFunctionEntryCallback)(uint32_t address, int thumb, void* cpu);

/* Registers a disabled hook. The name pointer is kept, not copied. 0 for a null or empty
 * name, a null callback, thumb above 1, an address misaligned for the state, or a full
 * registry; 1 otherwise (also for an exact duplicate, which adds nothing). */
int gba_mod_register_function_entry_plugin(const char* name, uint32_t address, uint32_t thumb,
                                           GbaModFunctionEntryCallback callback);
/* Enables or disables every hook of that name; 1 when at least one matched. */
int gba_mod_set_function_hook_enabled(const char* name, int enabled);
void gba_mod_disable_all_function_hooks(void);
int gba_mod_function_hook_enabled(const char* name);
uint64_t gba_mod_function_hook_hits(void);

#ifdef __cplusplus
}

#include <atomic>

namespace gbavantro {
/* How many hooks are enabled: gba_mod_function_entry answers 0 at once while this is 0, so a
 * caller on a per-instruction path may test it inline first. */
extern std::atomic<int> g_mod_function_hooks_enabled;
inline bool mod_function_hooks_enabled() {
  return g_mod_function_hooks_enabled.load(std::memory_order_acquire) != 0;
}
/* Empties the registry and the hit count, as at process start: for tests that run many cases
 * in one process. */
void clear_mod_function_hooks_for_tests();
}  // namespace gbavantro
#endif

#endif /* GBAVANTRO_RUNTIME_MOD_FUNCTION_HOOKS_H */
