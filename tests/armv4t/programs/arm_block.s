@ Block transfers: the four addressing modes with and without write-back, the empty list, the
@ base inside the list (stored first or not, loaded), R15 stored and loaded, and the S-bit
@ transfers of the User bank from Supervisor and FIQ mode.
    .include "check.inc"
    .text
    .arm
    .global test_main
test_main:
    stmdb   sp!, {r4-r11, lr}
    ldr     r4, =SCRATCH + 0x100    @ middle of a cleared area
    mov     r0, #1
    mov     r1, #2
    mov     r2, #3
    mov     r3, #4

@ --- addressing modes: the registers always go to ascending addresses ---
    mov     r5, r4
    stmia   r5!, {r0-r3}
    CHECK   r5, SCRATCH + 0x110
    ldr     r6, [r4]
    CHECK   r6, 1
    ldr     r6, [r4, #12]
    CHECK   r6, 4
    mov     r5, r4
    stmib   r5, {r0-r3}             @ no write-back
    CHECK   r5, SCRATCH + 0x100
    ldr     r6, [r4, #4]
    CHECK   r6, 1
    ldr     r6, [r4, #16]
    CHECK   r6, 4
    stmda   r5!, {r0-r3}
    CHECK   r5, SCRATCH + 0xF0
    ldr     r6, [r4, #-12]
    CHECK   r6, 1
    ldr     r6, [r4]
    CHECK   r6, 4
    mov     r5, r4
    stmdb   r5!, {r0, r2}
    CHECK   r5, SCRATCH + 0xF8
    ldr     r6, [r4, #-8]
    CHECK   r6, 1
    ldr     r6, [r4, #-4]
    CHECK   r6, 3
    ldmia   r5!, {r6, r7}           @ reads back what stmdb wrote
    CHECK   r5, SCRATCH + 0x100
    CHECK   r6, 1
    CHECK   r7, 3
    ldmdb   r5, {r6-r9}             @ +F0 (never written) .. +FC
    CHECK   r6, 0
    CHECK   r7, 1
    CHECK   r8, 1
    CHECK   r9, 3
    mov     r5, r4
    ldmib   r5!, {r6, r7}           @ +4, +8
    CHECK   r5, SCRATCH + 0x108
    CHECK   r6, 1
    CHECK   r7, 2
    ldmda   r5!, {r6, r7}           @ +4, +8 again
    CHECK   r5, SCRATCH + 0x100
    CHECK   r6, 1
    CHECK   r7, 2
    POOL

@ --- empty list: R15 alone, the base moves by 0x40 ---
    mov     r5, r4
empty_ia:
    .inst   0xE8A50000              @ stmia r5!, {}
    CHECK   r5, SCRATCH + 0x140
    ldr     r6, [r4]
    CHECK   r6, empty_ia + 12
    mov     r5, r4
empty_ib:
    .inst   0xE9A50000              @ stmib r5!, {}
    CHECK   r5, SCRATCH + 0x140
    ldr     r6, [r4, #4]
    CHECK   r6, empty_ib + 12
    mov     r5, r4
empty_da:
    .inst   0xE8250000              @ stmda r5!, {}
    CHECK   r5, SCRATCH + 0xC0
    ldr     r6, [r4, #-0x3C]
    CHECK   r6, empty_da + 12
    mov     r5, r4
empty_db:
    .inst   0xE9250000              @ stmdb r5!, {}
    CHECK   r5, SCRATCH + 0xC0
    ldr     r6, [r4, #-0x40]
    CHECK   r6, empty_db + 12
    ldr     r0, =empty_load_1
    str     r0, [r4]
    mov     r5, r4
    .inst   0xE8B50000              @ ldmia r5!, {}: jumps through [r5]
    b       fail_here
empty_load_1:
    CHECK   r5, SCRATCH + 0x140
    ldr     r0, =empty_load_2
    str     r0, [r4, #-0x40]
    mov     r5, r4
    .inst   0xE9350000              @ ldmdb r5!, {}: jumps through [r5 - 0x40]
    b       fail_here
empty_load_2:
    CHECK   r5, SCRATCH + 0xC0
    POOL

@ --- the base inside the list ---
    mov     r0, #0x77
    mov     r1, r4
    .inst   0xE8A10003              @ stmia r1!, {r0, r1}: R1 is not first, stores the final base
    CHECK   r1, SCRATCH + 0x108
    ldr     r6, [r4, #4]
    CHECK   r6, SCRATCH + 0x108
    mov     r0, r4
    .inst   0xE8A00003              @ stmia r0!, {r0, r1}: R0 is first, stores its old value
    CHECK   r0, SCRATCH + 0x108
    ldr     r6, [r4]
    CHECK   r6, SCRATCH + 0x100
    mov     r6, #0x55
    str     r6, [r4]
    mov     r0, r4
    .inst   0xE8B00003              @ ldmia r0!, {r0, r1}: the loaded value stays, no write-back
    CHECK   r0, 0x55
    mov     r1, r4
    .inst   0xE8B10003              @ ldmia r1!, {r0, r1}
    CHECK   r1, SCRATCH + 0x108
    CHECK   r0, 0x55

@ --- R15 in the list ---
pc_store:
    .inst   0xE8848000              @ stmia r4, {pc}
    ldr     r6, [r4]
    CHECK   r6, pc_store + 12
    ldr     r0, =pc_load + 2        @ an ARM load into R15 clears both low bits
    mov     r1, #0x99
    str     r1, [r4]
    str     r0, [r4, #4]
    mov     r5, #0
    ldmia   r4, {r5, pc}
    b       fail_here
    .inst   0                       @ pc_load - 4: never reached
pc_load:
    CHECK   r5, 0x99
    POOL

@ --- S bit: the User bank from privileged modes ---
    mov     r11, sp                 @ System: keep test_main's SP, set the User R8, R13, R14
    mov     r8, #0x88
    ldr     sp, =0x13131313
    ldr     lr, =0x14141414
    MODE    MODE_SVC
    mov     r5, r4
    stmia   r5, {r8, r13, r14}^     @ the User R13 and R14, not Supervisor's
    ldr     r6, [r4]
    CHECK   r6, 0x88
    ldr     r6, [r4, #4]
    CHECK   r6, 0x13131313
    ldr     r6, [r4, #8]
    CHECK   r6, 0x14141414
    ldr     r0, =0x31313131
    ldr     r1, =0x41414141
    stmia   r4, {r0, r1}
    ldmia   r4, {r13, r14}^         @ loads the User bank; Supervisor's SP stays
    mov     r0, sp
    CHECK   r0, STACK_SVC
    MODE    MODE_FIQ
    ldr     r8, =0xF1F1F1F1         @ FIQ's own R8
    stmia   r4, {r8}^               @ stores the User R8
    ldr     r6, [r4]
    CHECK   r6, 0x88
    ldr     r0, =0x8888
    str     r0, [r4]
    ldmia   r4, {r8}^               @ loads the User R8; FIQ's stays
    CHECK   r8, 0xF1F1F1F1
    MODE    MODE_SYS
    mov     r0, sp
    mov     r1, lr
    mov     sp, r11
    CHECK   r8, 0x8888
    CHECK   r0, 0x31313131
    CHECK   r1, 0x41414141
    FINISH
fail_here:
    mov     r0, #0
    CHECK   r0, 0xFA11
    FINISH
    .ltorg
