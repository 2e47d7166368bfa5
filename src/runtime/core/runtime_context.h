// Resumable execution contexts: the state a slice runner keeps for one machine so that guest
// code can run in measured slices, with dispatch suspended at a slice boundary instead of
// running on. Nothing in the game installs one; the yield check and interrupt entry honour it.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/runtime_arm.h"

namespace gbavantro {

struct RuntimeArmContext;

// Thrown to unwind every translated frame back to the slice runner.
struct RuntimeDispatchYield {};

// One interrupt handler that was entered but has not returned yet.
struct IrqContinuation {
  std::uint32_t r0_r3[4] = {};
  std::uint32_t r12 = 0;
  std::uint32_t call_return_floor = 0;  // floor before entry
  std::uint32_t call_return_depth = 0;  // depth at entry
  std::uint32_t irq_iret_depth = 0;     // value before entry
};

using DispatchHookFn = int (*)(std::uint32_t pc, int thumb);
using RamDispatchNotifyFn = void (*)(std::uint32_t pc, RuntimeArmContext* context);

struct RuntimeArmContext {
  ArmCpuState cpu{};
  std::vector<std::uint32_t> call_return;  // bottom first
  std::vector<IrqContinuation> irq_continuations;
  std::uint32_t call_return_floor = 0;
  std::uint32_t irq_nest_depth = 0;
  std::uint32_t irq_iret_depth = 0;
  std::uint32_t resume_pc = 0;
  std::uint32_t irq_from_halt = 0;
  std::uint64_t irq_entries = 0;
  decltype(g_runtime_thumb_alu_imm_override) thumb_alu_imm_override = nullptr;
  decltype(g_runtime_bus_read_override) bus_read_override = nullptr;
  decltype(g_runtime_ram_dispatch_hook) ram_dispatch_hook = nullptr;
  DispatchHookFn ram_dispatch_gate = nullptr;  // returning 0 skips the RAM hook for a target
  RamDispatchNotifyFn ram_dispatch_notify = nullptr;
  decltype(g_runtime_force_interp_hook) force_interp_hook = nullptr;
  decltype(g_runtime_fn_entry_hook) entry_hook = nullptr;
  decltype(g_bios_hle_hook) bios_hle_hook = nullptr;
  DispatchHookFn dispatch_hook = nullptr;  // consulted first by every dispatch
};

// Suspension state of dispatch.
inline bool& g_dispatch_suspended = g_runtime_dispatch_gate[RUNTIME_DISPATCH_GATE_SUSPENDED];
extern std::uint32_t g_suspended_pc;
extern bool g_return_yield;  // suspend by flag (true) or by throwing RuntimeDispatchYield
extern RuntimeArmContext* g_resumable_context;

void runtime_capture_arm_context(RuntimeArmContext& ctx);
// Throws std::invalid_argument and changes nothing when the context is inconsistent.
void runtime_restore_arm_context(const RuntimeArmContext& ctx);
void runtime_set_resumable_context(RuntimeArmContext* ctx);
bool runtime_has_resumable_context();
void runtime_set_return_yield(bool on);
bool runtime_suspend_dispatch();
bool runtime_dispatch_suspended();

}  // namespace gbavantro
