@ Exception vectors, reset, and the interrupt entry of our BIOS.
@
@ Every hardware interrupt comes through 0x18: the entry saves the registers a C handler may
@ clobber, points LR at irq_return and jumps through the handler pointer the cartridge keeps at
@ 0x03007FFC. The handler returns with BX LR into irq_return, which restores the registers and
@ leaves IRQ mode. irq_return sits at a fixed address (0x30): tests leave exactly that range out
@ of a family to send every interrupt return through the dispatch-miss path, so keep the layout
@ of this file up to irq_return unchanged.
    .include "bios.inc"

    .section .vectors, "ax"
    .arm
    .global _bios_reset
_bios_reset:
    b       reset_entry             @ 0x00 reset
    b       undefined_entry         @ 0x04 undefined instruction
    b       swi_entry               @ 0x08 software interrupt
    b       prefetch_abort_entry    @ 0x0C prefetch abort
    b       data_abort_entry        @ 0x10 data abort
    b       reserved_entry          @ 0x14 reserved
    b       irq_entry               @ 0x18 interrupt
    b       fiq_entry               @ 0x1C fast interrupt

    .global irq_entry
irq_entry:                          @ 0x20
    stmfd   sp!, {r0-r3, r12, lr}
    mov     r0, #REG_BASE
    add     lr, pc, #0              @ LR = irq_return (PC reads 8 ahead)
    ldr     pc, [r0, #IRQ_HANDLER_MIRROR_OFS]
    .global irq_return
irq_return:                         @ 0x30
    ldmfd   sp!, {r0-r3, r12, lr}
    subs    pc, lr, #4              @ back to the interrupted instruction, CPSR from SPSR

@ Exceptions the console never raises in normal use: return past them.
undefined_entry:
    movs    pc, lr
prefetch_abort_entry:
data_abort_entry:
fiq_entry:
    subs    pc, lr, #4
reserved_entry:
    b       reserved_entry

@ Power-on: straight to the cartridge, no intro.
reset_entry:
    bl      affine_identity
    mov     r0, #ROM_START
    b       boot_to
