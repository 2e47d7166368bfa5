// AUTO-GENERATED Stage-2 self-heal overlay. Do not edit.
// function 0x08000100 mode=thumb end=0x0800010C
#include "overlay_runtime_arm.h"

#ifdef _WIN32
#define OVL_DLLEXPORT __declspec(dllexport)
#else
#define OVL_DLLEXPORT __attribute__((visibility("default")))
#endif
#ifdef __cplusplus
#define OVL_EXPORT extern "C" OVL_DLLEXPORT
#else
#define OVL_EXPORT OVL_DLLEXPORT
#endif

const GbaOverlayCallbacks* g_ovl = 0;
OVL_EXPORT uint32_t overlay_abi(void) { return 6u; }
OVL_EXPORT void overlay_init(const GbaOverlayCallbacks* cb) { g_ovl = cb; }

OVL_EXPORT void func_08000100(void) {
    if (gba_mod_function_entry(0x08000100u, 1u, &g_cpu)) return;
    if (g_runtime_fn_entry_hook) g_runtime_fn_entry_hook(0x08000100u);
    /* 08000100  08000100 T stm r13!,{r14} */
    g_cpu.R[15] = 0x08000100u;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_08000100 = 1u;
    _cyc_08000100 = 1u;
    uint32_t _b_08000100 = g_cpu.R[13];
    uint32_t _a_08000100 = _b_08000100 - 4u;
    uint32_t _fb_08000100 = _b_08000100 - 4u;
    _cyc_08000100 += runtime_mem_cycles(_a_08000100 & ~3u, 4u, 0u);
    if (runtime_trace_enabled()) runtime_trace_event(RUNTIME_TRACE_MEM_WRITE, 0x08000100u, _a_08000100 & ~3u, g_cpu.R[14], 4u);
    bus_write_u32(_a_08000100 & ~3u, g_cpu.R[14]);
    _a_08000100 += 4u;
    g_cpu.R[13] = _fb_08000100;
    g_cpu.R[15] = 0x08000102u;
    runtime_tick(_cyc_08000100);
    /* 08000102  08000102 T movs r2,#0x0 */
    g_cpu.R[15] = 0x08000102u;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_08000102 = 1u;
    _cyc_08000102 = 1u;
    uint32_t _r_08000102;
    _r_08000102 = 0x00000000u;
    arm_set_nzc_logic(_r_08000102, cpsr_c());
    g_cpu.R[2] = _r_08000102;
    g_cpu.R[15] = 0x08000104u;
    runtime_tick(_cyc_08000102);
    /* 08000104  08000104 T ldr r0,[r1] */
    g_cpu.R[15] = 0x08000104u;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_08000104 = 1u;
    _cyc_08000104 = 2u;
    uint32_t _base_08000104 = g_cpu.R[1];
    uint32_t _off_08000104;
    _off_08000104 = 0x00000000u;
    uint32_t _ea_08000104 = _base_08000104 + _off_08000104;
    uint32_t _post_08000104 = _base_08000104 + _off_08000104;
    _cyc_08000104 += runtime_mem_cycles(_ea_08000104, 4u, 0u);
    uint32_t _v_08000104;
    { uint32_t _w = bus_read_u32(_ea_08000104 & ~3u); uint32_t _rot = (_ea_08000104 & 3u) * 8u; _v_08000104 = (_rot == 0u) ? _w : ((_w >> _rot) | (_w << (32u - _rot))); }
    g_cpu.R[0] = _v_08000104;
    g_cpu.R[15] = 0x08000106u;
    runtime_tick(_cyc_08000104);
    /* 08000106  08000106 T cmps r0,#0x0 */
    g_cpu.R[15] = 0x08000106u;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_08000106 = 1u;
    _cyc_08000106 = 1u;
    uint32_t _rn_08000106 = g_cpu.R[0];
    uint32_t _r_08000106;
    _r_08000106 = _rn_08000106 - 0x00000000u;
    arm_set_nzcv_sub(_rn_08000106, 0x00000000u, _r_08000106);
    g_cpu.R[15] = 0x08000108u;
    runtime_tick(_cyc_08000106);
    /* 08000108  08000108 T beq 0x0800010c */
    g_cpu.R[15] = 0x08000108u;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_08000108 = 1u;
    if (arm_cond_passes(0x0u)) {
        _cyc_08000108 = 3u;
        g_cpu.R[15] = 0x0800010Cu;
        runtime_tick(_cyc_08000108);
        runtime_dispatch(0x0800010Cu);
        return;
    }
    g_cpu.R[15] = 0x0800010Au;
    runtime_tick(_cyc_08000108);
    /* 0800010A  0800010a T adds r2,r2,#0x1 */
    g_cpu.R[15] = 0x0800010Au;
    if (runtime_should_yield()) return;
    if (g_runtime_insn_trace) runtime_insn_fp();
    uint32_t _cyc_0800010A = 1u;
    _cyc_0800010A = 1u;
    uint32_t _rn_0800010A = g_cpu.R[2];
    uint32_t _r_0800010A;
    _r_0800010A = _rn_0800010A + 0x00000001u;
    arm_set_nzcv_add(_rn_0800010A, 0x00000001u, _r_0800010A);
    g_cpu.R[2] = _r_0800010A;
    g_cpu.R[15] = 0x0800010Cu;
    runtime_tick(_cyc_0800010A);
    /* fall-through to 0x0800010C */
    g_cpu.R[15] = 0x0800010Cu;
    runtime_dispatch(0x0800010Cu);
    return;
}
