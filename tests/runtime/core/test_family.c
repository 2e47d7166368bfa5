/* A hand-written translated family in the code generator's shape: resume switch, entry hook,
 * per-instruction frame, calls through the call-return stack and tail-call exits. Built with
 * sibling-call optimisation like generated code. */
#include "runtime/core/runtime_arm.h"

/* Plays a small guest program through the runtime's dispatch so that tests can observe the order
   of execution. Tables at the end map guest addresses to C functions; a function sets R15, asks
   whether to yield, does its work and then returns or dispatches the next address. The log and R1
   record the steps, while the stop pc and tick total connect to the yield check and the tick
   function. Any function that yields leaves R15 at the instruction not yet run. */
uint32_t g_family_log[64];
uint32_t g_family_log_len;
uint32_t g_family_stop_pc;
uint64_t g_family_ticks;

/* The log stops at 64 entries, but R1 keeps counting, so long loops stay measurable without
   overrunning the array. */
static void step(uint32_t address) {
  if (g_family_log_len < 64u) g_family_log[g_family_log_len++] = address;
  g_cpu.R[1] += 1u;
}

void gf_tfunc_08000100(void) {
  if (g_runtime_resume_pc) {
    /* The request is cleared before the jump, otherwise the next function entered would take it as
       its own. An address without a case falls out of the switch and starts from the top. */
    uint32_t _resume = g_runtime_resume_pc; g_runtime_resume_pc = 0u;
    switch (_resume) {
      case 0x08000102u: goto L_08000102;
      case 0x08000104u: goto L_08000104;
      default: break;
    }
  }
  if (g_runtime_fn_entry_hook) g_runtime_fn_entry_hook(0x08000100u);
  g_cpu.R[15] = 0x08000100u;
  /* R15 is set before this check, so a stop here leaves the instruction unlogged and its address
     ready for resuming. */
  if (runtime_should_yield()) return;
  step(0x08000100u);
  g_cpu.R[15] = 0x08000102u;
  runtime_tick(1u);
L_08000102:
  g_cpu.R[15] = 0x08000102u;
  if (runtime_should_yield()) return;
  step(0x08000102u);
  g_cpu.R[15] = 0x08000104u;
  runtime_tick(1u);
L_08000104:
  g_cpu.R[15] = 0x08000104u;
  if (runtime_should_yield()) return;
  step(0x08000104u);
  {
    /* The full value is kept because bit 0 selects Thumb while R15 stores the address without it:
       0x08000205 gives R15 = 0x08000204 with T set. */
    uint32_t _bxt_08000104 = g_cpu.R[14];
    g_cpu.R[15] = _bxt_08000104 & ~1u;
    if (_bxt_08000104 & 1u) g_cpu.cpsr |= CPSR_T_BIT; else g_cpu.cpsr &= ~CPSR_T_BIT;
    runtime_tick(3u);
    /* When a translated caller is waiting for this address, a plain C return reaches it; otherwise
       the target has to be dispatched. */
    if (runtime_call_should_return(g_cpu.R[15])) return;
    runtime_dispatch_with_exchange(_bxt_08000104);
    return;
  }
}

void gf_tfunc_08000200(void) {
  uint32_t _blt_08000202;
  if (g_runtime_resume_pc) {
    uint32_t _resume = g_runtime_resume_pc; g_runtime_resume_pc = 0u;
    switch (_resume) {
      case 0x08000202u: goto L_08000202;
      case 0x08000204u: goto L_08000204;
      default: break;
    }
  }
  if (g_runtime_fn_entry_hook) g_runtime_fn_entry_hook(0x08000200u);
  g_cpu.R[15] = 0x08000200u;
  if (runtime_should_yield()) return;
  step(0x08000200u);
  g_cpu.R[14] = 0x08000204u; /* bl.hi: partial target */
  g_cpu.R[15] = 0x08000202u;
  runtime_tick(1u);
L_08000202:
  g_cpu.R[15] = 0x08000202u;
  if (runtime_should_yield()) return;
  /* The addition wraps: 0x08000204 + 0xFFFFFEFC is 0x08000204 - 0x104 = 0x08000100. A resume at
     this label relies on R14 still holding the partial target. */
  _blt_08000202 = (g_cpu.R[14] + 0xFFFFFEFCu) & ~1u; /* back to 0x08000100 */
  g_cpu.R[14] = 0x08000205u;
  g_cpu.R[15] = _blt_08000202;
  /* Pushed before the dispatch so that the callee's return check can find it. */
  runtime_call_push_return(0x08000204u);
  runtime_tick(3u);
  runtime_dispatch(_blt_08000202);
  /* Another R15 means the callee stopped or left elsewhere, for instance at 0x08000102 after a
     yield. The pending return is then withdrawn and this frame unwinds too. */
  if (g_cpu.R[15] != 0x08000204u) { runtime_call_cancel_return(0x08000204u); return; }
  runtime_tick(0u);
L_08000204:
  g_cpu.R[15] = 0x08000204u;
  if (runtime_should_yield()) return;
  step(0x08000204u);
  g_cpu.R[15] = 0x08000206u;
  runtime_tick(1u);
  g_cpu.R[15] = 0x08000206u;
  runtime_dispatch(0x08000206u);
  return;
}

