@ The long-handler cartridge's interrupt handler, its routines and its main loop (see
@ long_handler.h). Everything here uses R0-R3 and R12 only, the registers the BIOS's interrupt
@ entry saves, so the interrupted code's R4-R11 stay as they were; the work loop keeps its whole
@ state in R0-R3 and R12 too, so a handler whose registers are put back from elsewhere counts an
@ error (or never ends its work) instead of going on unseen.
#include "long_handler.h"

#define REG_BASE 0x04000000
#define OFS_DISPSTAT 0x04
#define OFS_TM0CNT_L 0x100
#define OFS_TM2CNT_L 0x108
#define REG_IE 0x04000200
#define OFS_IF 2
#define OFS_IME 8
#define BIOS_IRQ_FLAGS 0x03007FF8
#define BIOS_IRQ_HANDLER 0x03007FFC

#define DSTAT_VBLANK_IRQ 0x0008
#define IRQ_VBLANK 0x0001
#define IRQ_TIMER0 0x0008
#define TM_F1024 0x0003
#define TM_COUNT_UP 0x0004
#define TM_IRQ 0x0040
#define TM_ENABLE 0x0080
/* Timer 0 overflows every 16,384 cycles, 17 times a frame, to nest into the routines. */
#define TIMER0_RELOAD 0xC000

#define MODE_IRQ 0x12
#define MODE_SYS 0x1F
#define PSR_I 0x80

#define SWI_HALT_ARM 0x020000
#define SWI_INTR_WAIT_ARM 0x040000

#define WORK_MARK 0x5EA1C0DE
#define MAIN_CHECKS 64

    .arm
    .section .text.long_handler, "ax"

@ lh_start(shape): sets the clock, the timers and the interrupts going, then runs the main loop
@ for good.
    .global lh_start
    .type lh_start, %function
lh_start:
    ldr     r10, =LONG_HANDLER_RESULT
    mov     r1, #0
    mov     r2, #0
