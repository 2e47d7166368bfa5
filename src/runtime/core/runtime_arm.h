/* The runtime contract of translated guest code.
 *
 * Translated functions, run-time overlays and the interpreter bridge see the machine only
 * through this header: one global register record, plain functions with unmangled names and
 * a few global flags and hooks. It compiles as C99 (tcc builds overlays from it) and as C++.
 * Every declaration here has exactly one signature; emitted source text relies on them. */
#ifndef GBAVANTRO_RUNTIME_RUNTIME_ARM_H
#define GBAVANTRO_RUNTIME_RUNTIME_ARM_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(__cplusplus)
#define RUNTIME_NORETURN [[noreturn]]
#elif defined(__GNUC__) || defined(__TINYC__)
#define RUNTIME_NORETURN __attribute__((noreturn))
#else
#define RUNTIME_NORETURN
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Guest CPU state and processor modes ------------------------------------------------ */

/* CPSR bits. Emitted text uses the N, Z and T masks by these names. */
#define CPSR_N_BIT 0x80000000u
#define CPSR_Z_BIT 0x40000000u
#define CPSR_C_BIT 0x20000000u
#define CPSR_V_BIT 0x10000000u
#define CPSR_I_BIT 0x00000080u
#define CPSR_F_BIT 0x00000040u
#define CPSR_T_BIT 0x00000020u
#define CPSR_MODE_MASK 0x0000001Fu
#define CPSR_C_SHIFT 29u

/* Mode values (CPSR bits 4-0). */
#define ARM_MODE_USER 0x10u
#define ARM_MODE_FIQ 0x11u
#define ARM_MODE_IRQ 0x12u
#define ARM_MODE_SUPERVISOR 0x13u
#define ARM_MODE_ABORT 0x17u
#define ARM_MODE_UNDEFINED 0x1Bu
#define ARM_MODE_SYSTEM 0x1Fu

/* Register banks: User and System share bank 0; unnamed mode values use it as well. */
#define ARM_BANK_USER 0u
#define ARM_BANK_FIQ 1u
#define ARM_BANK_IRQ 2u
#define ARM_BANK_SUPERVISOR 3u
#define ARM_BANK_ABORT 4u
#define ARM_BANK_UNDEFINED 5u
#define ARM_BANK_COUNT 6
#define ARM_FIQ_BANKED_COUNT 5 /* R8-R12 */

/* The whole guest register file: 45 words in this order, nothing between them. Overlays index
 * it by this layout, save states copy it as 180 bytes. R[15] holds the address of the
 * instruction being executed, never the pipeline value. */
typedef struct ArmCpuState {
  uint32_t R[16];
  uint32_t cpsr;
  uint32_t r13_bank[ARM_BANK_COUNT];
  uint32_t r14_bank[ARM_BANK_COUNT];
  uint32_t spsr_bank[ARM_BANK_COUNT];
  uint32_t usr_r8_r12[ARM_FIQ_BANKED_COUNT]; /* while FIQ mode is current */
  uint32_t fiq_r8_r12[ARM_FIQ_BANKED_COUNT]; /* while any other mode is current */
} ArmCpuState;

#define ARM_CPU_STATE_BYTES 180
#ifdef __cplusplus
static_assert(sizeof(ArmCpuState) == ARM_CPU_STATE_BYTES, "ArmCpuState is 45 packed words");
static_assert(__builtin_offsetof(ArmCpuState, cpsr) == 64 && __builtin_offsetof(ArmCpuState, r13_bank) == 68 &&
                  __builtin_offsetof(ArmCpuState, r14_bank) == 92 &&
                  __builtin_offsetof(ArmCpuState, spsr_bank) == 116 &&
                  __builtin_offsetof(ArmCpuState, usr_r8_r12) == 140 &&
                  __builtin_offsetof(ArmCpuState, fiq_r8_r12) == 160,
              "overlays index ArmCpuState by this layout");
#else
typedef char arm_cpu_state_is_45_words[(sizeof(ArmCpuState) == ARM_CPU_STATE_BYTES) ? 1 : -1];
#endif

extern ArmCpuState g_cpu;

