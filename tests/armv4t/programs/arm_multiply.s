@ The six multiplies: products, accumulation, signedness, and the S-bit flags (N and Z, over
@ 64 bits for the long forms; C and V left alone).
    .include "check.inc"
    .text
    .arm
    .global test_main
test_main:
    stmdb   sp!, {r4-r11, lr}
    ldr     r4, =0x12345678
    ldr     r5, =0x9ABCDEF0
    ldr     r6, =0xFFFFFFFE         @ -2
    mov     r7, #3

    mul     r0, r4, r5
    CHECK   r0, 0x242D2080
    ldr     r1, =0x11111111
    mla     r0, r4, r5, r1
    CHECK   r0, 0x353E3191
    SET_FLAGS CF | VF
    muls    r0, r6, r7              @ -6: N, C and V untouched
    CHECK   r0, 0xFFFFFFFA
    CHECK_FLAGS NF | CF | VF
    SET_FLAGS 0
    mov     r1, #0
    muls    r0, r4, r1
    CHECK   r0, 0
    CHECK_FLAGS ZF
    mvn     r1, #5                  @ -6
    mlas    r0, r6, r7, r1          @ -6 + -6
    CHECK   r0, 0xFFFFFFF4
    CHECK_FLAGS NF

    umull   r0, r1, r4, r5
    CHECK   r0, 0x242D2080
    CHECK   r1, 0x0B00EA4E
    umull   r0, r1, r6, r7          @ 0xFFFFFFFE * 3 unsigned
    CHECK   r0, 0xFFFFFFFA
    CHECK   r1, 2
    smull   r0, r1, r6, r7          @ -2 * 3
    CHECK   r0, 0xFFFFFFFA
    CHECK   r1, 0xFFFFFFFF
    smull   r0, r1, r4, r5
    CHECK   r0, 0x242D2080
    CHECK   r1, 0xF8CC93D6

    mvn     r0, #0                  @ accumulator 0x00000001_FFFFFFFF
    mov     r1, #1
    umlal   r0, r1, r4, r5
    CHECK   r0, 0x242D207F
    CHECK   r1, 0x0B00EA50
    mvn     r0, #0
    mov     r1, #1
    smlal   r0, r1, r4, r5
    CHECK   r0, 0x242D207F
    CHECK   r1, 0xF8CC93D8

    SET_FLAGS CF | VF
    mov     r0, #6
    mov     r1, #0
    smlals  r0, r1, r6, r7          @ -6 + 6 = 0 over all 64 bits
    CHECK   r0, 0
    CHECK   r1, 0
    CHECK_FLAGS ZF | CF | VF
    SET_FLAGS 0
    mov     r2, #0x10000
    umulls  r0, r1, r2, r2          @ 2^32: low word zero, high word one: not Z
    CHECK   r0, 0
    CHECK   r1, 1
    CHECK_FLAGS 0
    smulls  r0, r1, r6, r7          @ negative 64-bit result: N from bit 63
    CHECK_FLAGS NF
    umlals  r0, r1, r2, r2          @ 0xFFFFFFFF_FFFFFFFA + 2^32
    CHECK   r0, 0xFFFFFFFA
    CHECK   r1, 0
    CHECK_FLAGS 0
    FINISH
    .ltorg
