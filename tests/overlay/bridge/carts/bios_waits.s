@ A self-checking cartridge that sleeps through the BIOS in every way it offers while
@ interrupts arrive: each frame waits with VBlankIntrWait, with IntrWait on timer 0 and with
@ Halt, divides with Div and paints one row of the mode 3 bitmap with CpuSet. After each wait it
@ samples VCOUNT and timer 0's counter into a checksum, so the results and the picture record
@ the cycle every wait ended on: a run that sleeps through an interrupt, or wakes late, shows.
@
@ Results at 0x02000000: frames run, VBlanks and timer interrupts the handler counted, the
@ checksum, then DONE_MAGIC written last. The handler sits at a fixed address.
    .syntax unified
    .equ REG_DISPCNT,   0x04000000
    .equ REG_DISPSTAT,  0x04000004
    .equ REG_VCOUNT,    0x04000006
    .equ REG_TM0CNT,    0x04000100
    .equ REG_IE,        0x04000200
    .equ REG_IME,       0x04000208
    .equ VRAM,          0x06000000
    .equ BIOS_IRQ_FLAGS, 0x03007FF8
    .equ IRQ_HANDLER,   0x03007FFC
    .equ STACK_IRQ,     0x03007FA0
    .equ STACK_SVC,     0x03007FE0
    .equ STACK_SYS,     0x03007F00
    .equ COUNTERS,      0x03004000      @ VBlanks, timer interrupts, the row colour
    .equ RESULTS,       0x02000000
    .equ DONE_MAGIC,    0x5EE9D0E5
    .equ FRAMES,        48
    .equ ROW_BYTES,     480             @ 240 pixels of 16 bits
    .equ ROWS,          160
    .equ DISPCNT_MODE3_BG2, 0x0403
    .equ TIMER_SETUP,   0x00C0F448      @ reload 0xF448 (3,000 cycles), enable + interrupt
    .equ DISPSTAT_VBLANK_IRQ, 0x0008
    .equ IE_VBLANK_TIMER0,    0x0009
    .equ IF_VBLANK,           0x0001
    .equ IF_TIMER0,           0x0008
    .equ CPUSET_FILL_HALVES,  0x01000000 | 240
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
    ldr     r0, =REG_DISPCNT
    ldr     r1, =DISPCNT_MODE3_BG2
    strh    r1, [r0]
    mov     r1, #DISPSTAT_VBLANK_IRQ
    strh    r1, [r0, #4]                @ DISPSTAT
    ldr     r0, =REG_TM0CNT
    ldr     r1, =TIMER_SETUP
    str     r1, [r0]
    ldr     r0, =REG_IE
    mov     r1, #IE_VBLANK_TIMER0
    strh    r1, [r0]
    mov     r1, #1
    strh    r1, [r0, #8]                @ IME
    mov     r4, #0                      @ frame
    mov     r5, #0                      @ checksum

frame_loop:
    swi     0x050000                    @ VBlankIntrWait
    bl      sample
    mov     r0, #1
    mov     r1, #IF_TIMER0
    swi     0x040000                    @ IntrWait for timer 0, old flags discarded
    bl      sample
    swi     0x020000                    @ Halt until the next interrupt
    bl      sample
    mov     r0, r5, lsr #1
    mov     r1, #7
    swi     0x060000                    @ Div: r0 quotient, r1 remainder
    add     r5, r5, r0
    eor     r5, r5, r1, lsl #24
    ldr     r0, =COUNTERS + 8           @ the row's colour, filled by CpuSet
    mov     r1, r5, lsr #17
    strh    r1, [r0]
    mov     r2, #ROWS
    mov     r3, r4
1:  cmp     r3, r2                      @ row = frame mod 160
    subhs   r3, r3, r2
    bhs     1b
    mov     r2, #ROW_BYTES
    mov     r1, #VRAM
    mla     r1, r3, r2, r1
    ldr     r2, =CPUSET_FILL_HALVES
    swi     0x0B0000                    @ CpuSet
    add     r4, r4, #1
    cmp     r4, #FRAMES
    blo     frame_loop

    ldr     r0, =RESULTS
    ldr     r1, =COUNTERS
    str     r4, [r0]
    ldr     r2, [r1]
    str     r2, [r0, #4]
    ldr     r2, [r1, #4]
    str     r2, [r0, #8]
    str     r5, [r0, #12]
    ldr     r2, =DONE_MAGIC
    str     r2, [r0, #16]
done:
    swi     0x050000
    b       done

sample:                                 @ folds VCOUNT and timer 0's counter into r5
    ldr     r2, =REG_VCOUNT
    ldrh    r0, [r2]
    ldr     r2, =REG_TM0CNT
    ldrh    r1, [r2]
    eor     r0, r1, r0, lsl #16
    add     r5, r0, r5, ror #27
    bx      lr
    .ltorg

    .org    0x240
irq_handler:                            @ 0x08000300, entered from the BIOS in IRQ mode
    mov     r0, #0x04000000
    add     r0, r0, #0x200
    ldr     r1, [r0]                    @ IE in the low half, IF in the high half
    and     r1, r1, r1, lsr #16
    strh    r1, [r0, #2]                @ acknowledge
    ldr     r2, =BIOS_IRQ_FLAGS
    ldrh    r3, [r2]
    orr     r3, r3, r1
    strh    r3, [r2]                    @ what IntrWait and VBlankIntrWait wait on
    ldr     r2, =COUNTERS
    tst     r1, #IF_VBLANK
    ldrne   r3, [r2]
    addne   r3, r3, #1
    strne   r3, [r2]
    tst     r1, #IF_TIMER0
    ldrne   r3, [r2, #4]
    addne   r3, r3, #1
    strne   r3, [r2, #4]
    bx      lr
    .ltorg
