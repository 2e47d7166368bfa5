/* The contract between the program and its run-time overlays.
 *
 * An overlay is one guest function compiled at run time into a shared library (by tcc as C, or
 * by g++ as C++). It links against nothing of ours: every access to the CPU record, the bus and
 * the runtime goes through one table of pointers, GbaOverlayCallbacks, handed to the library's
 * overlay_init. The emitted body is the same text as a translated function's body, so this
 * header maps each runtime name the body uses onto the slot of the same name.
 *
 * The program includes this header after runtime/core/runtime_arm.h to fill the table; then only the
 * record types and the layout checks apply. The build copies the header into
 * overlay_toolchain/include beside the executable, where it stands alone. */
#ifndef GBAVANTRO_OVERLAY_RUNTIME_ARM_H
#define GBAVANTRO_OVERLAY_RUNTIME_ARM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define OVERLAY_STATIC_ASSERT(cond, text) static_assert(cond, text)
#else
#define OVERLAY_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif

/* The table's interface version: a library built against another one is refused. */
#define OVERLAY_ABI_VERSION 6u

#ifndef GBAVANTRO_RUNTIME_RUNTIME_ARM_H
/* Standing alone (inside an overlay): the parts of the runtime contract the body names. */
#define CPSR_N_BIT 0x80000000u
#define CPSR_Z_BIT 0x40000000u
#define CPSR_T_BIT 0x00000020u
#define OVERLAY_CPSR_C_SHIFT 29u

#define RUNTIME_TRACE_MEM_WRITE 4u
#define RUNTIME_TRACE_BRANCH 5u

/* The whole guest register file, 45 words, exactly as the runtime keeps it. */
typedef struct ArmCpuState {
  uint32_t R[16];
  uint32_t cpsr;
  uint32_t r13_bank[6];
  uint32_t r14_bank[6];
  uint32_t spsr_bank[6];
  uint32_t usr_r8_r12[5];
  uint32_t fiq_r8_r12[5];
} ArmCpuState;
#endif

OVERLAY_STATIC_ASSERT(sizeof(ArmCpuState) == 180, "ArmCpuState is 45 packed words");
OVERLAY_STATIC_ASSERT(offsetof(ArmCpuState, cpsr) == 64 && offsetof(ArmCpuState, r13_bank) == 68 &&
                          offsetof(ArmCpuState, r14_bank) == 92 && offsetof(ArmCpuState, spsr_bank) == 116 &&
                          offsetof(ArmCpuState, usr_r8_r12) == 140 && offsetof(ArmCpuState, fiq_r8_r12) == 160,
                      "overlays index ArmCpuState by this layout");

