@ Single loads and stores: rotated word loads, halfword and signed loads at odd addresses, the
@ store masks, every addressing form of the word/byte and halfword/signed classes (immediate
@ and register, pre and post, up and down, write-back), the base/destination overlap rules,
@ R15 as base, offset, stored value and destination, and SWP/SWPB.
    .include "check.inc"
    .text
    .arm
    .global test_main
test_main:
    stmdb   sp!, {r4-r11, lr}
    ldr     r4, =SCRATCH
    ldr     r0, =0x11223344
    str     r0, [r4]
    ldr     r0, =0x8899AABB
    str     r0, [r4, #4]

@ --- rotated word loads ---
    ldr     r0, [r4]
    CHECK   r0, 0x11223344
    add     r1, r4, #1
    ldr     r0, [r1]
    CHECK   r0, 0x44112233
    ldr     r0, [r4, #2]
    CHECK   r0, 0x33441122
    ldr     r0, [r4, #3]
    CHECK   r0, 0x22334411

@ --- bytes and halfwords ---
    ldrb    r0, [r4, #3]
    CHECK   r0, 0x11
    ldrsb   r0, [r4, #7]
    CHECK   r0, 0xFFFFFF88
    ldrsb   r0, [r4, #1]
    CHECK   r0, 0x33
    ldrh    r0, [r4, #2]
    CHECK   r0, 0x1122
    ldrh    r0, [r4, #1]            @ odd: the aligned halfword rotated right by 8
    CHECK   r0, 0x44000033
    ldrsh   r0, [r4, #6]
    CHECK   r0, 0xFFFF8899
    ldrsh   r0, [r4, #5]            @ odd: the byte at that address, sign-extended
    CHECK   r0, 0xFFFFFFAA
    ldrsh   r0, [r4, #3]
    CHECK   r0, 0x11

@ --- stores ignore the low address bits they cannot use ---
    ldr     r0, =0x12345678
    str     r0, [r4, #10]           @ word at +8, unrotated
    ldr     r1, [r4, #8]
    CHECK   r1, 0x12345678
    strh    r0, [r4, #13]           @ halfword at +12
    ldr     r1, [r4, #12]
    CHECK   r1, 0x00005678
    strb    r0, [r4, #15]
    ldr     r1, [r4, #12]
    CHECK   r1, 0x78005678
    POOL

@ --- addressing: immediate, word and byte ---
    add     r5, r4, #8
    ldr     r0, [r5, #-8]
    CHECK   r0, 0x11223344
    CHECK   r5, SCRATCH + 8
    ldr     r0, [r5, #-4]!
    CHECK   r0, 0x8899AABB
    CHECK   r5, SCRATCH + 4
    ldr     r0, [r5], #-4
    CHECK   r0, 0x8899AABB
    CHECK   r5, SCRATCH
    ldrb    r0, [r5], #1
    CHECK   r0, 0x44
    CHECK   r5, SCRATCH + 1
    ldrb    r0, [r5, #1]!
    CHECK   r0, 0x22
    CHECK   r5, SCRATCH + 2
    ldrt    r0, [r5], #2            @ post-indexed with W: an ordinary load here
    CHECK   r0, 0x33441122
    CHECK   r5, SCRATCH + 4

@ --- addressing: register offsets with shifts ---
    mov     r5, r4
    mov     r6, #1
    ldr     r0, [r5, r6, lsl #2]
    CHECK   r0, 0x8899AABB
    mov     r6, #16
    ldr     r0, [r5, r6, lsr #2]!
    CHECK   r0, 0x8899AABB
    CHECK   r5, SCRATCH + 4
    mov     r6, #0x80000000
    ldr     r0, [r5, r6, lsr #32]   @ LSR #32: offset 0
    CHECK   r0, 0x8899AABB
    ldr     r0, [r5, r6, asr #32]   @ ASR #32 of a negative: offset -1
    CHECK   r0, 0x22334411
    mov     r6, #0x1
    ldr     r0, [r5, -r6, ror #30]  @ 1 ror 30 = 4, subtracted
    CHECK   r0, 0x11223344
    SET_FLAGS 0
    mov     r6, #8
    ldr     r0, [r5, -r6, rrx]      @ C clear: offset 4
    CHECK   r0, 0x11223344
    ldr     r7, =SCRATCH + 0x80000000
    SET_FLAGS CF
    ldr     r0, [r7, r6, rrx]       @ C set: offset 0x80000004, the sum wraps into scratch
    CHECK   r0, 0x8899AABB
    SET_FLAGS 0
    mov     r6, #8
    ldr     r0, [r5], -r6, lsr #1
    CHECK   r0, 0x8899AABB
    CHECK   r5, SCRATCH
    POOL

@ --- addressing: halfword class, every form ---
    add     r5, r4, #4
    ldrh    r0, [r5, #-2]
    CHECK   r0, 0x1122
    ldrh    r0, [r5, #2]!
    CHECK   r0, 0x8899
    CHECK   r5, SCRATCH + 6
    ldrh    r0, [r5], #-6
    CHECK   r0, 0x8899
    CHECK   r5, SCRATCH
    mov     r6, #6
    ldrsh   r0, [r5, r6]
    CHECK   r0, 0xFFFF8899
    ldrsh   r0, [r5, r6]!
    CHECK   r5, SCRATCH + 6
    mov     r6, #2
    ldrsb   r0, [r5, -r6]!
    CHECK   r0, 0xFFFFFFBB
    CHECK   r5, SCRATCH + 4
    ldrsb   r0, [r5], -r6
    CHECK   r0, 0xFFFFFFBB
    CHECK   r5, SCRATCH + 2
    ldrsh   r0, [r5], #4
    CHECK   r0, 0x1122
    CHECK   r5, SCRATCH + 6
    ldr     r0, =0xCAFEF00D
    strh    r0, [r5, #10]!          @ +16
    CHECK   r5, SCRATCH + 16
    strh    r0, [r5], -r6           @ +16 again, base to +14
    CHECK   r5, SCRATCH + 14
    strh    r0, [r5, r6]            @ +16 once more
    ldr     r1, [r4, #16]
    CHECK   r1, 0x0000F00D
    ldrh    r1, [r4, #16]
    CHECK   r1, 0xF00D
    POOL

@ --- base and destination overlap ---
    str     r4, [r4, #32]           @ the word at +32 holds the scratch address
    add     r5, r4, #28
    .inst   0xE5B55004              @ ldr r5, [r5, #4]!: the loaded value wins over write-back
    CHECK   r5, SCRATCH
    add     r5, r4, #32
    .inst   0xE4955004              @ ldr r5, [r5], #4
    CHECK   r5, SCRATCH
    add     r5, r4, #40
    .inst   0xE5A55004              @ str r5, [r5, #4]!: stores the old base, then writes back
    CHECK   r5, SCRATCH + 44
    ldr     r0, [r4, #44]
    CHECK   r0, SCRATCH + 40

@ --- R15 as base, offset, stored value and destination ---
pc_base:
    ldr     r0, [pc, #-8]           @ reads the instruction itself
    CHECK   r0, 0xE51F0008
    adr     r2, pc_offset
    add     r2, r2, #8
    sub     r1, r4, r2              @ r1 + (pc_offset + 8) = scratch
pc_offset:
    .inst   0xE791000F              @ ldr r0, [r1, pc]: the offset register reads as pc + 8
    CHECK   r0, 0x11223344
pc_store:
    str     pc, [r4, #48]           @ stores its address + 12
    ldr     r0, [r4, #48]
    CHECK   r0, pc_store + 12
    ldr     r0, =pc_load_target + 3
    str     r0, [r4, #52]
    mov     r6, #0
    ldr     pc, [r4, #52]           @ an ARM load into R15 clears both low bits
    mov     r6, #1
pc_load_target:
    CHECK   r6, 0
    POOL

@ --- swaps ---
    ldr     r0, =0x11223344
    str     r0, [r4, #64]
    add     r1, r4, #64
    ldr     r2, =0xA5A5A5A5
    swp     r3, r2, [r1]
    CHECK   r3, 0x11223344
    ldr     r0, [r4, #64]
    CHECK   r0, 0xA5A5A5A5
    mov     r2, #0x5A
    swpb    r3, r2, [r1]
    CHECK   r3, 0xA5
    ldr     r0, [r4, #64]
    CHECK   r0, 0xA5A5A55A
    swp     r2, r2, [r1]            @ same register: stores the old value, loads the old word
    CHECK   r2, 0xA5A5A55A
    ldr     r0, [r4, #64]
    CHECK   r0, 0x5A
    ldr     r0, =0x11223344
    str     r0, [r4, #64]
    add     r1, r4, #65
    mov     r2, #7
    swp     r3, r2, [r1]            @ unaligned: rotated like LDR, stored aligned
    CHECK   r3, 0x44112233
    ldr     r0, [r4, #64]
    CHECK   r0, 7
    FINISH
    .ltorg