1:  str     r1, [r10, r2]
    add     r2, r2, #4
    cmp     r2, #LH_BLOCK_BYTES
    blo     1b
    str     r0, [r10, #LH_SHAPE_AT]
    adr     r1, lh_iterations
    ldr     r1, [r1, r0, lsl #2]
    str     r1, [r10, #LH_ITERATIONS_AT]
    ldr     r1, =BIOS_IRQ_HANDLER
    ldr     r2, =lh_irq
    str     r2, [r1]

    ldr     r11, =REG_BASE
    add     r2, r11, #OFS_TM2CNT_L
    mov     r1, #0
    strh    r1, [r2]                @ TM2CNT_L
    strh    r1, [r2, #4]            @ TM3CNT_L
    mov     r1, #(TM_ENABLE | TM_COUNT_UP)
    strh    r1, [r2, #6]            @ TM3CNT_H: counts timer 2's overflows
    mov     r1, #(TM_ENABLE | TM_F1024)
    strh    r1, [r2, #2]            @ TM2CNT_H
    add     r2, r11, #OFS_TM0CNT_L
    mov     r1, #TIMER0_RELOAD
    strh    r1, [r2]
    mov     r1, #(TM_ENABLE | TM_IRQ)
    strh    r1, [r2, #2]
    mov     r1, #DSTAT_VBLANK_IRQ
    strh    r1, [r11, #OFS_DISPSTAT]
    ldr     r2, =REG_IE
    mov     r1, #(IRQ_VBLANK | IRQ_TIMER0)
    strh    r1, [r2]
    mov     r1, #1
    strh    r1, [r2, #OFS_IME]

@ The interrupted code: R0-R3 and R12 hold marks (R4-R8 their copies) that every interrupt must
@ leave as they were; every MAIN_CHECKS checks it looks at the clock.
    ldr     r4, =0xA0A0A0A0
    ldr     r5, =0xA1A1A1A1
    ldr     r6, =0xA2A2A2A2
    ldr     r7, =0xA3A3A3A3
    ldr     r8, =0xACACACAC
main_loop:
    mov     r0, r4
    mov     r1, r5
    mov     r2, r6
    mov     r3, r7
    mov     r12, r8
    mov     r9, #MAIN_CHECKS
2:  cmp     r0, r4
    cmpeq   r1, r5
    cmpeq   r2, r6
    cmpeq   r3, r7
    cmpeq   r12, r8
    bne     main_changed
    subs    r9, r9, #1
    bne     2b
    bl      lh_settle
    b       main_loop
main_changed:
    bl      lh_count_error
    b       main_loop
    .size lh_start, . - lh_start

lh_iterations:
    .word   LH_FLAT_ITERATIONS
    .word   LH_NESTED_ITERATIONS
    .word   LH_WAITS_ITERATIONS
    .word   LH_MANY_FRAMES_ITERATIONS
    .pool

@ Entered from the BIOS's interrupt code: IRQ mode, interrupts masked, LR its return code.
    .global lh_irq
    .type lh_irq, %function
lh_irq:
    ldr     r12, =REG_IE
    ldrh    r1, [r12]
    ldrh    r2, [r12, #OFS_IF]
    and     r1, r1, r2
    tst     r1, #IRQ_TIMER0
    bne     lh_timer
    tst     r1, #IRQ_VBLANK
    bne     lh_vblank
    strh    r1, [r12, #OFS_IF]
    bx      lr

@ Counts itself and the nesting it runs at.
lh_timer:
    mov     r1, #IRQ_TIMER0
    strh    r1, [r12, #OFS_IF]
    ldr     r12, =BIOS_IRQ_FLAGS    @ reported where IntrWait looks
    ldrh    r2, [r12]
    orr     r2, r2, r1
    strh    r2, [r12]
    ldr     r12, =LONG_HANDLER_RESULT
    ldr     r1, [r12, #LH_LIVE_TIMER_AT]
    add     r1, r1, #1
    str     r1, [r12, #LH_LIVE_TIMER_AT]
    ldr     r1, [r12, #LH_NEST_AT]
    add     r1, r1, #1              @ this handler's own level
    ldr     r2, [r12, #LH_MAX_NEST_AT]
    cmp     r1, r2
    strhi   r1, [r12, #LH_MAX_NEST_AT]
    bx      lr

lh_vblank:
    mov     r1, #IRQ_VBLANK
    strh    r1, [r12, #OFS_IF]
    ldr     r12, =BIOS_IRQ_FLAGS
    ldrh    r2, [r12]
    orr     r2, r2, r1
    strh    r2, [r12]
    ldr     r12, =LONG_HANDLER_RESULT
    ldr     r1, [r12, #LH_NEST_AT]
    add     r1, r1, #1
    str     r1, [r12, #LH_NEST_AT]
    ldr     r2, [r12, #LH_MAX_NEST_AT]
    cmp     r1, r2
    strhi   r1, [r12, #LH_MAX_NEST_AT]
    ldr     r1, [r12, #LH_SHAPE_AT]
    cmp     r1, #LONG_HANDLER_FLAT
    beq     lh_flat_routine
    b       lh_nested_routine

lh_leave:
    ldr     r12, =LONG_HANDLER_RESULT
    ldr     r1, [r12, #LH_NEST_AT]
    sub     r1, r1, #1
    str     r1, [r12, #LH_NEST_AT]
    bx      lr
    .size lh_irq, . - lh_irq
    .pool

@ Works in IRQ mode with interrupts masked.
    .global lh_flat_routine
    .type lh_flat_routine, %function
lh_flat_routine:
    stmfd   sp!, {lr}
    bl      lh_work
    bl      lh_routine_done
    ldmfd   sp!, {lr}
    b       lh_leave
    .size lh_flat_routine, . - lh_flat_routine

@ Masks VBlank, works in System mode with interrupts on, then goes back to IRQ mode and unmasks
@ it. A nested interrupt overwrites SPSR_irq and LR_irq: both wait on the IRQ stack meanwhile.
    .global lh_nested_routine
    .type lh_nested_routine, %function
lh_nested_routine:
    mrs     r3, spsr
    stmfd   sp!, {r3, lr}
    ldr     r12, =REG_IE
    ldrh    r1, [r12]
    bic     r1, r1, #IRQ_VBLANK
    strh    r1, [r12]
    msr     cpsr_c, #MODE_SYS
    stmfd   sp!, {lr}               @ the interrupted code's LR, if it ran in System mode
    bl      lh_work
    ldr     r12, =LONG_HANDLER_RESULT
    ldr     r1, [r12, #LH_SHAPE_AT]
    cmp     r1, #LONG_HANDLER_WAITS
    bne     3f
    mov     r0, #1                  @ discard timer flags already reported
    mov     r1, #IRQ_TIMER0
    swi     SWI_INTR_WAIT_ARM
    bl      lh_work
    swi     SWI_HALT_ARM            @ until the next interrupt, a timer's
    bl      lh_work
3:  bl      lh_routine_done
    ldmfd   sp!, {lr}
    msr     cpsr_c, #(MODE_IRQ | PSR_I)
    ldr     r12, =REG_IE
    ldrh    r1, [r12]
    orr     r1, r1, #IRQ_VBLANK
    strh    r1, [r12]
    ldmfd   sp!, {r3, lr}
    msr     spsr_cxsf, r3
    b       lh_leave
    .size lh_nested_routine, . - lh_nested_routine
    .pool

@ One part of a routine's work: the shape's iterations, its whole state in R0-R3 and R12, checked
@ at the end (a mismatch counts an error).
    .global lh_work
    .type lh_work, %function
lh_work:
    ldr     r12, =LONG_HANDLER_RESULT
    ldr     r0, [r12, #LH_ITERATIONS_AT]
    mov     r12, r0
    mov     r1, #0
    mov     r2, #0
    ldr     r3, =WORK_MARK
4:  add     r1, r1, #1
    add     r2, r2, #3
    subs    r0, r0, #1
    bne     4b
    add     r0, r12, r12, lsl #1    @ iterations x 3
    cmp     r1, r12
    cmpeq   r2, r0
    ldreq   r0, =WORK_MARK
    cmpeq   r3, r0
    bxeq    lr
    b       lh_count_error
    .size lh_work, . - lh_work
    .pool

lh_count_error:
    ldr     r12, =LONG_HANDLER_RESULT
    ldr     r1, [r12, #LH_ERRORS_AT]
    add     r1, r1, #1
    str     r1, [r12, #LH_ERRORS_AT]
    bx      lr

lh_routine_done:
    ldr     r12, =LONG_HANDLER_RESULT
    ldr     r1, [r12, #LH_LIVE_ROUTINES_AT]
    add     r1, r1, #1
    str     r1, [r12, #LH_LIVE_ROUTINES_AT]
    @ fall through

@ Once the clock has passed the deadline: the counts are taken and the block marked done.
lh_settle:
    ldr     r12, =LONG_HANDLER_RESULT
    ldr     r0, [r12, #LH_DONE_AT]
    ldr     r1, =LH_DONE_MAGIC
    cmp     r0, r1
    bxeq    lr
    ldr     r2, =(REG_BASE + OFS_TM2CNT_L)
5:  ldrh    r0, [r2, #4]            @ TM3: the high half
    ldrh    r1, [r2]
    ldrh    r3, [r2, #4]
    cmp     r0, r3                  @ read again if timer 2 overflowed in between
    bne     5b
    orr     r0, r1, r0, lsl #16
    ldr     r1, =LH_DEADLINE_COUNT
    cmp     r0, r1
    bxlo    lr
    ldr     r0, [r12, #LH_LIVE_ROUTINES_AT]
    str     r0, [r12, #LH_ROUTINES_AT]
    ldr     r0, [r12, #LH_LIVE_TIMER_AT]
    str     r0, [r12, #LH_TIMER_IRQS_AT]
    ldr     r0, =LH_DONE_MAGIC
    str     r0, [r12, #LH_DONE_AT]
    bx      lr
    .pool
