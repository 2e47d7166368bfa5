@ Data processing: every condition code against every flag combination, the arithmetic flags
@ of ADD/ADC/SUB/SBC/RSB/RSC/CMP/CMN at their carry and overflow corners, the logical ops, and
@ writes of R15 (a plain jump, and MOVS PC in a non-exception mode).
    .include "check.inc"
    .text
    .arm
    .global test_main
test_main:
    stmdb   sp!, {r4-r11, lr}

@ --- conditions: bit i of r0 says whether condition i passed ---
    SET_FLAGS 0
    mov     r0, #0
    bl      cond_mask
    CHECK   r0, 0x56aa
    SET_FLAGS 1
    mov     r0, #0
    bl      cond_mask
    CHECK   r0, 0x6a6a
    SET_FLAGS 2
    mov     r0, #0
    bl      cond_mask
    CHECK   r0, 0x55a6
    SET_FLAGS 3
    mov     r0, #0
    bl      cond_mask
    CHECK   r0, 0x6966
    SET_FLAGS 4
    mov     r0, #0
    bl      cond_mask
    CHECK   r0, 0x66a9
    SET_FLAGS 5
    mov     r0, #0
    bl      cond_mask
    CHECK   r0, 0x6a69
    SET_FLAGS 6
    mov     r0, #0
    bl      cond_mask
    CHECK   r0, 0x66a5
    SET_FLAGS 7
    mov     r0, #0
    bl      cond_mask
    CHECK   r0, 0x6a65
    SET_FLAGS 8
    mov     r0, #0
    bl      cond_mask
    CHECK   r0, 0x6a9a
    SET_FLAGS 9
    mov     r0, #0
    bl      cond_mask
    CHECK   r0, 0x565a
    SET_FLAGS 10
    mov     r0, #0
    bl      cond_mask
    CHECK   r0, 0x6996
    SET_FLAGS 11
    mov     r0, #0
    bl      cond_mask
    CHECK   r0, 0x5556
    SET_FLAGS 12
    mov     r0, #0
    bl      cond_mask
    CHECK   r0, 0x6a99
    SET_FLAGS 13
    mov     r0, #0
    bl      cond_mask
    CHECK   r0, 0x6659
    SET_FLAGS 14
    mov     r0, #0
    bl      cond_mask
    CHECK   r0, 0x6a95
    SET_FLAGS 15
    mov     r0, #0
    bl      cond_mask
    CHECK   r0, 0x6655
    POOL

@ --- additions ---
    ldr     r1, =0x7FFFFFFF
    adds    r0, r1, #1
    CHECK   r0, 0x80000000
    CHECK_FLAGS NF | VF
    mvn     r1, #0
    adds    r0, r1, #1
    CHECK   r0, 0
    CHECK_FLAGS ZF | CF
    mov     r1, #0x80000000
    adds    r0, r1, r1
    CHECK   r0, 0
    CHECK_FLAGS ZF | CF | VF
    SET_FLAGS CF
    mvn     r1, #0
    adcs    r0, r1, #0              @ 0xFFFFFFFF + 0 + 1
    CHECK   r0, 0
    CHECK_FLAGS ZF | CF
    SET_FLAGS CF
    ldr     r1, =0x7FFFFFFF
    adcs    r0, r1, #0
    CHECK   r0, 0x80000000
    CHECK_FLAGS NF | VF
    SET_FLAGS 0
    adcs    r0, r1, #0
    CHECK   r0, 0x7FFFFFFF
    CHECK_FLAGS 0
    SET_FLAGS CF
    mvn     r1, #0
    adcs    r0, r1, r1              @ 0xFFFFFFFF + 0xFFFFFFFF + 1
    CHECK   r0, 0xFFFFFFFF
    CHECK_FLAGS NF | CF
    SET_FLAGS VF
    mov     r1, #3
    adc     r0, r1, #4              @ no S: flags stay
    CHECK   r0, 7
    CHECK_FLAGS VF
    POOL

