@ Start-up, vectors and check helpers shared by the self-checking interpreter programs. A
@ program supplies test_main (ARM, entered in System mode, returns its declared check count in
@ r0 through FINISH) and may replace und_handler and swi_handler.
    .include "check.inc"

    .section .vectors, "ax"
    .arm
    .global _reset
_reset:
    b       reset_handler
    b       und_handler
    b       swi_handler
    b       unexpected_vector       @ prefetch abort
    b       unexpected_vector       @ data abort
    b       unexpected_vector       @ reserved
    b       unexpected_vector       @ IRQ
    b       unexpected_vector       @ FIQ

    .text
    .arm
reset_handler:
    MODE    MODE_FIQ
    ldr     sp, =STACK_FIQ
    MODE    MODE_IRQ
    ldr     sp, =STACK_IRQ
    MODE    MODE_ABT
    ldr     sp, =STACK_ABT
    MODE    MODE_UND
    ldr     sp, =STACK_UND
    MODE    MODE_SVC
    ldr     sp, =STACK_SVC
    MODE    MODE_SYS
    ldr     sp, =STACK_SYS

    ldr     r0, =RESULTS
    mov     r1, #0
    ldr     r2, =RESULTS_WORDS
1:  str     r1, [r0], #4
    subs    r2, r2, #1
    bne     1b

    bl      test_main
    ldr     r1, =RESULTS
    str     r0, [r1, #12]
    ldr     r0, =DONE_MARKER
    str     r0, [r1]
halt:
    b       halt

unexpected_vector:
    ldr     r0, =RESULTS
    ldr     r1, =BAD_VECTOR
    str     r1, [r0]
    b       halt

    .weak und_handler
und_handler:
    b       unexpected_vector
    .weak swi_handler
swi_handler:
    b       unexpected_vector

@ r0 actual, r1 expected, r2 check id. Keeps r4-r14 and the flags.
    .global check_word
check_word:
    mrs     r3, cpsr
    stmdb   sp!, {r3, r4}
    ldr     r4, =RESULTS
    cmp     r0, r1
    ldreq   r3, [r4, #4]
    addeq   r3, r3, #1
    streq   r3, [r4, #4]
    beq     2f
    ldr     r3, [r4, #8]
    add     r3, r3, #1
    str     r3, [r4, #8]
    cmp     r3, #MAX_FAILURES
    bhi     2f
    add     r3, r4, r3, lsl #4
    str     r2, [r3]
    str     r0, [r3, #4]
    str     r1, [r3, #8]
2:  ldmia   sp!, {r3, r4}
    msr     cpsr_f, r3
    bx      lr

@ r1 expected nibble, r2 check id.
    .global check_flags
check_flags:
    mrs     r0, cpsr
    mov     r0, r0, lsr #28
    b       check_word

@ Thumb entries: switch to ARM with bx pc (word-aligned), return with bx lr to Thumb.
    .thumb
    .align  2
    .global t_check_word
    .thumb_func
t_check_word:
    bx      pc
    nop
    .arm
    b       check_word

    .thumb
    .align  2
    .global t_check_flags
    .thumb_func
t_check_flags:
    bx      pc
    nop
    .arm
    b       check_flags

    .thumb
    .align  2
    .global t_set_flags
    .thumb_func
t_set_flags:
    bx      pc
    nop
    .arm
    msr     cpsr_f, r0
    bx      lr
    .ltorg