/* The C flag as 0 or 1 (carry-in of ADC, SBC, RSC and RRX). */
static inline uint32_t cpsr_c(void) { return (g_cpu.cpsr >> CPSR_C_SHIFT) & 1u; }

uint32_t runtime_read_user_reg(uint32_t reg);
void runtime_write_user_reg(uint32_t reg, uint32_t value);
uint32_t runtime_mrs_cpsr(void);
uint32_t runtime_mrs_spsr(void);
/* field_mask: the MSR field bits, bit 0 control, 1 extension, 2 status, 3 flags. */
void runtime_msr_cpsr(uint32_t value, uint32_t field_mask);
void runtime_msr_spsr(uint32_t value, uint32_t field_mask);
void runtime_restore_cpsr_from_spsr(void);
void runtime_exception_return(uint32_t pc);
void runtime_note_interpreted_exception_return(uint32_t old_mode);
uint32_t runtime_current_pc(void);

/* ---- Dispatch ----------------------------------------------------------------------------- */

typedef void (*TranslatedFn)(void);

/* One translated guest instruction. resume 0 marks the host function's first instruction. */
typedef struct DispatchEntry {
  uint32_t addr; /* bit 0 clear */
  uint8_t thumb;
  uint8_t resume;
  TranslatedFn fn;
} DispatchEntry;

/* The two tables are a link unit of the translated family, not of the runtime: each
 * executable links a full, partial or empty family. Rows sorted by addr (unsigned). */
extern const DispatchEntry* const kDispatchTable;        /* everything above the BIOS */
extern const uint32_t kDispatchTableLen;
extern const DispatchEntry* const kBiosDispatchTable;    /* addresses 0x0000-0x3FFF */
extern const uint32_t kBiosDispatchTableLen;

/* Where the next entered translated function resumes; 0 means its start. */
extern uint32_t g_runtime_resume_pc;
/* Called with the start address whenever a translated function starts from the top. */
extern void (*g_runtime_fn_entry_hook)(uint32_t entry);
/* When set and true for (pc, thumb), that pc runs in the reference interpreter. */
extern int (*g_runtime_force_interp_hook)(uint32_t pc, int thumb);
/* Consulted for targets in 0x02000000-0x03FFFFFF; non-zero means the target was handled. */
extern int (*g_runtime_ram_dispatch_hook)(uint32_t pc, int thumb);

void runtime_dispatch(uint32_t target);
void runtime_dispatch_with_exchange(uint32_t target);
bool runtime_has_static_entry(uint32_t pc, int thumb);

/* ---- Call-return stack -------------------------------------------------------------------- */

#define RUNTIME_CALL_RETURN_CAPACITY 1024u

extern uint32_t g_call_return_stack[RUNTIME_CALL_RETURN_CAPACITY];
extern uint32_t g_call_return_depth;
extern uint32_t g_call_return_floor; /* returns may not match below it (interrupt handlers) */

void runtime_call_push_return(uint32_t return_pc);
int runtime_call_should_return(uint32_t target);
void runtime_call_cancel_return(uint32_t return_pc);
uint32_t runtime_call_stack_depth(void);
const uint32_t* runtime_call_stack_data(void);
void runtime_call_stack_restore(const uint32_t* entries, uint32_t count);

/* ---- Condition and flag functions --------------------------------------------------------- */

int arm_cond_passes(uint32_t cond);
uint32_t arm_shift_lsl(uint32_t value, uint32_t amount, int set_carry);
uint32_t arm_shift_lsr(uint32_t value, uint32_t amount, int set_carry);
uint32_t arm_shift_asr(uint32_t value, uint32_t amount, int set_carry);
uint32_t arm_shift_ror(uint32_t value, uint32_t amount, int set_carry);
void arm_set_nz(uint32_t result);
void arm_set_nzc_logic(uint32_t result, uint32_t carry);
void arm_set_nzcv_add(uint32_t a, uint32_t b, uint32_t result);
void arm_set_nzcv_adc(uint32_t a, uint32_t b, uint32_t carry_in, uint32_t result);
void arm_set_nzcv_sub(uint32_t a, uint32_t b, uint32_t result);
void arm_set_nzcv_sbc(uint32_t a, uint32_t b, uint32_t carry_in, uint32_t result);

