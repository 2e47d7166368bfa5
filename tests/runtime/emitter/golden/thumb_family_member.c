/* Golden text of the function emitter: a Thumb family member. */
#include "runtime/core/runtime_arm.h"

/* Pushes r14, polls the word at r1 until it is nonzero, calls 0x08000200, then pops the saved
   address into r3 and branches to it. Each instruction after the first has a label, so a run that
   left at a yield check can re-enter there through g_runtime_resume_pc. This works because values
   that cross instructions sit in g_cpu or guest memory, while the C locals serve one braced block
   only. */
void gf_tfunc_08000100(void);
void gf_tfunc_08000200(void);

void gf_tfunc_08000100(void) {
    if (g_runtime_resume_pc) {
        /* Cleared before the jump, so the next function entered does not take it for its own
           resume request. An address without a case falls out of the switch and starts at the top. */
        uint32_t _resume = g_runtime_resume_pc; g_runtime_resume_pc = 0u;
        switch (_resume) {
        case 0x08000102u: goto L_08000102;
        case 0x08000104u: goto L_08000104;
        case 0x08000106u: goto L_08000106;
        case 0x08000108u: goto L_08000108;
        case 0x0800010Au: goto L_0800010A;
        case 0x0800010Cu: goto L_0800010C;
        case 0x0800010Eu: goto L_0800010E;
        default: break;
        }
    }
    if (g_runtime_fn_entry_hook) g_runtime_fn_entry_hook(0x08000100u);
    /* 08000100  08000100 T stm r13!,{r14} */
    {
    g_cpu.R[15] = 0x08000100u;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_08000100 = 1u;
    _cyc_08000100 = 1u;
    uint32_t _b_08000100 = g_cpu.R[13];
    /* The stack grows down: with r13 = 0x03007F00 the word goes to 0x03007EFC, which then becomes
       the new r13. */
    uint32_t _a_08000100 = _b_08000100 - 4u;
    uint32_t _fb_08000100 = _b_08000100 - 4u;
    _cyc_08000100 += runtime_mem_cycles(_a_08000100 & ~3u, 4u, 0u);
    /* Traced before the write, with the aligned address that the bus will see. */
    if (runtime_trace_enabled()) runtime_trace_event(RUNTIME_TRACE_MEM_WRITE, 0x08000100u, _a_08000100 & ~3u, g_cpu.R[14], 4u);
    bus_write_u32(_a_08000100 & ~3u, g_cpu.R[14]);
    _a_08000100 += 4u;
    g_cpu.R[13] = _fb_08000100;
    g_cpu.R[15] = 0x08000102u;
    runtime_tick(_cyc_08000100);
    }
L_08000102:
    /* 08000102  08000102 T ldr r0,[r1] */
    {
    g_cpu.R[15] = 0x08000102u;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_08000102 = 1u;
    _cyc_08000102 = 2u;
    uint32_t _base_08000102 = g_cpu.R[1];
    uint32_t _off_08000102;
    _off_08000102 = 0x00000000u;
    uint32_t _ea_08000102 = _base_08000102 + _off_08000102;
    uint32_t _post_08000102 = _base_08000102 + _off_08000102;
    _cyc_08000102 += runtime_mem_cycles(_ea_08000102, 4u, 0u);
    /* An address ending in 2 rotates by 16, so 0x44332211 is loaded as 0x22114433. */
    uint32_t _v_08000102;
    { uint32_t _w = bus_read_u32(_ea_08000102 & ~3u); uint32_t _rot = (_ea_08000102 & 3u) * 8u; _v_08000102 = (_rot == 0u) ? _w : ((_w >> _rot) | (_w << (32u - _rot))); }
    g_cpu.R[0] = _v_08000102;
    g_cpu.R[15] = 0x08000104u;
    runtime_tick(_cyc_08000102);
    }
L_08000104:
    /* 08000104  08000104 T cmps r0,#0x0 */
    {
    g_cpu.R[15] = 0x08000104u;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_08000104 = 1u;
    _cyc_08000104 = 1u;
    uint32_t _rn_08000104 = g_cpu.R[0];
    uint32_t _r_08000104;
    _r_08000104 = _rn_08000104 - 0x00000000u;
    arm_set_nzcv_sub(_rn_08000104, 0x00000000u, _r_08000104);
    g_cpu.R[15] = 0x08000106u;
    runtime_tick(_cyc_08000104);
    }
L_08000106:
    /* 08000106  08000106 T beq 0x08000102 */
    {
    g_cpu.R[15] = 0x08000106u;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_08000106 = 1u;
    if (arm_cond_passes(0x0u)) {
        /* A taken branch costs 3 cycles, against 1 when it falls through. */
        _cyc_08000106 = 3u;
        g_cpu.R[15] = 0x08000102u;
        if (runtime_trace_enabled()) runtime_trace_event(RUNTIME_TRACE_BRANCH, 0x08000106u, 0x08000102u, 0u, 0u);
        runtime_tick(_cyc_08000106);
        /* Comes after R15 and the cycle count are up to date, so the runtime sees the guest
           already at the loop head. */
        runtime_idle_backedge(0x08000102u);
        goto L_08000102;
    }
    g_cpu.R[15] = 0x08000108u;
    runtime_tick(_cyc_08000106);
    }
L_08000108:
    /* 08000108  08000108 T bl.hi 0x0800010c */
    {
    g_cpu.R[15] = 0x08000108u;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_08000108 = 1u;
    _cyc_08000108 = 1u;
    /* First half of the call: 0x08000108 + 4 plus an upper offset of 0. Keeping it in r14 lets the
       guest stop between the two halves. */
    g_cpu.R[14] = 0x0800010Cu;
    g_cpu.R[15] = 0x0800010Au;
    runtime_tick(_cyc_08000108);
    }
L_0800010A:
    /* 0800010A  0800010a T bl.lo 0x00000000 */
    {
    g_cpu.R[15] = 0x0800010Au;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_0800010A = 1u;
    _cyc_0800010A = 3u;
    /* 0x0800010C + 0xF4 = 0x08000200. This must be read before the next line replaces r14 with the
       return address, whose bit 0 marks Thumb. */
    uint32_t _blt_0800010A = (g_cpu.R[14] + 0x000000F4u) & ~1u;
    g_cpu.R[14] = 0x0800010Du;
    g_cpu.R[15] = _blt_0800010A;
    /* Pushed without the Thumb bit, the form R15 has when it is compared after the dispatch. */
    runtime_call_push_return(0x0800010Cu);
    runtime_tick(_cyc_0800010A);
    _cyc_0800010A = 0u;
    runtime_dispatch(_blt_0800010A);
    /* If the callee stopped elsewhere, R15 keeps that address and this function leaves without
       running the pop. */
    if (g_cpu.R[15] != 0x0800010Cu) { runtime_call_cancel_return(0x0800010Cu); return; }
    g_cpu.R[15] = 0x0800010Cu;
    runtime_tick(_cyc_0800010A);
    }
L_0800010C:
    /* 0800010C  0800010c T ldm r13!,{r3} */
    {
    g_cpu.R[15] = 0x0800010Cu;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_0800010C = 1u;
    _cyc_0800010C = 2u;
    /* Mirror of the push: read at r13 first, then raise r13 by 4. */
    uint32_t _b_0800010C = g_cpu.R[13];
    uint32_t _a_0800010C = _b_0800010C;
    uint32_t _fb_0800010C = _b_0800010C + 4u;
    _cyc_0800010C += runtime_mem_cycles(_a_0800010C & ~3u, 4u, 0u);
    g_cpu.R[3] = bus_read_u32(_a_0800010C & ~3u);
    _a_0800010C += 4u;
    g_cpu.R[13] = _fb_0800010C;
    g_cpu.R[15] = 0x0800010Eu;
    runtime_tick(_cyc_0800010C);
    }
L_0800010E:
    /* 0800010E  0800010e T bx r3 */
    {
    g_cpu.R[15] = 0x0800010Eu;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_0800010E = 1u;
    _cyc_0800010E = 3u;
    uint32_t _bxt_0800010E = g_cpu.R[3];
    g_cpu.R[15] = _bxt_0800010E & ~1u;
    /* Bit 0 picks the instruction set: 0x08001235 sets the T bit and leaves R15 at 0x08001234. */
    if (_bxt_0800010E & 1u) g_cpu.cpsr |= CPSR_T_BIT; else g_cpu.cpsr &= ~CPSR_T_BIT;
    runtime_tick(_cyc_0800010E);
    /* A return that matches a pending call goes back through the C stack; any other target is
       dispatched with bit 0 still in place. */
    if (runtime_call_should_return(g_cpu.R[15])) return;
    runtime_dispatch_with_exchange(_bxt_0800010E);
    return;
    g_cpu.R[15] = 0x08000110u;
    runtime_tick(_cyc_0800010E);
    }
    /* fall-through to 0x08000110 */
    g_cpu.R[15] = 0x08000110u;
    runtime_dispatch(0x08000110u);
    return;
}
