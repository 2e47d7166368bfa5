@ Halt, Stop and the interrupt waits.
@
@ IntrWait sleeps until the interrupt handler has reported one of the wanted interrupts in the
@ flag word at 0x03007FF8 (handlers OR in what they served). It forces IME on, and examines and
@ clears the flags with IME off so a handler cannot update them half-way. The console wakes
@ from HALT on any requested interrupt; the wait goes back to sleep until a wanted one shows.
    .include "bios.inc"

    .text
    .arm
    .global swi_halt
swi_halt:
    mov     r12, #REG_BASE
    strb    r12, [r12, #BASE_OFS_HALTCNT]      @ HALTCNT, value 0: halt until an interrupt
    bx      lr

    .global swi_stop
swi_stop:
    mov     r12, #REG_BASE
    mov     r11, #HALTCNT_STOP
    strb    r11, [r12, #BASE_OFS_HALTCNT]      @ HALTCNT, bit 7: stop until a keypad, serial or cartridge interrupt
    bx      lr

    .global swi_vblank_intr_wait
swi_vblank_intr_wait:
    mov     r0, #1                  @ discard old VBlank flags
    mov     r1, #1                  @ wait for VBlank
    @ fall through

    .global swi_intr_wait
swi_intr_wait:                      @ r0: discard old flags first, r1: interrupts waited for
    stmfd   sp!, {r2, r3}
    ldr     r12, =REG_IE
    ldr     r2, =BIOS_IRQ_FLAGS
    mov     r3, #1
    strh    r3, [r12, #OFS_IME]
    cmp     r0, #0
    beq     intr_wait_check         @ an old flag already set ends the wait at once
    mov     r3, #0
    strh    r3, [r12, #OFS_IME]
    ldrh    r0, [r2]
    bic     r0, r0, r1
    strh    r0, [r2]
    mov     r3, #1
    strh    r3, [r12, #OFS_IME]
intr_wait_halt:
    mov     r3, #0
    strb    r3, [r12, #OFS_HALTCNT]
intr_wait_check:
    mov     r3, #0
    strh    r3, [r12, #OFS_IME]
    ldrh    r3, [r2]
    ands    r0, r3, r1
    bicne   r3, r3, r0
    strneh  r3, [r2]
    mov     r3, #1
    strh    r3, [r12, #OFS_IME]     @ an interrupt served between here and the HALT is noticed
    beq     intr_wait_halt          @ at the next wake-up
    ldmfd   sp!, {r2, r3}
    bx      lr
    .pool