#ifdef __cplusplus
extern "C" {
#endif

/* Slot order and signatures are the calling contract of version 6; never reorder, only
 * append under a new version. Slot n (n >= 1) sits at offset n * sizeof(void*). */
typedef struct GbaOverlayCallbacks {
  uint32_t version; /* slot 0: OVERLAY_ABI_VERSION */
  ArmCpuState* cpu;
  int* insn_trace;
  uint64_t* cycles;
  uint32_t* break_pc;
  uint32_t (*bus_read_u32)(uint32_t address); /* slot 5 */
  uint32_t (*bus_read_u16)(uint32_t address);
  uint32_t (*bus_read_u8)(uint32_t address);
  void (*bus_write_u32)(uint32_t address, uint32_t value);
  void (*bus_write_u16)(uint32_t address, uint32_t value);
  void (*bus_write_u8)(uint32_t address, uint32_t value); /* slot 10 */
  int (*arm_cond_passes)(uint32_t cond);
  uint32_t (*arm_shift_lsl)(uint32_t value, uint32_t amount, int set_carry);
  uint32_t (*arm_shift_lsr)(uint32_t value, uint32_t amount, int set_carry);
  uint32_t (*arm_shift_asr)(uint32_t value, uint32_t amount, int set_carry);
  uint32_t (*arm_shift_ror)(uint32_t value, uint32_t amount, int set_carry); /* slot 15 */
  void (*arm_set_nz)(uint32_t result);
  void (*arm_set_nzc_logic)(uint32_t result, uint32_t carry);
  void (*arm_set_nzcv_add)(uint32_t a, uint32_t b, uint32_t result);
  void (*arm_set_nzcv_adc)(uint32_t a, uint32_t b, uint32_t carry_in, uint32_t result);
  void (*arm_set_nzcv_sub)(uint32_t a, uint32_t b, uint32_t result); /* slot 20 */
  void (*arm_set_nzcv_sbc)(uint32_t a, uint32_t b, uint32_t carry_in, uint32_t result);
  void (*runtime_dispatch)(uint32_t target);
  void (*runtime_dispatch_with_exchange)(uint32_t target);
  void (*runtime_call_push_return)(uint32_t return_pc);
  int (*runtime_call_should_return)(uint32_t target); /* slot 25 */
  void (*runtime_call_cancel_return)(uint32_t return_pc);
  void (*runtime_tick)(uint32_t cycles);
  int (*runtime_should_yield)(void); /* a wrapper: the runtime's answer as 1 or 0 */
  uint32_t (*runtime_mem_cycles)(uint32_t address, uint32_t size, int sequential);
  uint32_t (*runtime_mul_cycles)(uint32_t rs, int is_signed, uint32_t base); /* slot 30 */
  void (*runtime_swi)(uint32_t comment);
  void (*runtime_irq)(uint32_t ret);
  uint32_t (*runtime_mrs_cpsr)(void);
  uint32_t (*runtime_mrs_spsr)(void);
  void (*runtime_msr_cpsr)(uint32_t value, uint32_t field_mask); /* slot 35 */
  void (*runtime_msr_spsr)(uint32_t value, uint32_t field_mask);
  uint32_t (*runtime_read_user_reg)(uint32_t reg);
  void (*runtime_write_user_reg)(uint32_t reg, uint32_t value);
  void (*runtime_exception_return)(uint32_t pc);
  void (*runtime_restore_cpsr_from_spsr)(void); /* slot 40 */
  void (*runtime_insn_fp)(void);
  int (*runtime_trace_event)(uint32_t kind, uint32_t pc, uint32_t addr, uint32_t value, uint32_t aux);
  void (*runtime_unimplemented_op)(const char* op, uint32_t pc); /* never returns */
  void (**entry_hook)(uint32_t entry); /* the hook variable: each call sees the current hook */
  void (*runtime_idle_backedge)(uint32_t loop_head); /* slot 45 */
  int (*gba_mod_function_entry)(uint32_t pc, int thumb, void* cpu);
  int* trace_enabled; /* slot 47 */
  void (*runtime_undefined_instruction)(uint32_t pc); /* slot 48, version 6 */
} GbaOverlayCallbacks;

#define OVERLAY_CALLBACK_SLOTS 48
#define OVERLAY_SLOT_AT(field, slot) (offsetof(GbaOverlayCallbacks, field) == (slot) * sizeof(void*))

OVERLAY_STATIC_ASSERT(sizeof(GbaOverlayCallbacks) == (OVERLAY_CALLBACK_SLOTS + 1) * sizeof(void*),
                      "a u32 version and 48 pointers");
OVERLAY_STATIC_ASSERT(OVERLAY_SLOT_AT(cpu, 1) && OVERLAY_SLOT_AT(insn_trace, 2) && OVERLAY_SLOT_AT(cycles, 3) &&
                          OVERLAY_SLOT_AT(break_pc, 4) && OVERLAY_SLOT_AT(bus_read_u32, 5) &&
                          OVERLAY_SLOT_AT(bus_write_u8, 10) && OVERLAY_SLOT_AT(arm_cond_passes, 11) &&
                          OVERLAY_SLOT_AT(arm_shift_ror, 15) && OVERLAY_SLOT_AT(arm_set_nzcv_sub, 20) &&
                          OVERLAY_SLOT_AT(runtime_dispatch, 22) && OVERLAY_SLOT_AT(runtime_call_should_return, 25) &&
                          OVERLAY_SLOT_AT(runtime_should_yield, 28) && OVERLAY_SLOT_AT(runtime_mul_cycles, 30) &&
                          OVERLAY_SLOT_AT(runtime_msr_cpsr, 35) &&
                          OVERLAY_SLOT_AT(runtime_restore_cpsr_from_spsr, 40) &&
                          OVERLAY_SLOT_AT(runtime_unimplemented_op, 43) && OVERLAY_SLOT_AT(entry_hook, 44) &&
                          OVERLAY_SLOT_AT(runtime_idle_backedge, 45) &&
                          OVERLAY_SLOT_AT(gba_mod_function_entry, 46) && OVERLAY_SLOT_AT(trace_enabled, 47) &&
                          OVERLAY_SLOT_AT(runtime_undefined_instruction, 48),
                      "slot offsets of interface version 6");

#ifndef GBAVANTRO_RUNTIME_RUNTIME_ARM_H
/* The table this library was handed. Hidden where the compiler honours it, so two overlays never
 * share one pointer even when a loader merges their symbols. */
extern const GbaOverlayCallbacks* g_ovl __attribute__((visibility("hidden")));

/* Every runtime name of the body, through its slot. The record members above were declared
 * before these macros, so they keep their own names. */
#define g_cpu (*g_ovl->cpu)
#define g_runtime_insn_trace (*g_ovl->insn_trace)
#define g_runtime_fn_entry_hook (*g_ovl->entry_hook)
#define runtime_trace_enabled() (*g_ovl->trace_enabled)
#define bus_read_u32 g_ovl->bus_read_u32
#define bus_read_u16 g_ovl->bus_read_u16
#define bus_read_u8 g_ovl->bus_read_u8
#define bus_write_u32 g_ovl->bus_write_u32
#define bus_write_u16 g_ovl->bus_write_u16
#define bus_write_u8 g_ovl->bus_write_u8
#define arm_cond_passes g_ovl->arm_cond_passes
#define arm_shift_lsl g_ovl->arm_shift_lsl
#define arm_shift_lsr g_ovl->arm_shift_lsr
#define arm_shift_asr g_ovl->arm_shift_asr
#define arm_shift_ror g_ovl->arm_shift_ror
#define arm_set_nz g_ovl->arm_set_nz
#define arm_set_nzc_logic g_ovl->arm_set_nzc_logic
#define arm_set_nzcv_add g_ovl->arm_set_nzcv_add
#define arm_set_nzcv_adc g_ovl->arm_set_nzcv_adc
#define arm_set_nzcv_sub g_ovl->arm_set_nzcv_sub
#define arm_set_nzcv_sbc g_ovl->arm_set_nzcv_sbc
#define runtime_dispatch g_ovl->runtime_dispatch
#define runtime_dispatch_with_exchange g_ovl->runtime_dispatch_with_exchange
#define runtime_call_push_return g_ovl->runtime_call_push_return
#define runtime_call_should_return g_ovl->runtime_call_should_return
#define runtime_call_cancel_return g_ovl->runtime_call_cancel_return
#define runtime_tick g_ovl->runtime_tick
#define runtime_should_yield g_ovl->runtime_should_yield
#define runtime_mem_cycles g_ovl->runtime_mem_cycles
#define runtime_mul_cycles g_ovl->runtime_mul_cycles
#define runtime_swi g_ovl->runtime_swi
#define runtime_irq g_ovl->runtime_irq
#define runtime_mrs_cpsr g_ovl->runtime_mrs_cpsr
#define runtime_mrs_spsr g_ovl->runtime_mrs_spsr
#define runtime_msr_cpsr g_ovl->runtime_msr_cpsr
#define runtime_msr_spsr g_ovl->runtime_msr_spsr
#define runtime_read_user_reg g_ovl->runtime_read_user_reg
#define runtime_write_user_reg g_ovl->runtime_write_user_reg
#define runtime_exception_return g_ovl->runtime_exception_return
#define runtime_restore_cpsr_from_spsr g_ovl->runtime_restore_cpsr_from_spsr
#define runtime_insn_fp g_ovl->runtime_insn_fp
#define runtime_trace_event g_ovl->runtime_trace_event
#define runtime_unimplemented_op g_ovl->runtime_unimplemented_op
#define runtime_undefined_instruction g_ovl->runtime_undefined_instruction
#define runtime_idle_backedge g_ovl->runtime_idle_backedge
#define gba_mod_function_entry g_ovl->gba_mod_function_entry

/* The carry flag as 0 or 1. */
static inline uint32_t cpsr_c(void) { return (g_cpu.cpsr >> OVERLAY_CPSR_C_SHIFT) & 1u; }

/* Overlays are entered only at their start, so their resume switch (present when the finder
 * gave the function resume points) never fires: the runtime's own resume variable has no slot. */
static uint32_t g_runtime_resume_pc __attribute__((unused)) = 0;
#endif

#ifdef __cplusplus
}
#endif

#endif /* GBAVANTRO_OVERLAY_RUNTIME_ARM_H */
