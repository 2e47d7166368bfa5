@ An interrupt-heavy, self-checking cartridge for runs translated, partly bridged and fully
@ interpreted. Timer 0 interrupts every 1,024 cycles and VBlank every frame while a Thumb main
@ loop calls a Thumb leaf and, through a BX veneer, an ARM function that makes a BIOS Div call.
@ The handler counts exactly IRQ_TARGET timer interrupts and folds each count into a checksum,
@ so the results do not depend on where the interrupts land.
@
@ Results at 0x02000000: main checksum, timer interrupts counted, handler checksum, then
@ DONE_MAGIC written last. Functions sit at fixed addresses so a family can leave them out.
    .syntax unified
    .equ REG_DISPSTAT,  0x04000004
    .equ REG_TM0CNT,    0x04000100
    .equ REG_IE,        0x04000200
    .equ REG_IME,       0x04000208
    .equ IRQ_HANDLER,   0x03007FFC
    .equ STACK_IRQ,     0x03007FA0
    .equ STACK_SVC,     0x03007FE0
    .equ STACK_SYS,     0x03007F00
    .equ COUNTERS,      0x03004000      @ count, handler checksum
    .equ RESULTS,       0x02000000
    .equ DONE_MAGIC,    0x600DF00D
    .equ ITERATIONS,    1500
    .equ IRQ_TARGET,    600
    .equ TIMER_SETUP,   0x00C0FC00      @ reload 0xFC00 (1,024 cycles), enable + interrupt
    .equ DISPSTAT_VBLANK_IRQ, 0x0008
    .equ IE_VBLANK_TIMER0,    0x0009
    .equ IF_TIMER0,           0x0008
    .equ MODE_IRQ, 0xD2
    .equ MODE_SVC, 0xD3
    .equ MODE_SYS, 0x1F

    .section .header, "ax"
    .arm
    .global _start
_start:
    b       start
    .fill   0xBC, 1, 0

    .text
    .arm
start:                                  @ 0x080000C0
    mov     r0, #MODE_IRQ
    msr     cpsr_c, r0
    ldr     sp, =STACK_IRQ
    mov     r0, #MODE_SVC
    msr     cpsr_c, r0
    ldr     sp, =STACK_SVC
    mov     r0, #MODE_SYS
    msr     cpsr_c, r0
    ldr     sp, =STACK_SYS
    ldr     r0, =IRQ_HANDLER
    ldr     r1, =irq_handler
    str     r1, [r0]
    ldr     r0, =COUNTERS
    mov     r1, #0
    str     r1, [r0]
    str     r1, [r0, #4]
    ldr     r0, =REG_DISPSTAT
    mov     r1, #DISPSTAT_VBLANK_IRQ
    strh    r1, [r0]
    ldr     r0, =REG_TM0CNT
    ldr     r1, =TIMER_SETUP
    str     r1, [r0]
    ldr     r0, =REG_IE
    mov     r1, #IE_VBLANK_TIMER0
    strh    r1, [r0]
    ldr     r0, =REG_IME
    mov     r1, #1
    strh    r1, [r0]
    ldr     r0, =main_thumb + 1
    bx      r0
    .ltorg

    .org    0x140
    .thumb
    .thumb_func
main_thumb:                             @ 0x08000200
    movs    r4, #0
    ldr     r5, =ITERATIONS
1:  movs    r0, r4
    bl      mix_thumb
    movs    r1, r5
    bl      call_arm
    movs    r4, r0
    subs    r5, #1
    bne     1b
    ldr     r2, =COUNTERS
    ldr     r3, =IRQ_TARGET
2:  ldr     r1, [r2]
    cmp     r1, r3
    blo     2b
    ldr     r0, =REG_IME
    movs    r1, #0
    strh    r1, [r0]
    ldr     r0, =REG_TM0CNT + 2
    strh    r1, [r0]
    ldr     r0, =RESULTS
    str     r4, [r0]
    ldr     r1, [r2]
    str     r1, [r0, #4]
    ldr     r1, [r2, #4]
    str     r1, [r0, #8]
    ldr     r1, =DONE_MAGIC
    str     r1, [r0, #12]
3:  b       3b
    .ltorg

    .org    0x240
    .thumb_func
mix_thumb:                              @ 0x08000300: r0 = r0 * 3 + 7
    lsls    r1, r0, #1
    adds    r0, r0, r1
    adds    r0, #7
    bx      lr

    .org    0x280
    .thumb_func
call_arm:                               @ 0x08000340
    ldr     r3, =arm_mix
    bx      r3
    .ltorg

    .org    0x340
    .arm
arm_mix:                                @ 0x08000400: r0 = acc, r1 = iteration
    stmfd   sp!, {r4, r5, lr}
    mov     r4, r0
    mov     r5, r1
    mov     r0, r4, lsl #16
    mov     r0, r0, lsr #16
    add     r0, r0, #100
    and     r1, r5, #7
    add     r1, r1, #1
    swi     0x060000                    @ Div: r0 = r0 / r1
    eor     r0, r4, r0, lsl #8
    add     r0, r0, r5
    ldmfd   sp!, {r4, r5, lr}
    bx      lr

    .org    0x440
irq_handler:                            @ 0x08000500, entered from the BIOS in IRQ mode
    mov     r3, #0x04000000
    add     r3, r3, #0x200
    ldrh    r1, [r3, #2]
    strh    r1, [r3, #2]                @ acknowledge everything pending
    tst     r1, #IF_TIMER0
    bxeq    lr
    ldr     r2, =COUNTERS
    ldr     r0, [r2]
    cmp     r0, #IRQ_TARGET
    bxhs    lr
    add     r0, r0, #1
    str     r0, [r2]
    ldr     r1, [r2, #4]
    eor     r1, r0, r1, ror #3
    add     r1, r1, r0, lsl #2
    str     r1, [r2, #4]
    bx      lr
    .ltorg
