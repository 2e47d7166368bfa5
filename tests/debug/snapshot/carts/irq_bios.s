@ A minimal BIOS for the save-state runs: it only serves interrupts, the way the console's own
@ does: save the scratch registers on the IRQ stack, call the handler whose address the
@ cartridge left at 0x03007FFC (read through its mirror at 0x03FFFFFC), restore and return.
    .section .vectors, "ax"
    .arm
    .global _bios_reset
_bios_reset:
    b       .                       @ 0x00 reset: the runs start at the cartridge
    b       .                       @ 0x04 undefined instruction
    b       .                       @ 0x08 software interrupt
    b       .                       @ 0x0C prefetch abort
    b       .                       @ 0x10 data abort
    b       .                       @ 0x14 reserved
    b       irq_entry               @ 0x18 interrupt
    b       .                       @ 0x1C fast interrupt

    .text
irq_entry:
    stmfd   sp!, {r0-r3, r12, lr}
    mov     r0, #0x04000000
    add     lr, pc, #0              @ return to the ldmfd below
    ldr     pc, [r0, #-4]           @ handler pointer at 0x03FFFFFC
    ldmfd   sp!, {r0-r3, r12, lr}
    subs    pc, lr, #4