/* ---- Trace ring and footprints ------------------------------------------------------------ */

enum RuntimeTraceKind {
  RUNTIME_TRACE_DISPATCH = 1,
  RUNTIME_TRACE_EXCHANGE = 2,
  RUNTIME_TRACE_SWI = 3,
  RUNTIME_TRACE_MEM_WRITE = 4,
  RUNTIME_TRACE_BRANCH = 5,
  RUNTIME_TRACE_IRQ = 6,
  RUNTIME_TRACE_CALL = 7,
  RUNTIME_TRACE_MEM_READ = 8
};

/* One event of the trace ring; the debug server copies whole records, so order and widths
 * are an interface. */
typedef struct RuntimeTraceEntry {
  uint32_t seq;
  uint64_t cycles;
  uint32_t kind;
  uint32_t pc;
  uint32_t cpsr;
  uint32_t addr;
  uint32_t value;
  uint32_t aux;
  uint32_t r0, r1, r2, r3, r4, r5;
  uint32_t r12, r13, r14;
} RuntimeTraceEntry;

#define RUNTIME_TRACE_RING_SIZE 4096u
#define RUNTIME_FP_RING_SIZE 0x800000u

extern int g_runtime_trace_enabled; /* record events */
extern int g_runtime_insn_trace;    /* record a footprint before every instruction */

static inline int runtime_trace_enabled(void) { return g_runtime_trace_enabled; }

void runtime_trace_reset(void);
/* Non-zero when the event was recorded (tracing on). */
int runtime_trace_event(uint32_t kind, uint32_t pc, uint32_t addr, uint32_t value, uint32_t aux);
uint32_t runtime_trace_copy_recent(RuntimeTraceEntry* destination, uint32_t max);
void runtime_trace_dump_recent(uint32_t n);
void runtime_insn_fp(void);
void runtime_fp_reset(void);
uint32_t runtime_fp_count(void);
uint32_t runtime_fp_save_file(const char* path);
uint32_t runtime_fp_save_tail_csv(const char* path, uint32_t max);
uint32_t runtime_fp_query_pc(uint32_t pc, uint32_t max, uint64_t* destination);
void runtime_init(void* bus_handle);
void runtime_shutdown(void);
/* Starts the runaway-exception guard's count from zero: a reset, the start of a run, a state load. */
void runtime_exception_nest_clear(void);

/* ---- Software interrupt and interrupt entry (machine runtime) ----------------------------- */

typedef struct IrqLogEntry {
  uint64_t cycles;
  uint32_t src; /* IE AND IF at entry */
  uint32_t ret;
  uint32_t cpsr;
  uint32_t from_halt;
} IrqLogEntry;

typedef struct SwiLogEntry {
  uint64_t cycles;
  uint32_t imm;
  uint32_t ret;
  uint32_t r0, r1, r2;
  uint32_t lr;
  uint32_t iwflags; /* word at 0x03007FF8 */
} SwiLogEntry;

extern uint32_t g_irq_nest_depth;
extern uint32_t g_irq_iret_depth;
extern uint32_t g_exception_nest_depth; /* SWI and undefined-instruction entries whose handler has not left */
extern uint64_t g_runtime_irq_entries;
extern uint64_t g_runtime_swi_entries;        /* SWI instructions executed, high-level calls included */
extern uint64_t g_runtime_vblank_irqs_raised; /* VBlank starts that requested the VBlank interrupt */
extern uint64_t g_runtime_irq_max_depth;
extern uint32_t g_runtime_irq_from_halt;
extern int (*g_bios_hle_hook)(uint32_t swi_number);

void runtime_swi(uint32_t comment);
void runtime_irq(uint32_t ret);
/* The undefined-instruction exception for the instruction at pc: Undefined mode, vector 0x04,
 * LR the next instruction. */
