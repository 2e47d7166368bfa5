@ Div, DivArm, Sqrt and GetBiosChecksum.
    .include "bios.inc"

    .text
    .arm

@ DivArm: Div with numerator and denominator swapped.
    .global swi_div_arm
swi_div_arm:
    mov     r12, r0
    mov     r0, r1
    mov     r1, r12
    @ fall through

@ Div: r0 / r1 signed. Returns r0 quotient (toward zero), r1 remainder (sign of the numerator),
@ r3 the quotient's magnitude. By zero: quotient 1 (or -1 for a negative numerator), remainder
@ the numerator. 0x80000000 / -1 gives 0x80000000 remainder 0.
    .global swi_div
swi_div:
    cmp     r1, #0
    beq     div_by_zero
    stmfd   sp!, {r2, r4}
    eor     r4, r0, r1              @ bit 31: quotient negative
    mov     r12, r0                 @ bit 31: remainder negative
    cmp     r0, #0
    rsblt   r0, r0, #0              @ |numerator| (0x80000000 stays, read as unsigned)
    cmp     r1, #0
    rsblt   r1, r1, #0
    mov     r2, #0                  @ quotient
    mov     r3, #1                  @ current quotient bit
1:  cmp     r1, r0, lsr #1          @ line the divisor up under the numerator's top bit
    movls   r1, r1, lsl #1
    movls   r3, r3, lsl #1
    bls     1b
2:  cmp     r0, r1
    subcs   r0, r0, r1
    orrcs   r2, r2, r3
    movs    r3, r3, lsr #1
    movne   r1, r1, lsr #1
    bne     2b
    mov     r3, r2                  @ magnitude
    tst     r4, #0x80000000
    rsbne   r2, r2, #0
    tst     r12, #0x80000000
    rsbne   r0, r0, #0
    mov     r1, r0                  @ remainder
    mov     r0, r2
    ldmfd   sp!, {r2, r4}
    bx      lr
div_by_zero:
    mov     r1, r0
    cmp     r0, #0
    movge   r0, #1
    mvnlt   r0, #0
    mov     r3, #1
    bx      lr

@ Sqrt: r0 = floor(sqrt(r0)), unsigned; other registers unchanged. Bit by bit, two bits of the
@ argument per result bit.
    .global swi_sqrt
swi_sqrt:
    stmfd   sp!, {r1-r3}
    mov     r1, #0                  @ result
    mov     r2, #0x40000000         @ highest even power of two
3:  cmp     r2, r0
    movhi   r2, r2, lsr #2
    bhi     3b
4:  cmp     r2, #0
    beq     5f
    add     r3, r1, r2
    cmp     r0, r3
    subcs   r0, r0, r3
    mov     r1, r1, lsr #1
    addcs   r1, r1, r2
    mov     r2, r2, lsr #2
    b       4b
5:  mov     r0, r1
    ldmfd   sp!, {r1-r3}
    bx      lr

@ GetBiosChecksum: the documented checksum value of the console's BIOS, which cartridges may
@ check; r1 and r3 as the call leaves them.
    .global swi_get_bios_checksum
swi_get_bios_checksum:
    ldr     r0, =0xBAAE187F
    mov     r1, #1
    mov     r3, #0x4000
    bx      lr
    .pool
