// The registry of mod function-entry hooks. Enabling and the hit count are atomic so a mod may
// switch hooks from another thread while guest code runs; registration happens before guest
// code runs or on its thread.
#include "runtime/core/mod_function_hooks.h"

#include <atomic>
#include <cstring>

// Keeps a fixed table of native replacements for guest functions and runs the matching ones when a
// function is entered. Registration appends a disabled record; enabling by name flips the record's
// flag and adjusts a shared count of enabled hooks. The entry check reads that count first and
// searches the table only when it is not zero. Records are never removed individually, so slots
// below the count stay filled.
std::atomic<int> gbavantro::g_mod_function_hooks_enabled{0};

namespace {

struct HookRecord {
  const char* name = nullptr;
  uint32_t address = 0;
  uint32_t thumb = 0;
  std::atomic<int32_t> enabled{0};
  GbaModFunctionEntryCallback callback = nullptr;
};

HookRecord g_hooks[GBA_MOD_FUNCTION_HOOK_CAPACITY];
int g_count = 0;
std::atomic<int>& g_active = gbavantro::g_mod_function_hooks_enabled;
std::atomic<uint64_t> g_hits{0};

constexpr uint32_t kThumbAlignMask = 1u;
constexpr uint32_t kArmAlignMask = 3u;

bool misaligned(uint32_t address, uint32_t thumb) {
  // Thumb code needs 2-byte and ARM code 4-byte alignment: 0x08000102 passes as Thumb but is
  // refused as ARM.
  return (address & (thumb ? kThumbAlignMask : kArmAlignMask)) != 0;
}

bool same_name(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

extern "C" {

int gba_mod_register_function_entry_plugin(const char* name, uint32_t address, uint32_t thumb,
                                           GbaModFunctionEntryCallback callback) {
  if (name == nullptr || name[0] == '\0' || callback == nullptr || thumb > 1 || misaligned(address, thumb)) {
    return 0;
  }
  for (int i = 0; i < g_count; ++i) {
    const HookRecord& r = g_hooks[i];
    // All four fields must agree, so one name may cover several functions and is then switched as
    // a group.
    if (r.address == address && r.thumb == thumb && r.callback == callback && same_name(r.name, name)) return 1;
  }
  if (g_count >= GBA_MOD_FUNCTION_HOOK_CAPACITY) return 0;
  HookRecord& r = g_hooks[g_count];
  // Only the pointer is stored, so the string must outlive the registration.
  r.name = name;
  r.address = address;
  r.thumb = thumb;
  r.enabled.store(0);
  r.callback = callback;
  ++g_count;
  return 1;
}

int gba_mod_set_function_hook_enabled(const char* name, int enabled) {
  if (name == nullptr) return 0;
  const int32_t want = enabled != 0 ? 1 : 0;
  int matched = 0;
  for (int i = 0; i < g_count; ++i) {
    HookRecord& r = g_hooks[i];
    if (!same_name(r.name, name)) continue;
    matched = 1;
    // The exchange returns the previous flag, so the count moves only on a real change: enabling
    // two hooks of one name twice gives 2, not 4.
    if (r.enabled.exchange(want) != want) g_active.fetch_add(want ? 1 : -1);
  }
  return matched;
}

void gba_mod_disable_all_function_hooks(void) {
  for (int i = 0; i < g_count; ++i) g_hooks[i].enabled.store(0);
  g_active.store(0);
}

int gba_mod_function_hook_enabled(const char* name) {
  if (name == nullptr) return 0;
  for (int i = 0; i < g_count; ++i) {
    if (same_name(g_hooks[i].name, name) && g_hooks[i].enabled.load() != 0) return 1;
  }
  return 0;
}

// Hooks are tried in registration order and the first to return non-zero ends the search; after a
// decline, later hooks for the same address still get their turn.
int gba_mod_function_entry(uint32_t pc, int thumb, void* cpu) {
  if (cpu == nullptr || g_active.load(std::memory_order_acquire) == 0) return 0;
  const uint32_t address = pc & ~1u;
  const uint32_t t = thumb != 0 ? 1u : 0u;
  unsigned char saved[ARM_CPU_STATE_BYTES];
  for (int i = 0; i < g_count; ++i) {
    HookRecord& r = g_hooks[i];
    if (r.enabled.load() == 0 || r.address != address || r.thumb != t) continue;
    // Taken afresh before each callback, so cpu must point to at least ARM_CPU_STATE_BYTES
    // readable and writable bytes.
    std::memcpy(saved, cpu, sizeof saved);
    if (r.callback(address, static_cast<int>(t), cpu) != 0) {
      g_hits.fetch_add(1);
      return 1;
    }
    std::memcpy(cpu, saved, sizeof saved);  // a declining hook leaves no trace
  }
  return 0;
}

uint64_t gba_mod_function_hook_hits(void) { return g_hits.load(); }

}  // extern "C"

void gbavantro::clear_mod_function_hooks_for_tests() {
  // Walks the whole table rather than the used part, leaving every slot in its initial state.
  for (HookRecord& r : g_hooks) {
    r.name = nullptr;
    r.address = 0;
    r.thumb = 0;
    r.enabled.store(0);
    r.callback = nullptr;
  }
  g_count = 0;
  g_active.store(0);
  g_hits.store(0);
}
