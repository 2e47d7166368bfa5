@ Start-up code of our cartridges: the header, stacks, data copy, bss clear, then main().
@ The header fields after the entry branch are zero here; gbavantro-cartfix writes the title,
@ codes, fixed byte and complement into the linked image. The logo area stays zero.
    .section .header, "ax"
    .arm
    .global _start
_start:
    b       _cart_init
    .fill   0xBC, 1, 0              @ logo area and header fields, up to 0xC0

    .section .text.start, "ax"
    .arm
_cart_init:
    mov     r0, #0x12               @ IRQ mode
    msr     cpsr_c, r0
    ldr     sp, =0x03007FA0
    mov     r0, #0x1F               @ System mode
    msr     cpsr_c, r0
    ldr     sp, =0x03007F00

    ldr     r0, =__iwram_load       @ copy initialised IWRAM data out of ROM
    ldr     r1, =__iwram_start
    ldr     r2, =__iwram_end
1:  cmp     r1, r2
    ldrlo   r3, [r0], #4
    strlo   r3, [r1], #4
    blo     1b

    ldr     r1, =__bss_start        @ clear bss
    ldr     r2, =__bss_end
    mov     r3, #0
2:  cmp     r1, r2
    strlo   r3, [r1], #4
    blo     2b

    ldr     r0, =main
    mov     lr, pc
    bx      r0
3:  b       3b                      @ main returned: spin
    .pool