@ --- subtractions: C is "no borrow" ---
    mov     r1, #0
    subs    r0, r1, #1
    CHECK   r0, 0xFFFFFFFF
    CHECK_FLAGS NF
    mov     r1, #5
    subs    r0, r1, #5
    CHECK   r0, 0
    CHECK_FLAGS ZF | CF
    mov     r1, #0x80000000
    subs    r0, r1, #1
    CHECK   r0, 0x7FFFFFFF
    CHECK_FLAGS CF | VF
    SET_FLAGS 0
    mov     r1, #5
    sbcs    r0, r1, #5              @ 5 - 5 - 1
    CHECK   r0, 0xFFFFFFFF
    CHECK_FLAGS NF
    SET_FLAGS CF
    sbcs    r0, r1, #5
    CHECK   r0, 0
    CHECK_FLAGS ZF | CF
    SET_FLAGS 0
    mov     r1, #0x80000000
    sbcs    r0, r1, #0              @ 0x80000000 - 0 - 1
    CHECK   r0, 0x7FFFFFFF
    CHECK_FLAGS CF | VF
    SET_FLAGS 0
    mov     r1, #0
    mvn     r2, #0
    sbcs    r0, r1, r2              @ 0 - (-1) - 1
    CHECK   r0, 0
    CHECK_FLAGS ZF
    SET_FLAGS CF
    mov     r1, #1
    rscs    r0, r1, #1              @ 1 - 1 - 0
    CHECK   r0, 0
    CHECK_FLAGS ZF | CF
    SET_FLAGS 0
    rscs    r0, r1, #0              @ 0 - 1 - 1
    CHECK   r0, 0xFFFFFFFE
    CHECK_FLAGS NF
    SET_FLAGS 0
    mov     r1, #0
    rscs    r0, r1, #0x80000000     @ 0x80000000 - 0 - 1
    CHECK   r0, 0x7FFFFFFF
    CHECK_FLAGS CF | VF
    mov     r1, #0x80000000
    rsbs    r0, r1, #0
    CHECK   r0, 0x80000000
    CHECK_FLAGS NF | VF
    mov     r1, #10
    rsb     r0, r1, #3
    CHECK   r0, 0xFFFFFFF9
    POOL

@ --- compares write no register ---
    mov     r0, #1
    cmp     r0, #2
    CHECK_FLAGS NF
    CHECK   r0, 1
    mvn     r1, #0
    cmn     r1, #1
    CHECK_FLAGS ZF | CF
    ldr     r1, =0x7FFFFFFF
    cmn     r1, #1
    CHECK_FLAGS NF | VF
    SET_FLAGS VF
    mov     r1, #0xF0
    teq     r1, #0xF0               @ rotation zero: C stays, V stays
    CHECK_FLAGS ZF | VF
    tst     r1, #0x0F
    CHECK_FLAGS ZF | VF
    SET_FLAGS CF
    tst     r1, #0x10
    CHECK_FLAGS CF

@ --- logical ops ---
    ldr     r1, =0xF0F0F0F0
    ldr     r2, =0x0FF00FF0
    ands    r0, r1, r2
    CHECK   r0, 0x00F000F0
    eors    r0, r1, r2
    CHECK   r0, 0xFF00FF00
    CHECK_FLAGS NF | CF
    orrs    r0, r1, r2
    CHECK   r0, 0xFFF0FFF0
    bics    r0, r1, r2
    CHECK   r0, 0xF000F000
    mvns    r0, r1
    CHECK   r0, 0x0F0F0F0F
    CHECK_FLAGS CF
    mvns    r0, #0
    CHECK   r0, 0xFFFFFFFF
    CHECK_FLAGS NF | CF
    SET_FLAGS 0
    movs    r0, #0
    CHECK_FLAGS ZF
    POOL

@ --- writes of R15 ---
    mov     r4, #0
    add     pc, pc, #4              @ pc + 8 + 4: skips two instructions
    mov     r4, #1
    mov     r4, #2
    mov     r4, #3
    CHECK   r4, 3
    ldr     r5, =jump_target + 2    @ an ARM R15 write drops the two low bits
    mov     r4, #0
    mov     pc, r5
    mov     r4, #1
jump_target:
    CHECK   r4, 0
    SET_FLAGS VF
    adr     lr, after_movs
    movs    pc, lr                  @ System mode: a jump that sets N, Z (C unchanged, V kept)
    b       fail_here
after_movs:
    CHECK_FLAGS VF
    ldr     lr, =after_subs + 4
    subs    pc, lr, #4
    b       fail_here
after_subs:
    CHECK_FLAGS CF
    FINISH
fail_here:
    mov     r0, #0
    CHECK   r0, 0xFA11
    FINISH

cond_mask:                          @ r0 |= 1 << cond for every condition that passes
    orreq   r0, r0, #0x1
    orrne   r0, r0, #0x2
    orrcs   r0, r0, #0x4
    orrcc   r0, r0, #0x8
    orrmi   r0, r0, #0x10
    orrpl   r0, r0, #0x20
    orrvs   r0, r0, #0x40
    orrvc   r0, r0, #0x80
    orrhi   r0, r0, #0x100
    orrls   r0, r0, #0x200
    orrge   r0, r0, #0x400
    orrlt   r0, r0, #0x800
    orrgt   r0, r0, #0x1000
    orrle   r0, r0, #0x2000
    orral   r0, r0, #0x4000
    bx      lr
    .ltorg
