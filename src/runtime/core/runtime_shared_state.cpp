// Globals that the machine-coupled runtime drives (clock, interrupt entry, bus functions,
// BIOS calls) but that the core itself reads or writes: the trace stamps events with the
// clock, exception return ends an interrupt level, and execution contexts save the hooks.
// They live here so the core links without the hardware model; the machine runtime only
// uses them.
#include "runtime/core/runtime_arm.h"

uint64_t g_runtime_cycles = 0;
uint64_t g_runtime_vblank_starts = 0;

uint32_t g_irq_nest_depth = 0;
uint32_t g_irq_iret_depth = 0;
uint32_t g_exception_nest_depth = 0;
uint64_t g_runtime_irq_entries = 0;
uint64_t g_runtime_swi_entries = 0;
uint64_t g_runtime_vblank_irqs_raised = 0;
uint32_t g_runtime_irq_from_halt = 0;

int (*g_bios_hle_hook)(uint32_t swi_number) = nullptr;
int (*g_runtime_bus_read_override)(uint32_t pc, uint32_t address, uint32_t width, uint32_t value,
                                   uint32_t* result) = nullptr;
uint32_t (*g_runtime_thumb_alu_imm_override)(uint32_t pc, uint32_t decoded_immediate) = nullptr;
