@ Processor modes: R13/R14 banked in all six banks and R8-R12 for FIQ, status transfers (the
@ User-mode MSR limit, SPSR access, the field masks), SWI entry from ARM and Thumb and the
@ undefined-instruction entry with their returns (MOVS PC, LR and LDM ^), and SUBS PC, LR, #4.
    .include "check.inc"
    .equ MAILBOX, SCRATCH + 0x200   @ handlers leave: comment, SPSR, LR, CPSR

.macro TAG_MODE mode, tag
    MODE    \mode
    ldr     lr, =\tag
.endm

.macro CHECK_MODE mode, tag, stack
    MODE    \mode
    CHECK   lr, \tag
    mov     r0, sp
    CHECK   r0, \stack
.endm

    .text
    .arm
    .global test_main
test_main:
    stmdb   sp!, {r4-r11, lr}
    mov     r11, sp

@ --- banked registers ---
    mov     r8, #0x08
    mov     r9, #0x09
    mov     r10, #0x0A
    mov     r12, #0x0C
    TAG_MODE MODE_FIQ, 0xE1
    mov     r8, #0xF8
    mov     r9, #0xF9
    mov     r10, #0xFA
    mov     r11, #0xFB
    mov     r12, #0xFC
    TAG_MODE MODE_IRQ, 0xE2
    TAG_MODE MODE_SVC, 0xE3
    TAG_MODE MODE_ABT, 0xE4
    TAG_MODE MODE_UND, 0xE5
    MODE    MODE_SYS
    CHECK   r8, 0x08                @ FIQ's R8-R12 went into its own bank
    CHECK   r11, STACK_SYS - 36
    CHECK   r12, 0x0C
    CHECK_MODE MODE_UND, 0xE5, STACK_UND
    CHECK_MODE MODE_ABT, 0xE4, STACK_ABT
    CHECK_MODE MODE_SVC, 0xE3, STACK_SVC
    CHECK_MODE MODE_IRQ, 0xE2, STACK_IRQ
    CHECK   r9, 0x09
    CHECK_MODE MODE_FIQ, 0xE1, STACK_FIQ
    CHECK   r8, 0xF8
    CHECK   r11, 0xFB
    CHECK   r12, 0xFC
    MODE    MODE_SYS
    CHECK   r10, 0x0A
    mov     r0, sp
    CHECK   r0, STACK_SYS - 36      @ System and User share a bank
    POOL

@ --- status transfers ---
    MODE    MODE_SVC
    SET_FLAGS NF | CF
    mrs     r0, cpsr
    CHECK   r0, 0xA00000D3
    ldr     r0, =0x5000001F
    msr     spsr_fsxc, r0
    mrs     r1, spsr
    CHECK   r1, 0x5000001F
    msr     spsr_f, #0x90000000     @ the flags byte only
    mrs     r1, spsr
    CHECK   r1, 0x9000001F
    msr     spsr_c, #0x10
    mrs     r1, spsr
    CHECK   r1, 0x90000010
    MODE    MODE_IRQ
    mrs     r1, spsr                @ every privileged mode has its own SPSR
    CHECK   r1, 0
    MODE    MODE_SYS
    SET_FLAGS 0
    msr     cpsr_c, #MODE_USR
    msr     cpsr_c, #MODE_SVC       @ User mode cannot leave by MSR
    mrs     r0, cpsr
    CHECK   r0, 0x00000010
    ldr     r0, =0x60000000 | MODE_SYS
    msr     cpsr_fc, r0
    mrs     r0, cpsr                @ ... but it can set the flags
    CHECK   r0, 0x60000010
    mov     r0, #0
    swi     #1                      @ back to System through the handler
