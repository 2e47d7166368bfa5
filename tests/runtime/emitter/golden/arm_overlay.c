/* Golden text of the function emitter: an ARM overlay. */
#include "runtime/core/runtime_arm.h"

/* Runs a polling loop at 0x08000100, a call to 0x08000300 and a jump through r14. Each instruction
   first stores its own address in R15 and may leave at the yield check, then does its work,
   advances R15 and reports its cycles. Guest state lives in g_cpu, so a yield loses nothing, but
   with no resume switch a new call starts at the top. */
void overlay_function(void);

void overlay_function(void) {
    /* A nonzero answer means the mod hook has dealt with the call, so no guest instruction runs
       here. */
    if (gba_mod_function_entry(0x08000100u, 0u, &g_cpu)) return;
    if (g_runtime_fn_entry_hook) g_runtime_fn_entry_hook(0x08000100u);
L_08000100:
    /* 08000100  08000100 A ldr r0,[r1] */
    g_cpu.R[15] = 0x08000100u;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_08000100 = 1u;
    _cyc_08000100 = 2u;
    uint32_t _base_08000100 = g_cpu.R[1];
    uint32_t _off_08000100;
    _off_08000100 = 0x00000000u;
    uint32_t _ea_08000100 = _base_08000100 + _off_08000100;
    uint32_t _post_08000100 = _base_08000100 + _off_08000100;
    _cyc_08000100 += runtime_mem_cycles(_ea_08000100, 4u, 0u);
    /* An unaligned load rotates the aligned word: with 0x44332211 in memory and an address ending
       in 1, r0 gets 0x11443322. Rotation 0 is a separate case because shifting by 32 is undefined
       in C. */
    uint32_t _v_08000100;
    { uint32_t _w = bus_read_u32(_ea_08000100 & ~3u); uint32_t _rot = (_ea_08000100 & 3u) * 8u; _v_08000100 = (_rot == 0u) ? _w : ((_w >> _rot) | (_w << (32u - _rot))); }
    g_cpu.R[0] = _v_08000100;
    g_cpu.R[15] = 0x08000104u;
    runtime_tick(_cyc_08000100);
    /* 08000104  08000104 A cmps r0,#0x0 */
    g_cpu.R[15] = 0x08000104u;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_08000104 = 1u;
    _cyc_08000104 = 1u;
    uint32_t _rn_08000104 = g_cpu.R[0];
    uint32_t _r_08000104;
    _r_08000104 = _rn_08000104 - 0x00000000u;
    arm_set_nzcv_sub(_rn_08000104, 0x00000000u, _r_08000104);
    g_cpu.R[15] = 0x08000108u;
    runtime_tick(_cyc_08000104);
    /* 08000108  08000108 A beq 0x08000100 */
    g_cpu.R[15] = 0x08000108u;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_08000108 = 1u;
    /* Condition 0 is EQ, so the loop repeats while the loaded word is zero. */
    if (arm_cond_passes(0x0u)) {
        _cyc_08000108 = 3u;
        g_cpu.R[15] = 0x08000100u;
        if (runtime_trace_enabled()) runtime_trace_event(RUNTIME_TRACE_BRANCH, 0x08000108u, 0x08000100u, 0u, 0u);
        runtime_tick(_cyc_08000108);
        runtime_idle_backedge(0x08000100u);
        /* Jumping backwards over the unbraced locals is legal; they are initialised again on the
           next pass. */
        goto L_08000100;
    }
    g_cpu.R[15] = 0x0800010Cu;
    runtime_tick(_cyc_08000108);
    /* 0800010C  0800010c A bl 0x08000300 */
    g_cpu.R[15] = 0x0800010Cu;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_0800010C = 1u;
    _cyc_0800010C = 3u;
    g_cpu.R[14] = 0x08000110u;
    g_cpu.R[15] = 0x08000300u;
    runtime_call_push_return(0x08000110u);
    runtime_tick(_cyc_0800010C);
    /* The three cycles were reported before the dispatch; zeroing the count keeps the tick after
       the call from charging them twice. */
    _cyc_0800010C = 0u;
    runtime_dispatch(0x08000300u);
    /* Any other R15 means the callee did not come back to this point, so the pushed return is
       withdrawn and the caller unwinds too. */
    if (g_cpu.R[15] != 0x08000110u) { runtime_call_cancel_return(0x08000110u); return; }
    g_cpu.R[15] = 0x08000110u;
    runtime_tick(_cyc_0800010C);
    /* 08000110  08000110 A mov r15,r14 */
    g_cpu.R[15] = 0x08000110u;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_08000110 = 1u;
    _cyc_08000110 = 3u;
    uint32_t _rm_08000110 = g_cpu.R[14];
    uint32_t _op2_08000110;
    uint32_t _co_08000110;
    _op2_08000110 = _rm_08000110;
    _co_08000110 = cpsr_c();
    uint32_t _r_08000110;
    _r_08000110 = _op2_08000110;
    uint32_t _pc_08000110 = _r_08000110 & ~3u;
    g_cpu.R[15] = _pc_08000110;
    runtime_tick(_cyc_08000110);
    if (runtime_call_should_return(_pc_08000110)) return;
    runtime_dispatch(_pc_08000110);
    return;
    g_cpu.R[15] = 0x08000114u;
    runtime_tick(_cyc_08000110);
    /* fall-through to 0x08000114 */
    g_cpu.R[15] = 0x08000114u;
    runtime_dispatch(0x08000114u);
    return;
}
