@ ARM single loads and stores of every width, immediate and register offsets with each shift,
@ pre- and post-indexed, with and without write-back, and swaps, all at aligned addresses.
@ Loads use r8 = load_area + 32 as the base and r9 as the offset register; stores write r11
@ (0xDEADBEEF) or r14 (0x87654321) around r8 = store_area + 16 and the block then reads
@ store_area +0..+31 back into r0-r7.
    .include "harness.inc"
    .text
    .arm

.macro LOAD offset, insn:vararg
    BLOCK   "\insn with r9=\offset", 0
    ldr     r8, =load_area + 32
    ldr     r9, =\offset
    \insn
    END_BLOCK
.endm

.macro STORE offset, insn:vararg
    BLOCK   "\insn with r9=\offset", 0
    ldr     r12, =store_area
    add     r8, r12, #16
    ldr     r9, =\offset
    \insn
    ldmia   r12, {r0-r7}
    END_BLOCK
.endm

    .global blocks
blocks:
    LOAD    0, ldr r7, [r8]
    LOAD    0, ldr r7, [r8, #4]
    LOAD    0, ldr r7, [r8, #-4]
    LOAD    0, ldr r7, [r8, #28]
    LOAD    0, ldr r7, [r8, #-32]
    LOAD    0, ldr r7, [r8, #8]!
    LOAD    0, ldr r7, [r8, #-12]!
    LOAD    0, ldr r7, [r8], #12
    LOAD    0, ldr r7, [r8], #-16
    LOAD    8, ldr r7, [r8, r9]
    LOAD    8, ldr r7, [r8, -r9]
    LOAD    20, ldr r7, [r8, r9]!
    LOAD    20, ldr r7, [r8, -r9]!
    LOAD    4, ldr r7, [r8], r9
    LOAD    4, ldr r7, [r8], -r9
    LOAD    3, ldr r7, [r8, r9, lsl #2]
    LOAD    2, ldr r7, [r8, -r9, lsl #3]!
    LOAD    16, ldr r7, [r8, r9, lsr #2]
    LOAD    0xFFFFFFF0, ldr r7, [r8, r9, asr #2]
    LOAD    8, ldr r7, [r8, r9, ror #1]
    LOAD    16, ldr r7, [r8, r9, rrx]
    LOAD    0xFFFFFFFF, ldr r7, [r8, r9, lsr #32]
    LOAD    0x7FFFFFFF, ldr r7, [r8, r9, asr #32]
    LOAD    12, ldr r7, [r8], r9, lsl #1
    LOAD    0, ldr r7, [pc, #-8]
    LOAD    0, ldrt r7, [r8], #4

    LOAD    0, ldrb r7, [r8]
    LOAD    0, ldrb r7, [r8, #3]
    LOAD    0, ldrb r7, [r8, #-31]
    LOAD    0, ldrb r7, [r8, #-30]!
    LOAD    0, ldrb r7, [r8], #-29
    LOAD    5, ldrb r7, [r8, -r9]
    LOAD    7, ldrb r7, [r8, r9]!
    LOAD    0x80000000, ldrb r7, [r8, r9, asr #32]
    LOAD    0xFFFFFFFD, ldrb r7, [r8, r9, lsl #1]
    LOAD    3, ldrb r7, [r8], -r9, lsl #3
    LOAD    0, ldrbt r7, [r8], #-1

    LOAD    0, ldrh r7, [r8]
    LOAD    0, ldrh r7, [r8, #-30]
    LOAD    0, ldrh r7, [r8, #-26]!
    LOAD    0, ldrh r7, [r8], #6
    LOAD    6, ldrh r7, [r8, -r9]
    LOAD    10, ldrh r7, [r8, -r9]!
    LOAD    2, ldrh r7, [r8], r9
    LOAD    0, ldrsh r7, [r8, #-20]
    LOAD    0, ldrsh r7, [r8, #-18]
    LOAD    0, ldrsh r7, [r8, #-4]!
    LOAD    2, ldrsh r7, [r8], -r9
    LOAD    28, ldrsh r7, [r8, -r9]
    LOAD    0, ldrsb r7, [r8, #-32]
    LOAD    0, ldrsb r7, [r8, #-31]
    LOAD    0, ldrsb r7, [r8, #-29]!
    LOAD    0, ldrsb r7, [r8], #1
    LOAD    30, ldrsb r7, [r8, -r9]
    LOAD    5, ldrsb r7, [r8, r9]!

    @ Loads whose Rd is the offset register, or the base without write-back.
    LOAD    4, ldr r9, [r8, r9]
    LOAD    0, ldr r8, [r8, #4]
    LOAD    0, ldrsb r8, [r8, #-32]

    STORE   0, str r11, [r8]
    STORE   0, str r14, [r8, #4]
    STORE   0, str r11, [r8, #-16]!
    STORE   0, str r14, [r8], #8
    STORE   4, str r11, [r8, r9]!
    STORE   2, str r14, [r8, -r9, lsl #2]
    STORE   8, str r11, [r8], -r9
    STORE   0, str r8, [r8, #12]
    STORE   0, strt r14, [r8], #4
    STORE   0, strb r11, [r8, #1]
    STORE   0, strb r14, [r8, #-13]
    STORE   3, strb r11, [r8, r9]!
    STORE   0, strb r14, [r8], #-5
    STORE   0x80000000, strb r11, [r8, r9, asr #32]
    STORE   0, strbt r11, [r8], #2
    STORE   0, strh r11, [r8, #2]
    STORE   0, strh r14, [r8, #-10]!
    STORE   6, strh r11, [r8], r9
    STORE   14, strh r14, [r8, -r9]

    BLOCK   "swp of a word", 0
    ldr     r12, =store_area
    add     r8, r12, #8
    swp     r9, r11, [r8]
    ldmia   r12, {r0-r7}
    END_BLOCK
    BLOCK   "swp with Rd equal to Rm", 0
    ldr     r12, =store_area
    add     r8, r12, #12
    swp     r14, r14, [r8]
    ldmia   r12, {r0-r7}
    END_BLOCK
    BLOCK   "swpb", 0
    ldr     r12, =store_area
    add     r8, r12, #5
    swpb    r9, r11, [r8]
    ldmia   r12, {r0-r7}
    END_BLOCK

    @ A condition that fails skips the access and the write-back.
    BLOCK   "ldrne and streq with Z set", ZF
    ldr     r12, =store_area
    add     r8, r12, #16
    ldrne   r9, [r8], #4
    streq   r11, [r8, #4]!
    strne   r14, [r8, #4]!
    ldmia   r12, {r0-r7}
    END_BLOCK

    b       finish