/* Dispatches its own address again and again, so the yield check is its way out. */
void gf_tfunc_08000206(void) {
  if (g_runtime_fn_entry_hook) g_runtime_fn_entry_hook(0x08000206u);
  g_cpu.R[15] = 0x08000206u;
  if (runtime_should_yield()) return;
  step(0x08000206u);
  runtime_tick(3u);
  runtime_dispatch(0x08000206u);
  return;
}

/* Two ARM functions that count R0 down, each leaving by dispatching the other: a guest loop
 * across functions that only stays on a bounded host stack when dispatch is a tail call. */
void gf_afunc_08001010(void);

/* R0 must be at least 1 on entry, since 0 would wrap to 0xFFFFFFFF. Starting here with 3, the
   count ends in this function with R15 = 0x08001004; starting with 2, it ends in the other one
   with 0x08001014. */
void gf_afunc_08001000(void) {
  g_cpu.R[15] = 0x08001000u;
  if (runtime_should_yield()) return;
  g_cpu.R[0] -= 1u;
  if (g_cpu.R[0] == 0u) { g_cpu.R[15] = 0x08001004u; return; } /* loop done: back to the test */
  g_cpu.R[15] = 0x08001010u;
  runtime_tick(3u);
  runtime_dispatch(0x08001010u);
  return;
}

void gf_afunc_08001010(void) {
  g_cpu.R[15] = 0x08001010u;
  if (runtime_should_yield()) return;
  g_cpu.R[0] -= 1u;
  if (g_cpu.R[0] == 0u) { g_cpu.R[15] = 0x08001014u; return; } /* loop done: back to the test */
  g_cpu.R[15] = 0x08001000u;
  runtime_tick(3u);
  runtime_dispatch(0x08001000u);
  return;
}

void gf_afunc_00004000(void) { step(0x00004000u); }
void gf_tfunc_08002104(void) { step(0x08002104u); } /* shares a lookup-cache slot with 0x08000100 */
void bios_swi_vector(void) { step(0x00000008u); }
void afunc_00003FFC(void) { step(0x00003FFCu); }

/* Rows are in rising address order. A 1 in the third column marks an address inside a function,
   and needs a matching case in that function's resume switch, or the function would start from its
   top. */
static const DispatchEntry kRows[] = {
  {0x00004000u, 0, 0, gf_afunc_00004000},
  {0x08000100u, 1, 0, gf_tfunc_08000100},
  {0x08000102u, 1, 1, gf_tfunc_08000100},
  {0x08000104u, 1, 1, gf_tfunc_08000100},
  {0x08000200u, 1, 0, gf_tfunc_08000200},
  {0x08000202u, 1, 1, gf_tfunc_08000200},
  {0x08000204u, 1, 1, gf_tfunc_08000200},
  {0x08000206u, 1, 0, gf_tfunc_08000206},
  {0x08001000u, 0, 0, gf_afunc_08001000},
  {0x08001010u, 0, 0, gf_afunc_08001010},
  {0x08002104u, 1, 0, gf_tfunc_08002104},
};
const DispatchEntry* const kDispatchTable = kRows;
const uint32_t kDispatchTableLen = sizeof kRows / sizeof kRows[0];

/* 0x00003FFC is the last word of the 16 KiB BIOS area; 0x00004000, just past it, is in the other
   table. */
static const DispatchEntry kBiosRows[] = {
  {0x00000008u, 0, 0, bios_swi_vector},
  {0x00003FFCu, 0, 0, afunc_00003FFC},
};
const DispatchEntry* const kBiosDispatchTable = kBiosRows;
const uint32_t kBiosDispatchTableLen = sizeof kBiosRows / sizeof kBiosRows[0];