after_swi_1:
    mrs     r0, cpsr
    CHECK   r0, 0x6000001F          @ flags kept from the SPSR
    ldr     r4, =MAILBOX
    ldr     r0, [r4]
    CHECK   r0, 1
    ldr     r0, [r4, #4]
    CHECK   r0, 0x60000010          @ SPSR_svc: the User-mode status
    ldr     r0, [r4, #8]
    CHECK   r0, after_swi_1         @ LR_svc: the instruction after the SWI
    ldr     r0, [r4, #12]
    CHECK   r0, 0x60000093          @ Supervisor, IRQ masked, FIQ as before, ARM
    POOL

@ --- SWI with a 24-bit comment, from System mode ---
    SET_FLAGS ZF | VF
    swi     #0x123456
after_swi_2:
    CHECK_FLAGS ZF | VF
    ldr     r0, [r4]
    CHECK   r0, 0x123456
    ldr     r0, [r4, #4]
    CHECK   r0, 0x5000001F          @ interrupts were left enabled by the SWI 1 return
    ldr     r0, [r4, #8]
    CHECK   r0, after_swi_2

@ --- SWI from Thumb code: LR is the next halfword, the return restores Thumb state ---
    ldr     r0, =thumb_swi + 1
    bx      r0
    .thumb
thumb_swi:
    swi     #0x42
after_swi_3:
    mov     r0, pc                  @ still Thumb: reads its address + 4
    TCHECK  r0, after_swi_3 + 4
    ldr     r0, =back_to_arm
    bx      r0
    .align  2
    POOL
    .arm
back_to_arm:
    ldr     r0, [r4]
    CHECK   r0, 0x42
    ldr     r0, [r4, #4]
    CHECK   r0, 0x5000003F          @ System, Thumb, flags as set before the switch
    ldr     r0, [r4, #8]
    CHECK   r0, after_swi_3

@ --- undefined instruction: entry, and return through LDM ^ ---
    SET_FLAGS CF
undefined_site:
    .inst   0xE7F000F0              @ permanently undefined
    CHECK_FLAGS CF
    ldr     r0, [r4, #4]
    CHECK   r0, 0x2000001F
    ldr     r0, [r4, #8]
    CHECK   r0, undefined_site + 4
    ldr     r0, [r4, #12]
    CHECK   r0, 0x2000009B          @ Undefined, IRQ masked, FIQ as before
    SET_FLAGS 0
    .inst   0x07F000F0              @ the same with condition EQ: fails, skipped
    ldr     r0, [r4, #8]
    CHECK   r0, undefined_site + 4  @ the handler did not run again
    POOL

@ --- SUBS PC, LR, #4 from IRQ mode ---
    MODE    MODE_IRQ
    ldr     r0, =0x3000001F         @ back to System with Z and C
    msr     spsr_fsxc, r0
    ldr     lr, =irq_return + 4
    ldr     sp, =STACK_IRQ - 0x40   @ IRQ's own SP, to see that it stays banked
    subs    pc, lr, #4
    b       fail_here
irq_return:
    mrs     r0, cpsr
    CHECK   r0, 0x3000001F
    mov     r0, sp
    CHECK   r0, STACK_SYS - 36
    MODE    MODE_IRQ
    mov     r0, sp
    MODE    MODE_SYS
    CHECK   r0, STACK_IRQ - 0x40
    FINISH
fail_here:
    mov     r0, #0
    CHECK   r0, 0xFA11
    FINISH
    .ltorg

@ SWI: note comment, SPSR, LR and CPSR; SWI 1 returns into System mode.
    .global swi_handler
swi_handler:
    stmdb   sp!, {r0-r3}
    mrs     r1, spsr
    tst     r1, #PSR_T
    ldrhne  r2, [lr, #-2]
    andne   r2, r2, #0xFF
    ldreq   r2, [lr, #-4]
    biceq   r2, r2, #0xFF000000
    ldr     r3, =MAILBOX
    str     r2, [r3]
    str     r1, [r3, #4]
    str     lr, [r3, #8]
    mrs     r0, cpsr
    str     r0, [r3, #12]
    cmp     r2, #1
    biceq   r1, r1, #0x1F
    orreq   r1, r1, #MODE_SYS
    msreq   spsr_c, r1
    ldmia   sp!, {r0-r3}
    movs    pc, lr

@ Undefined instruction: note SPSR, LR and CPSR, return through LDM ^.
    .global und_handler
und_handler:
    stmdb   sp!, {r0-r3, lr}
    ldr     r3, =MAILBOX
    mrs     r1, spsr
    str     r1, [r3, #4]
    str     lr, [r3, #8]
    mrs     r0, cpsr
    str     r0, [r3, #12]
    ldmia   sp!, {r0-r3, pc}^
    .ltorg
