@ Exception vectors of our BIOS. Each vector parks the processor until the handlers that serve
@ it are written; reset starts the cartridge at 0x08000000 in System mode.
    .section .vectors, "ax"
    .arm
    .global _bios_reset
_bios_reset:
    b       reset_handler           @ 0x00 reset
    b       .                       @ 0x04 undefined instruction
    b       .                       @ 0x08 software interrupt
    b       .                       @ 0x0C prefetch abort
    b       .                       @ 0x10 data abort
    b       .                       @ 0x14 reserved
    b       .                       @ 0x18 interrupt
    b       .                       @ 0x1C fast interrupt

    .text
reset_handler:
    mov     r0, #0x1F               @ System mode, interrupts enabled
    msr     cpsr_c, r0
    ldr     sp, =0x03007F00
    mov     lr, #0x08000000
    bx      lr
    .pool
