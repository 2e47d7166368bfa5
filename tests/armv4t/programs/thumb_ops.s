@ Thumb: every format, run from System mode. Shifts and ALU flags, high-register operations and
@ the PC-relative forms at word-aligned and halfword-aligned addresses, every load and store
@ form, push/pop, multiple transfers with the base in the list, branches, BL and BX.
    .include "check.inc"
    .text
    .arm
    .global test_main
test_main:
    stmdb   sp!, {r4-r11, lr}
    ldr     r0, =thumb_start + 1
    bx      r0

    .thumb
thumb_start:
    ldr     r7, =SCRATCH

@ --- format 1: shifts by an immediate ---
    ldr     r1, =0x80000001
    TSET_FLAGS CF | VF
    movs    r0, r1                  @ LSL #0: N and Z only
    TCHECK_FLAGS NF | CF | VF
    lsls    r0, r1, #2
    TCHECK  r0, 4
    TCHECK_FLAGS VF                 @ carry is bit 30
    lsrs    r0, r1, #32             @ encoded as 0
    TCHECK  r0, 0
    TCHECK_FLAGS ZF | CF | VF
    asrs    r0, r1, #32
    TCHECK  r0, 0xFFFFFFFF
    TCHECK_FLAGS NF | CF | VF
    lsrs    r0, r1, #1
    TCHECK  r0, 0x40000000
    TCHECK_FLAGS CF | VF

@ --- formats 2 and 3: add and subtract ---
    movs    r1, #5
    movs    r2, #7
    adds    r0, r1, r2
    TCHECK  r0, 12
    TCHECK_FLAGS 0
    subs    r0, r1, r2
    TCHECK  r0, 0xFFFFFFFE
    TCHECK_FLAGS NF
    subs    r0, r1, #5
    TCHECK_FLAGS ZF | CF
    adds    r0, r1, #0
    TCHECK  r0, 5
    TCHECK_FLAGS 0
    TSET_FLAGS CF
    movs    r0, #255                @ C unchanged
    TCHECK_FLAGS CF
    cmp     r0, #255
    TCHECK_FLAGS ZF | CF
    adds    r0, #1
    TCHECK  r0, 256
    subs    r0, #255
    TCHECK  r0, 1
    TCHECK_FLAGS CF
    POOL

@ --- format 4: ALU operations ---
    ldr     r1, =0x0FF00FF0
    ldr     r0, =0xF0F0F0F0
    ands    r0, r1
    TCHECK  r0, 0x00F000F0
    ldr     r0, =0xF0F0F0F0
    eors    r0, r1
    TCHECK  r0, 0xFF00FF00
    ldr     r0, =0xF0F0F0F0
    orrs    r0, r1
    TCHECK  r0, 0xFFF0FFF0
    ldr     r0, =0xF0F0F0F0
    bics    r0, r1
    TCHECK  r0, 0xF000F000
    mvns    r0, r1
    TCHECK  r0, 0xF00FF00F
    TCHECK_FLAGS NF | CF
    tst     r0, r1
    TCHECK_FLAGS ZF | CF
    ldr     r3, =0x80000001
    TSET_FLAGS VF
    movs    r2, #0
    adds    r0, r3, #0              @ clears C and V, sets N
    lsls    r0, r2                  @ by 0: value and C unchanged
    TCHECK  r0, 0x80000001
    TCHECK_FLAGS NF
    movs    r2, #32
    lsls    r0, r2
    TCHECK  r0, 0
    TCHECK_FLAGS ZF | CF
    adds    r0, r3, #0
    movs    r2, #33
    lsrs    r0, r2
    TCHECK_FLAGS ZF
    adds    r0, r3, #0
    movs    r2, #32
    asrs    r0, r2
    TCHECK  r0, 0xFFFFFFFF
    TCHECK_FLAGS NF | CF
    adds    r0, r3, #0
    rors    r0, r2                  @ a whole turn
    TCHECK  r0, 0x80000001
    TCHECK_FLAGS NF | CF
    movs    r2, #1
    rors    r0, r2
    TCHECK  r0, 0xC0000000
    POOL
    TSET_FLAGS CF
    movs    r0, #1
    movs    r1, #2
    adcs    r0, r1
    TCHECK  r0, 4
    TSET_FLAGS 0
    movs    r0, #5
    sbcs    r0, r1                  @ 5 - 2 - 1
    TCHECK  r0, 2
    TCHECK_FLAGS CF
    movs    r1, #1
    negs    r0, r1
    TCHECK  r0, 0xFFFFFFFF
    TCHECK_FLAGS NF
    movs    r1, #0
    negs    r0, r1
    TCHECK  r0, 0
    TCHECK_FLAGS ZF | CF
    movs    r0, #3
    movs    r1, #4
    cmp     r0, r1
    TCHECK_FLAGS NF
    cmn     r0, r1
    TCHECK_FLAGS 0
    TSET_FLAGS CF | VF
    movs    r0, #7
    movs    r1, #6
    muls    r0, r1                  @ C and V untouched
    TCHECK  r0, 42
    TCHECK_FLAGS CF | VF
    POOL

