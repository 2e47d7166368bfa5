@ SoftReset, RegisterRamReset and the hand-over to a program that power-on shares.
    .include "bios.inc"

    .text
    .arm

@ Starts the program at r0 the way power-on does: fresh stacks for Supervisor, IRQ and System
@ mode, the BIOS area at the top of IWRAM cleared (interrupt handler pointer and flags included),
@ R0-R12 and LR zero, System mode with interrupts enabled.
    .global boot_to
boot_to:
    mov     r1, #(MODE_SVC | PSR_I | PSR_F)
    msr     cpsr_c, r1
    ldr     sp, =SP_SVC
    mov     lr, #0
    msr     spsr_cxsf, lr
    mov     r1, #(MODE_IRQ | PSR_I | PSR_F)
    msr     cpsr_c, r1
    ldr     sp, =SP_IRQ
    mov     lr, #0
    msr     spsr_cxsf, lr
    ldr     r1, =BIOS_AREA          @ cleared while interrupts are still masked
    mov     r2, #BIOS_AREA_BYTES
    mov     r3, #0
1:  subs    r2, r2, #4
    str     r3, [r1, r2]
    bne     1b
    mov     r1, #MODE_SYS
    msr     cpsr_c, r1
    ldr     sp, =SP_SYS
    mov     lr, r0
    mov     r0, #0
    mov     r1, #0
    mov     r2, #0
    mov     r3, #0
    mov     r4, #0
    mov     r5, #0
    mov     r6, #0
    mov     r7, #0
    mov     r8, #0
    mov     r9, #0
    mov     r10, #0
    mov     r11, #0
    mov     r12, #0
    bx      lr

@ SoftReset: restarts the program in ROM, or in EWRAM when the byte at 0x03007FFA is non-zero.
    .global swi_soft_reset
swi_soft_reset:
    ldr     r1, =BIOS_RESET_TARGET
    ldrb    r1, [r1]
    cmp     r1, #0
    moveq   r0, #ROM_START
    movne   r0, #EWRAM_START
    b       boot_to

@ Writes r3 bytes of zero from r2 upward in words. Uses r2, r3, r12.
zero_fill:
    mov     r12, #0
1:  subs    r3, r3, #4
    strge   r12, [r2], #4
    bgt     1b
    bx      lr

@ RegisterRamReset: r0 selects what is cleared:
@   bit 0 EWRAM, bit 1 IWRAM (not the BIOS area at its top), bit 2 palette, bit 3 VRAM,
@   bit 4 OAM, bit 5 serial registers, bit 6 sound registers, bit 7 the other registers.
    .global swi_register_ram_reset
swi_register_ram_reset:
    stmfd   sp!, {r0-r4, lr}
    mov     r4, r0
    adr     r1, ram_reset_table
2:  ldmia   r1!, {r0, r2, r3}       @ select bit, start, byte count; a zero bit ends the table
    cmp     r0, #0
    beq     3f
    tst     r4, r0
    blne    zero_fill
    b       2b
3:  tst     r4, #0x20
    ldrne   r2, =REG_RCNT
    movne   r3, #RCNT_GENERAL_PURPOSE
    strneh  r3, [r2]
    tst     r4, #0x80
    ldrne   r2, =REG_BASE
    movne   r3, #DISPCNT_FORCED_BLANK
    strneh  r3, [r2]
    blne    affine_identity
    ldmfd   sp!, {r0-r4, lr}
    bx      lr

@ Sets the diagonals of both affine matrices to 1.0, as power-on leaves them. Uses r2, r3.
    .global affine_identity
affine_identity:
    ldr     r2, =REG_BG2PA
    mov     r3, #AFFINE_ONE
    strh    r3, [r2]
    strh    r3, [r2, #6]
    strh    r3, [r2, #0x10]
    strh    r3, [r2, #0x16]
    bx      lr

    .align 2
ram_reset_table:                    @ select bit, start address, bytes
    .word   0x01, 0x02000000, 0x40000
    .word   0x02, 0x03000000, 0x7E00
    .word   0x04, 0x05000000, 0x400
    .word   0x08, 0x06000000, 0x18000
    .word   0x10, 0x07000000, 0x400
    .word   0x20, 0x04000120, 0x10      @ SIODATA32/SIOMULTI, SIOCNT, SIODATA8
    .word   0x40, 0x04000060, 0x28      @ tone, wave and noise channels, SOUNDCNT_L/H/X
    .word   0x40, 0x04000090, 0x18      @ wave RAM, FIFO A and B
    .word   0x80, 0x04000000, 0x60      @ display
    .word   0x80, 0x040000B0, 0x30      @ DMA
    .word   0x80, 0x04000100, 0x10      @ timers
    .word   0x80, 0x04000200, 0x0C      @ IE, IF, WAITCNT, IME
    .word   0, 0, 0
    .pool
