@ The interrupt handler the BIOS jumps to with "ldr pc, [r0, #-4]": ARM code, entered in IRQ
@ mode with the BIOS's own registers saved. It acknowledges what fired in IF, reports it to
@ the BIOS flags that IntrWait and VBlankIntrWait wait on, counts VBlanks and returns through
@ the BIOS return code in LR.
    .section .text.demo_irq, "ax"
    .arm
    .align 2
    .global demo_irq_handler
demo_irq_handler:
    mov     r0, #0x04000000
    add     r0, r0, #0x200          @ r0 = &IE
    ldr     r1, [r0]                @ IE in the low half, IF in the high half
    and     r1, r1, r1, lsr #16     @ enabled and raised
    strh    r1, [r0, #2]            @ acknowledge in IF
    ldr     r2, =0x03007FF8
    ldrh    r3, [r2]
    orr     r3, r3, r1
    strh    r3, [r2]                @ BIOS interrupt flags
    tst     r1, #1
    ldrne   r2, =demo_vblank_count
    ldrne   r3, [r2]
    addne   r3, r3, #1
    strne   r3, [r2]
    bx      lr
    .pool

    .bss
    .align 2
    .global demo_vblank_count
demo_vblank_count:
    .word   0