@ --- format 5: high registers, BX, and R15 as an operand ---
    movs    r0, #3
    ldr     r1, =0x10
    mov     r8, r1
    TSET_FLAGS ZF
    add     r0, r8                  @ no flags
    TCHECK  r0, 0x13
    TCHECK_FLAGS ZF
    add     r8, r0
    TCHECK_HI r8, 0x23
    mov     r9, r8
    TCHECK_HI r9, 0x23
    cmp     r8, r0
    TCHECK_FLAGS CF
    .align  2
mov_pc_site:
    mov     r0, pc                  @ its address + 4
    TCHECK  r0, mov_pc_site + 4
    .align  2
    nop
add_pc_site:                        @ a halfword-aligned address
    movs    r0, #0
    .inst.n 0x4478                  @ add r0, pc: address + 4, not aligned
    TCHECK  r0, add_pc_site + 6
    .align  2
    nop
cmp_pc_site:
    ldr     r0, =cmp_pc_site + 6
    .inst.n 0x4587                  @ cmp pc, r0: a plain compare of address + 4
    TCHECK_FLAGS ZF | CF
    ldr     r0, =arm_island
    movs    r5, #0
    bx      r0
    .align  2
from_arm:
    TCHECK  r5, 1
    bl      mov_pc_lr_sub           @ returns by MOV PC, LR: bit 0 cleared, Thumb kept
    TCHECK  r5, 2
    POOL

@ --- format 6: PC-relative load from a halfword-aligned address ---
    .align  2
    nop