void runtime_undefined_instruction(uint32_t pc);
uint32_t runtime_irq_log_count(void);
uint32_t runtime_irq_log_copy_recent(IrqLogEntry* destination, uint32_t max);
uint32_t runtime_irq_log_save_file(const char* path);
uint32_t runtime_irq_log_record(uint32_t src, uint32_t ret, uint32_t cpsr);
uint32_t runtime_swi_log_record(uint32_t imm, uint32_t ret, uint32_t r0, uint32_t r1, uint32_t r2,
                                uint32_t lr, uint32_t iwflags);
uint32_t runtime_swi_log_save_file(const char* path);

/* ---- Cycle clock, bus access, yields, idle loops (machine runtime) ------------------------ */

extern uint64_t g_runtime_cycles;       /* guest cycles at 16,777,216 Hz */
extern uint64_t g_runtime_vblank_starts;
extern uint64_t g_idle_disturb_epoch;
extern uint32_t g_runtime_shadow_tick;
extern uint64_t g_runtime_shadow_cycles;
extern uint64_t g_runtime_state_epoch;
extern const char* g_tick_ctx;
extern uint32_t g_runtime_break_pc;
extern bool g_frame_present_quit;
/* Set by the game runner inside the present hook when the machine is about to be replaced or
 * paused: every yield check answers yes until the run loop has control again and clears it, so
 * the live translated frames and bridged stretches return without running another guest
 * instruction. Counted with the call-return depth at the last request (tests read them). */
extern bool g_runtime_unwind_request;
extern uint64_t g_runtime_requested_unwinds;
extern uint32_t g_runtime_unwind_request_depth;
extern int (*g_runtime_bus_read_override)(uint32_t pc, uint32_t address, uint32_t width,
                                          uint32_t value, uint32_t* result);
/* Supplies the operand of listed Thumb ALU immediates at run time; null in this program. */
extern uint32_t (*g_runtime_thumb_alu_imm_override)(uint32_t pc, uint32_t decoded_immediate);

void runtime_tick(uint32_t cycles);
void runtime_resync_horizon(void);
void runtime_mmio_catch_up(void);
uint32_t runtime_mem_cycles(uint32_t address, uint32_t size, int sequential);
uint32_t runtime_mul_cycles(uint32_t rs, int is_signed, uint32_t base);
bool runtime_should_yield(void);
void runtime_idle_backedge(uint32_t loop_head);

uint32_t bus_read_u8(uint32_t address);
uint32_t bus_read_u16(uint32_t address);
uint32_t bus_read_u32(uint32_t address);
void bus_write_u8(uint32_t address, uint32_t value);
void bus_write_u16(uint32_t address, uint32_t value);
void bus_write_u32(uint32_t address, uint32_t value);

/* ---- Mod function-entry hooks ------------------------------------------------------------- */

/* 1 when a registered hook performed the function (the caller returns at once). */
int gba_mod_function_entry(uint32_t pc, int thumb, void* cpu);

/* ---- Run-time healing: misses, the interpreter bridge, codegen gaps ----------------------- */

extern int g_force_interp;
extern uint32_t g_runtime_force_interp_step_active;

int overlay_try_dispatch(uint32_t pc, int thumb);
uint32_t runtime_dispatch_miss(uint32_t target);
uint32_t runtime_bridge_interpret(uint32_t pc, bool thumb, uint32_t stop_pc, uint64_t max_insns);
void runtime_force_interp_step(void);
RUNTIME_NORETURN void runtime_unimplemented_op(const char* op, uint32_t pc);

/* ---- Guest faults ---------------------------------------------------------------------------- */

/* A fault of the guest (a call-return stack overflow, runaway interrupt nesting, bridged code
 * that never returns) ends the run, not the process: the line goes to stderr once, every yield
 * check answers yes from here on, so translated frames unwind, and the run loop shuts down
 * normally and exits with code 1. */
void runtime_end_run_on_guest_fault(const char* line);
bool runtime_guest_fault_pending(void);
/* The line of the fault that ended the run ("" while none has); read it on the guest's thread or
 * after synchronising with it. */
const char* runtime_guest_fault_line(void);
void runtime_clear_guest_fault(void);

#ifdef __cplusplus
}
#endif

#include "runtime/core/runtime_fast.h"

#endif /* GBAVANTRO_RUNTIME_RUNTIME_ARM_H */
