/* Uses the contract the way emitted text does; compiled by tcc, gcc (C99) and g++. */
#include "runtime/core/runtime_arm.h"
#include "runtime/core/mod_function_hooks.h"
#include "runtime/core/symbol_lookup.h"

void contract_check_body(void);

void contract_check_body(void) {
  uint32_t _cyc_08000000 = 1u;
  uint32_t _r_08000000;
  if (g_runtime_resume_pc) {
    /* Cleared before the jump, so that the resume address is used once and a later entry starts at
       the top. */
    uint32_t _resume = g_runtime_resume_pc; g_runtime_resume_pc = 0u;
    switch (_resume) {
      case 0x08000004u: goto L_08000004;
      default: break;
    }
  }
  if (gba_mod_function_entry(0x08000000u, 0u, &g_cpu)) return;
  if (g_runtime_fn_entry_hook) g_runtime_fn_entry_hook(0x08000000u);
  g_cpu.R[15] = 0x08000000u;
  if (runtime_should_yield()) return;
  if (g_runtime_insn_trace) runtime_insn_fp();
  if (arm_cond_passes(0x1u)) {
    _cyc_08000000 = 1u;
    /* The sum is taken before the flags are set, because arm_set_nzcv_adc changes the carry that
       cpsr_c() reads. */
    _r_08000000 = g_cpu.R[1] + g_cpu.R[2] + cpsr_c();
    arm_set_nzcv_adc(g_cpu.R[1], g_cpu.R[2], cpsr_c(), _r_08000000);
    g_cpu.R[0] = arm_shift_ror(_r_08000000, g_cpu.R[3] & 0xFFu, 1);
    _cyc_08000000 += runtime_mem_cycles(g_cpu.R[0], 4u, 0u);
    if (runtime_trace_enabled()) runtime_trace_event(RUNTIME_TRACE_MEM_WRITE, 0x08000000u, g_cpu.R[0] & ~3u, g_cpu.R[1], 4u);
    /* Word and halfword accesses clear the low address bits first; the byte write below uses the
       address as it is. */
    bus_write_u32(g_cpu.R[0] & ~3u, g_cpu.R[1]);
    bus_write_u8(g_cpu.R[0], (uint8_t)(g_cpu.R[1] & 0xFFu));
    g_cpu.R[2] = bus_read_u16(g_cpu.R[0] & ~1u);
    { uint32_t _c = g_cpu.cpsr & ~(CPSR_N_BIT|CPSR_Z_BIT); if (g_cpu.R[2] == 0) _c |= CPSR_Z_BIT; g_cpu.cpsr = _c; }
  }
  g_cpu.R[15] = 0x08000004u;
  runtime_tick(_cyc_08000000);
L_08000004:
  g_cpu.R[15] = 0x08000004u;
  if (runtime_trace_enabled()) runtime_trace_event(RUNTIME_TRACE_BRANCH, 0x08000004u, 0x08000000u, 0u, 0u);
  /* Pushed before the dispatch, so that the called code can find its return address on the stack. */
  runtime_call_push_return(0x08000008u);
  runtime_dispatch(0x08000100u);
  /* Any other R15 means that the call did not come back here: its entry is cancelled and the
     function gives control back to its own caller. */
  if (g_cpu.R[15] != 0x08000008u) { runtime_call_cancel_return(0x08000008u); return; }
  if (g_cpu.cpsr & CPSR_T_BIT) runtime_msr_cpsr(runtime_mrs_spsr(), 9u);
  if (runtime_call_should_return(g_cpu.R[14])) return;
  runtime_idle_backedge(0x08000000u);
  runtime_swi(0x0Bu);
  runtime_dispatch_with_exchange(g_cpu.R[14]);
  runtime_unimplemented_op("undefined", 0x08000008u);
}