ldr_pc_site:
    ldr     r0, [pc, #4]            @ word-aligned address + 4, plus 4
    b       1f
    .align  2
    .word   0xCAFEBABE              @ ldr_pc_site + 6
1:  ldr     r1, =0xCAFEBABE
    cmp     r0, r1
    TCHECK_FLAGS ZF | CF

@ --- formats 7 to 11: loads and stores ---
    ldr     r0, =0x11223344
    str     r0, [r7, #0]
    ldr     r0, =0x8899AABB
    movs    r1, #4
    str     r0, [r7, r1]
    ldr     r2, [r7, r1]
    TCHECK  r2, 0x8899AABB
    ldrb    r2, [r7, r1]
    TCHECK  r2, 0xBB
    movs    r1, #1
    ldr     r2, [r7, r1]
    TCHECK  r2, 0x44112233
    ldrsb   r2, [r7, r1]
    TCHECK  r2, 0x33
    movs    r1, #7
    ldrsb   r2, [r7, r1]
    TCHECK  r2, 0xFFFFFF88
    movs    r1, #5
    ldrsh   r2, [r7, r1]            @ odd: the byte, sign-extended
    TCHECK  r2, 0xFFFFFFAA
    ldrh    r2, [r7, r1]            @ odd: the halfword below, rotated
    TCHECK  r2, 0xBB0000AA
    movs    r1, #6
    ldrsh   r2, [r7, r1]
    TCHECK  r2, 0xFFFF8899
    ldrh    r2, [r7, r1]
    TCHECK  r2, 0x8899
    movs    r1, #16
    strh    r0, [r7, r1]
    ldr     r2, [r7, #16]
    TCHECK  r2, 0x0000AABB
    strb    r0, [r7, #18]
    ldr     r2, [r7, #16]
    TCHECK  r2, 0x00BBAABB
    ldrb    r2, [r7, #18]
    TCHECK  r2, 0xBB
    movs    r1, #19
    strb    r0, [r7, r1]
    ldr     r2, [r7, #16]
    TCHECK  r2, 0xBBBBAABB
    ldr     r2, [r7, #4]
    TCHECK  r2, 0x8899AABB
    ldrh    r2, [r7, #2]
    TCHECK  r2, 0x1122
    strh    r0, [r7, #20]
    ldrh    r2, [r7, #20]
    TCHECK  r2, 0xAABB
    POOL
    sub     sp, #8
    str     r0, [sp, #4]
    ldr     r2, [sp, #4]
    TCHECK  r2, 0x8899AABB
    add     r3, sp, #4
    TCHECK  r3, STACK_SYS - 40
    add     sp, #8
    mov     r3, sp
    TCHECK  r3, STACK_SYS - 36

@ --- format 12: ADD Rd, PC adds to the word-aligned PC ---
    .align  2
    nop
add_pc_imm_site:
    add     r0, pc, #8
    TCHECK  r0, add_pc_imm_site + 10
add_pc_imm_site2:                   @ word-aligned
    add     r0, pc, #8
    TCHECK  r0, add_pc_imm_site2 + 12
    POOL

@ --- format 14: push and pop ---
    movs    r4, #0x44
    movs    r5, #0x55
    push    {r4, r5}
    ldr     r2, [sp]
    TCHECK  r2, 0x44
    pop     {r2, r3}
    TCHECK  r2, 0x44
    TCHECK  r3, 0x55
    mov     r3, sp
    TCHECK  r3, STACK_SYS - 36
    movs    r5, #0
    bl      pop_pc_sub              @ returns by POP {PC}
    TCHECK  r5, 3

@ --- format 15: multiple load and store ---
    adds    r0, r7, #0
    movs    r1, #1
    movs    r2, #2
    stmia   r0!, {r1, r2}
    TCHECK  r0, SCRATCH + 8
    adds    r0, r7, #0
    ldmia   r0!, {r3, r4}
    TCHECK  r0, SCRATCH + 8
    TCHECK  r3, 1
    TCHECK  r4, 2
    adds    r0, r7, #0
    .inst.n 0xC803                  @ ldmia r0!, {r0, r1}: the loaded R0 stays
    TCHECK  r0, 1
    TCHECK  r1, 2
    adds    r0, r7, #0
    .inst.n 0xC003                  @ stmia r0!, {r0, r1}: R0 first, stores the old base
    TCHECK  r0, SCRATCH + 8
    ldr     r2, [r7]
    TCHECK  r2, SCRATCH
    POOL

@ --- formats 16, 18 and 19: branches ---
    movs    r0, #0
    cmp     r0, #0
    beq     1f
    movs    r0, #1
1:  TCHECK  r0, 0
    movs    r1, #0
    cmp     r0, #0
    bne     2f
    adds    r1, #1
2:  TCHECK  r1, 1
    movs    r0, #1
    negs    r0, r0
    cmp     r0, #0
    bge     3f                      @ -1 < 0: not taken
    blt     4f
3:  movs    r1, #9
4:  TCHECK  r1, 1
    b       5f
    movs    r1, #9
5:  TCHECK  r1, 1
    bl      link_sub
bl_return:
    TCHECK  r3, bl_return + 1       @ LR has bit 0 set
    ldr     r0, =thumb_done
    bx      r0
    POOL

    .thumb
mov_pc_lr_sub:
    movs    r5, #2
    mov     pc, lr
pop_pc_sub:
    push    {lr}
    movs    r5, #3
    pop     {pc}
link_sub:
    mov     r3, lr
    bx      lr

    .arm
    .align  2
arm_island:
    mov     r5, #1
    ldr     r0, =from_arm + 1
    bx      r0
thumb_done:                         @ after every check, so FINISH sees the final count
    FINISH
    .ltorg
