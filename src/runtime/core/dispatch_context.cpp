// Resumable execution contexts and the suspension of dispatch at slice boundaries.
#include <stdexcept>

#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_context.h"

namespace gbavantro {

// Copies the live execution state into a context record and back, and lets dispatch stop at a
// slice boundary in one of two ways. A suspension either throws or, while return-yield is on,
// raises a flag and keeps the pc so that the calls can return normally. The later query reports
// that flag and puts the kept pc back. Installing a context or setting the yield style drops a
// pending suspension.
std::uint32_t g_suspended_pc = 0;
bool g_return_yield = false;
RuntimeArmContext* g_resumable_context = nullptr;

void runtime_capture_arm_context(RuntimeArmContext& ctx) {
  ctx.cpu = g_cpu;
  ctx.call_return.assign(g_call_return_stack, g_call_return_stack + g_call_return_depth);
  ctx.call_return_floor = g_call_return_floor;
  ctx.irq_nest_depth = g_irq_nest_depth;
  ctx.irq_iret_depth = g_irq_iret_depth;
  ctx.resume_pc = g_runtime_resume_pc;
  ctx.irq_from_halt = g_runtime_irq_from_halt;
  ctx.irq_entries = g_runtime_irq_entries;
  ctx.thumb_alu_imm_override = g_runtime_thumb_alu_imm_override;
  ctx.bus_read_override = g_runtime_bus_read_override;
  ctx.ram_dispatch_hook = g_runtime_ram_dispatch_hook;
  ctx.force_interp_hook = g_runtime_force_interp_hook;
  ctx.entry_hook = g_runtime_fn_entry_hook;
  ctx.bios_hle_hook = g_bios_hle_hook;
}

// Both validations finish before the first global is written, so a throw leaves the live state
// untouched.
void runtime_restore_arm_context(const RuntimeArmContext& ctx) {
  if (ctx.call_return.size() > RUNTIME_CALL_RETURN_CAPACITY || ctx.call_return.size() < ctx.call_return_floor ||
      ctx.irq_nest_depth != ctx.irq_continuations.size()) {
    throw std::invalid_argument("invalid runtime execution context");
  }
  for (const IrqContinuation& c : ctx.irq_continuations) {
    // A continuation must lie between its own floor and the saved stack's size: with 3 saved
    // returns, a depth of 4 is rejected.
    if (c.call_return_depth < c.call_return_floor || c.call_return_depth > ctx.call_return.size()) {
      throw std::invalid_argument("invalid IRQ continuation");
    }
  }
  g_cpu = ctx.cpu;
  runtime_call_stack_restore(ctx.call_return.data(), static_cast<std::uint32_t>(ctx.call_return.size()));
  g_call_return_floor = ctx.call_return_floor;
  g_irq_nest_depth = ctx.irq_nest_depth;
  g_irq_iret_depth = ctx.irq_iret_depth;
  g_runtime_force_interp_step_active = 0;
  g_runtime_resume_pc = ctx.resume_pc;
  g_runtime_irq_from_halt = ctx.irq_from_halt;
  g_runtime_irq_entries = ctx.irq_entries;
  g_runtime_thumb_alu_imm_override = ctx.thumb_alu_imm_override;
  g_runtime_bus_read_override = ctx.bus_read_override;
  g_runtime_ram_dispatch_hook = ctx.ram_dispatch_hook;
  g_runtime_force_interp_hook = ctx.force_interp_hook;
  g_runtime_fn_entry_hook = ctx.entry_hook;
  g_bios_hle_hook = ctx.bios_hle_hook;
}

void runtime_set_resumable_context(RuntimeArmContext* ctx) {
  g_resumable_context = ctx;
  // The gate entry mirrors whether a context is installed, so it has to change together with the
  // pointer.
  g_runtime_dispatch_gate[RUNTIME_DISPATCH_GATE_CONTEXT] = ctx != nullptr;
  g_return_yield = false;
  g_dispatch_suspended = false;
}

bool runtime_has_resumable_context() { return g_resumable_context != nullptr; }

void runtime_set_return_yield(bool on) {
  g_dispatch_suspended = false;
  g_return_yield = on;
}

bool runtime_suspend_dispatch() {
  // In throwing mode neither the flag nor the kept pc is touched; a normal return is therefore
  // always true.
  if (!g_return_yield) throw RuntimeDispatchYield{};
  g_dispatch_suspended = true;
  g_suspended_pc = g_cpu.R[15];
  return true;
}

bool runtime_dispatch_suspended() {
  // Rewritten on every query while suspended, so a change to R[15] made since the suspension does
  // not survive.
  if (g_dispatch_suspended) g_cpu.R[15] = g_suspended_pc;
  return g_dispatch_suspended;
}

}  // namespace gbavantro
