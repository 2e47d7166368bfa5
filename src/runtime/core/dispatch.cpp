// Dispatch: find the translated host function for a guest address in the current instruction
// set and enter it, at its start or through a resume row in the middle.
//
// This file is built with sibling-call optimisation in every build type: runtime_dispatch
// enters the translated function as its last action, and chains of branches between
// translated functions must not grow the host stack.
#include <cstddef>
#include <cstdio>
#include <stdexcept>

#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_context.h"

uint32_t g_runtime_resume_pc = 0;
void (*g_runtime_fn_entry_hook)(uint32_t entry) = nullptr;
int (*g_runtime_force_interp_hook)(uint32_t pc, int thumb) = nullptr;
int (*g_runtime_ram_dispatch_hook)(uint32_t pc, int thumb) = nullptr;
RuntimeDispatchSlot g_runtime_dispatch_cache[RUNTIME_DISPATCH_CACHE_SLOTS] = {};
alignas(2) bool g_runtime_dispatch_gate[2] = {false, false};

namespace gbavantro {
namespace {

constexpr uint32_t kThumbBit = 1u;
constexpr uint32_t kBiosEnd = 0x3FFFu;  // last BIOS address: its code has its own table
constexpr uint32_t kRamDispatchFirst = 0x02000000u;
constexpr uint32_t kRamDispatchLast = 0x03FFFFFFu;
constexpr std::size_t kMissMessageBytes = 96;

// Lookup cache: successful lookups only, keyed by table so both tables share it. The tables
// never change, so it is never cleared.
constexpr uint32_t kCacheSlots = 4096;
constexpr uint32_t kCacheMask = kCacheSlots - 1;
struct CacheSlot {
  const DispatchEntry* table;
  const DispatchEntry* row;
};
CacheSlot g_lookup_cache[kCacheSlots];

inline uint32_t cache_slot(uint32_t pc, uint32_t thumb) {
  return ((pc >> 1) ^ (pc >> 12) ^ thumb) & kCacheMask;
}

// The bisection behind a cache miss: the first row at pc in the wanted set, cached on success.
[[gnu::noinline]] const DispatchEntry* search_and_cache(CacheSlot& slot, const DispatchEntry* table,
                                                        uint32_t count, uint32_t pc, uint32_t thumb) {
  if (table == nullptr) return nullptr;
  uint32_t lo = 0;
  uint32_t hi = count;
  while (lo < hi) {  // first row whose addr is not below pc
    const uint32_t mid = lo + (hi - lo) / 2;
    if (table[mid].addr < pc) lo = mid + 1; else hi = mid;
  }
  // ARM and Thumb rows may share an address; the first in the right set wins.
  for (uint32_t i = lo; i < count && table[i].addr == pc; ++i) {
    if (static_cast<uint32_t>(table[i].thumb != 0) != thumb) continue;
    slot.table = table;
    slot.row = &table[i];
    return slot.row;
  }
  return nullptr;  // misses are not cached, so a cached row in this slot survives
}

// The row as the inline dispatch of translated code finds it next time.
inline void publish_row(const DispatchEntry* row, uint32_t pc, uint32_t thumb) {
  RuntimeDispatchSlot& fast = g_runtime_dispatch_cache[runtime_dispatch_slot(pc, thumb)];
  fast.key = RUNTIME_DISPATCH_KEY_VALID | pc | thumb;
  fast.fn = row->fn;
  fast.resume = row->resume;
}

inline const DispatchEntry* lookup_in(const DispatchEntry* table, uint32_t count, uint32_t pc, uint32_t thumb) {
  CacheSlot& slot = g_lookup_cache[cache_slot(pc, thumb)];
  if (slot.table == table && slot.row != nullptr && slot.row->addr == pc &&
      static_cast<uint32_t>(slot.row->thumb != 0) == thumb) {
    return slot.row;
  }
  const DispatchEntry* row = search_and_cache(slot, table, count, pc, thumb);
  if (row != nullptr) publish_row(row, pc, thumb);
  return row;
}

inline const DispatchEntry* lookup(uint32_t pc, uint32_t thumb) {
  if (pc <= kBiosEnd) return lookup_in(kBiosDispatchTable, kBiosDispatchTableLen, pc, thumb);
  return lookup_in(kDispatchTable, kDispatchTableLen, pc, thumb);
}

// The RAM dispatch hook runs with flag suspension off: a hook that runs guest code must
// unwind by exception, never leave this dispatch half-suspended.
[[gnu::noinline]] int call_ram_dispatch_hook(uint32_t pc, uint32_t thumb) {
  struct RestoreReturnYield {
    bool saved = g_return_yield;
    ~RestoreReturnYield() { g_return_yield = saved; }
  } restore;
  g_return_yield = false;
  return g_runtime_ram_dispatch_hook(pc, static_cast<int>(thumb));
}

// Consults the RAM hook; true when it handled the target.
[[gnu::noinline]] bool ram_dispatch(uint32_t pc, uint32_t thumb) {
  RuntimeArmContext* ctx = g_resumable_context;
  if (ctx != nullptr) {
    if (ctx->ram_dispatch_gate != nullptr && ctx->ram_dispatch_gate(pc, static_cast<int>(thumb)) == 0) {
      return false;
    }
    if (ctx->ram_dispatch_notify != nullptr) ctx->ram_dispatch_notify(pc, ctx);
  }
  return call_ram_dispatch_hook(pc, thumb) != 0;
}

[[noreturn, gnu::noinline]] void throw_missing_native_entry(uint32_t pc) {
  char message[kMissMessageBytes];
  std::snprintf(message, sizeof message, "multiplayer native dispatch entry is missing: %08x (%s)", pc,
                (g_cpu.cpsr & CPSR_T_BIT) ? "Thumb" : "ARM");
  throw std::logic_error(message);
}

[[noreturn, gnu::noinline]] void throw_needs_native_coverage() {
  throw std::logic_error("multiplayer requires native dispatch coverage");
}

// Everything after the suspension test and the trace record (steps 3-10).
inline void dispatch_body(uint32_t target, uint32_t pc) {
  const uint32_t thumb = (g_cpu.cpsr & CPSR_T_BIT) ? 1u : 0u;
  RuntimeArmContext* ctx = g_resumable_context;
  if (ctx != nullptr && ctx->dispatch_hook != nullptr && ctx->dispatch_hook(pc, static_cast<int>(thumb)) != 0) {
    return;
  }
  if (g_runtime_force_interp_hook != nullptr && g_runtime_force_interp_hook(pc, static_cast<int>(thumb)) != 0) {
    if (ctx != nullptr) throw_needs_native_coverage();
    runtime_bridge_interpret(pc, thumb != 0, 0, 0);
    return;
  }
  if (pc >= kRamDispatchFirst && pc <= kRamDispatchLast && g_runtime_ram_dispatch_hook != nullptr &&
      ram_dispatch(pc, thumb)) {
    return;
  }
  if (const DispatchEntry* row = lookup(pc, thumb)) {
    g_runtime_resume_pc = row->resume ? pc : 0;
    row->fn();  // tail call
    return;
  }
  if (overlay_try_dispatch(pc, static_cast<int>(thumb)) != 0) return;
  if (ctx != nullptr) throw_missing_native_entry(pc);
  runtime_dispatch_miss(target);
}

// Everything runtime_dispatch does.
inline void dispatch_target(uint32_t target) {
  if (g_dispatch_suspended) {
    g_cpu.R[15] = g_suspended_pc;
    return;
  }
  const uint32_t pc = target & ~kThumbBit;
  if (g_runtime_trace_enabled) runtime_trace_event(RUNTIME_TRACE_DISPATCH, pc, target, 0, 0);
  dispatch_body(target, pc);
}

}  // namespace
}  // namespace gbavantro

using namespace gbavantro;

extern "C" {

void runtime_dispatch(uint32_t target) { dispatch_target(target); }

void runtime_dispatch_with_exchange(uint32_t target) {
  // The instruction set changes before anything else, suspension included.
  if (target & kThumbBit) g_cpu.cpsr |= CPSR_T_BIT; else g_cpu.cpsr &= ~CPSR_T_BIT;
  if (g_runtime_trace_enabled) runtime_trace_event(RUNTIME_TRACE_EXCHANGE, target & ~kThumbBit, target, 0, 0);
  dispatch_target(target);
}

bool runtime_has_static_entry(uint32_t pc, int thumb) {
  return lookup(pc & ~kThumbBit, thumb != 0 ? 1u : 0u) != nullptr;
}

}  // extern "C"
