@ The barrel shifter through MOVS: every shift type by immediate amounts 0, 1, 31 and 32 (and
@ RRX), and by register amounts 0, 1, 31, 32, 33 and beyond a byte; the carry-out lands in C,
@ V must survive. Then PC as an operand, and the carry of rotated immediates.
    .include "check.inc"
    .text
    .arm
    .global test_main
test_main:
    stmdb   sp!, {r4-r11, lr}
    ldr     r4, =0x80000001         @ bit 31 and bit 0 set: both ends carry
    ldr     r5, =0x40000002

    @ --- immediate amounts ---
    SET_FLAGS CF | VF
    movs    r0, r4                  @ LSL #0: value and C unchanged
    CHECK   r0, 0x80000001
    CHECK_FLAGS NF | CF | VF
    SET_FLAGS 0
    movs    r0, r4, lsl #1
    CHECK   r0, 0x00000002
    CHECK_FLAGS CF
    movs    r0, r4, lsl #31
    CHECK   r0, 0x80000000
    CHECK_FLAGS NF                  @ carry is bit 1
    movs    r0, r4, lsr #1
    CHECK   r0, 0x40000000
    CHECK_FLAGS CF
    movs    r0, r4, lsr #31
    CHECK   r0, 1
    CHECK_FLAGS 0                   @ carry is bit 30
    movs    r0, r4, lsr #32         @ encoded as LSR #0
    CHECK   r0, 0
    CHECK_FLAGS ZF | CF
    movs    r0, r4, asr #1
    CHECK   r0, 0xC0000000
    CHECK_FLAGS NF | CF
    movs    r0, r4, asr #31
    CHECK   r0, 0xFFFFFFFF
    CHECK_FLAGS NF
    movs    r0, r4, asr #32         @ encoded as ASR #0
    CHECK   r0, 0xFFFFFFFF
    CHECK_FLAGS NF | CF
    movs    r0, r5, asr #32
    CHECK   r0, 0
    CHECK_FLAGS ZF
    movs    r0, r4, ror #1
    CHECK   r0, 0xC0000000
    CHECK_FLAGS NF | CF
    movs    r0, r4, ror #31
    CHECK   r0, 0x00000003
    CHECK_FLAGS 0
    SET_FLAGS CF
    movs    r0, r4, rrx             @ encoded as ROR #0
    CHECK   r0, 0xC0000000
    CHECK_FLAGS NF | CF
    SET_FLAGS 0
    movs    r0, r5, rrx
    CHECK   r0, 0x20000001
    CHECK_FLAGS 0

    @ --- LSL by register ---
    SET_FLAGS VF
    mov     r2, #0
    movs    r0, r4, lsl r2
    CHECK   r0, 0x80000001
    CHECK_FLAGS NF | VF             @ C kept clear, V kept
    SET_FLAGS CF
    movs    r0, r4, lsl r2
    CHECK_FLAGS NF | CF             @ C kept set
    mov     r2, #1
    movs    r0, r4, lsl r2
    CHECK   r0, 2
    CHECK_FLAGS CF
    mov     r2, #31
    movs    r0, r4, lsl r2
    CHECK   r0, 0x80000000
    CHECK_FLAGS NF
    mov     r2, #32
    movs    r0, r4, lsl r2
    CHECK   r0, 0
    CHECK_FLAGS ZF | CF             @ carry is bit 0
    mov     r2, #33
    movs    r0, r4, lsl r2
    CHECK   r0, 0
    CHECK_FLAGS ZF
    SET_FLAGS CF
    mov     r2, #0x100              @ only the low byte counts: a shift by 0
    movs    r0, r4, lsl r2
    CHECK   r0, 0x80000001
    CHECK_FLAGS NF | CF
    ldr     r2, =0xFFFFFF20         @ low byte 32
    movs    r0, r4, lsl r2
    CHECK   r0, 0
    CHECK_FLAGS ZF | CF

    @ --- LSR by register ---
    SET_FLAGS CF
    mov     r2, #0
    movs    r0, r4, lsr r2
    CHECK   r0, 0x80000001
    CHECK_FLAGS NF | CF
    mov     r2, #1
    movs    r0, r4, lsr r2
    CHECK   r0, 0x40000000
    CHECK_FLAGS CF
    mov     r2, #31
    movs    r0, r4, lsr r2
    CHECK   r0, 1
    CHECK_FLAGS 0
    mov     r2, #32
    movs    r0, r4, lsr r2
    CHECK   r0, 0
    CHECK_FLAGS ZF | CF
    mov     r2, #33
    movs    r0, r4, lsr r2
    CHECK   r0, 0
    CHECK_FLAGS ZF

    @ --- ASR by register ---
    SET_FLAGS 0
    mov     r2, #0
    movs    r0, r4, asr r2
    CHECK   r0, 0x80000001
    CHECK_FLAGS NF
    mov     r2, #1
    movs    r0, r4, asr r2
    CHECK   r0, 0xC0000000
    CHECK_FLAGS NF | CF
    mov     r2, #31
    movs    r0, r4, asr r2
    CHECK   r0, 0xFFFFFFFF
    CHECK_FLAGS NF
    mov     r2, #32
    movs    r0, r4, asr r2
    CHECK   r0, 0xFFFFFFFF
    CHECK_FLAGS NF | CF
    mov     r2, #33
    movs    r0, r4, asr r2
    CHECK   r0, 0xFFFFFFFF
    CHECK_FLAGS NF | CF
    movs    r0, r5, asr r2
    CHECK   r0, 0
    CHECK_FLAGS ZF

    @ --- ROR by register ---
    SET_FLAGS CF
    mov     r2, #0
    movs    r0, r5, ror r2
    CHECK   r0, 0x40000002
    CHECK_FLAGS CF                  @ value and C unchanged
    mov     r2, #1
    movs    r0, r4, ror r2
    CHECK   r0, 0xC0000000
    CHECK_FLAGS NF | CF
    mov     r2, #31
    movs    r0, r4, ror r2
    CHECK   r0, 0x00000003
    CHECK_FLAGS 0
    mov     r2, #32
    movs    r0, r4, ror r2
    CHECK   r0, 0x80000001
    CHECK_FLAGS NF | CF             @ a whole turn: carry is bit 31
    mov     r2, #33
    movs    r0, r4, ror r2
    CHECK   r0, 0xC0000000
    CHECK_FLAGS NF | CF
    mov     r2, #64
    movs    r0, r5, ror r2
    CHECK   r0, 0x40000002
    CHECK_FLAGS 0

    @ --- logical ops take the shifter carry; arithmetic ones do not ---
    SET_FLAGS 0
    ands    r0, r4, r4, lsl #1      @ 0x80000001 & 2
    CHECK   r0, 0
    CHECK_FLAGS ZF | CF
    SET_FLAGS CF
    adds    r0, r5, r5, lsr #1      @ 0x40000002 + 0x20000001, shifter carry 0 ignored
    CHECK   r0, 0x60000003
    CHECK_FLAGS 0

    @ --- rotated immediates ---
    SET_FLAGS 0
    movs    r0, #0x80000000         @ rotation non-zero: C = bit 31
    CHECK_FLAGS NF | CF
    movs    r0, #0x00000F00         @ rotation non-zero, bit 31 clear: C cleared
    CHECK_FLAGS 0
    SET_FLAGS CF
    movs    r0, #5                  @ rotation zero: C unchanged
    CHECK_FLAGS CF
    tst     r4, #0xFF000000
    CHECK_FLAGS NF | CF             @ result 0x80000000, C = bit 31 of the immediate
    SET_FLAGS CF
    tst     r4, #0x00F00000
    CHECK_FLAGS ZF                  @ rotation non-zero, bit 31 clear: C cleared

    @ --- R15 as an operand ---
    mov     r1, #0
    mov     r2, #0
pc_imm:
    add     r0, pc, #0
    CHECK   r0, pc_imm + 8
pc_reg:
    mov     r0, pc
    CHECK   r0, pc_reg + 8
pc_regshift_rm:
    .inst   0xE081021F              @ add r0, r1, pc, lsl r2: a register shift reads R15 a word later
    CHECK   r0, pc_regshift_rm + 12
pc_regshift_rn:
    .inst   0xE08F0211              @ add r0, pc, r1, lsl r2
    CHECK   r0, pc_regshift_rn + 12

    FINISH
    .ltorg
