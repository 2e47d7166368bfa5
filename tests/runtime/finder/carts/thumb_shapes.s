@ Thumb code shapes the function finder must recognise. Every label a test looks up is a plain
@ symbol; the tests read their addresses from the linked ELF, never from the finder's output.
    .syntax unified
    .text
    .thumb

@ Bounded switch: CMP/BHI to the default, scaled index added to the table address, then a MOV
@ to the pc through the loaded word. Six cases; a seventh valid word follows the table so that
@ reading past the bound would be visible.
    .align 2
    .global t_switch_hi
    .thumb_func
t_switch_hi:
    cmp     r0, #5
    bhi     t_switch_hi_default
    lsls    r0, r0, #2
    ldr     r1, =t_switch_hi_table
    adds    r0, r0, r1
    ldr     r0, [r0]
t_switch_hi_site:
    mov     pc, r0
t_switch_hi_default:
    movs    r0, #0
    bx      lr
    .ltorg
t_switch_hi_table:
    .word   t_hi_case0, t_hi_case1, t_hi_case2, t_hi_case3, t_hi_case4, t_hi_case5
    .word   t_hi_case0
t_hi_case0:
    movs    r0, #10
    bx      lr
t_hi_case1:
    movs    r0, #11
    bx      lr
t_hi_case2:
    movs    r0, #12
    bx      lr
t_hi_case3:
    movs    r0, #13
    bx      lr
t_hi_case4:
    movs    r0, #14
    bx      lr
t_hi_case5:
    movs    r0, #15
    bx      lr
t_hi_cases_end:

@ The same dispatch reached through BLS: the bound belongs to the branch target, not to the
@ code that falls through.
    .align 2
    .global t_switch_ls
    .thumb_func
t_switch_ls:
    cmp     r0, #3
    bls     t_switch_ls_dispatch
    movs    r0, #0
    bx      lr
t_switch_ls_dispatch:
    lsls    r0, r0, #2
    ldr     r1, =t_switch_ls_table
    adds    r0, r0, r1
    ldr     r0, [r0]
t_switch_ls_site:
    mov     pc, r0
    .ltorg
t_switch_ls_table:
    .word   t_ls_case0, t_ls_case1, t_ls_case2, t_ls_case3
    .word   t_ls_case0
t_ls_case0:
    movs    r0, #20
    bx      lr
t_ls_case1:
    movs    r0, #21
    bx      lr
t_ls_case2:
    movs    r0, #22
    bx      lr
t_ls_case3:
    movs    r0, #23
    bx      lr

@ Unbounded switch whose table ends at a zero word: two entries.
    .align 2
    .global t_switch_open
    .thumb_func
t_switch_open:
    lsls    r0, r0, #2
    ldr     r1, =t_switch_open_table
    adds    r0, r0, r1
    ldr     r0, [r0]
t_switch_open_site:
    mov     pc, r0
    .ltorg
t_switch_open_table:
    .word   t_open_case0, t_open_case1, 0
t_open_case0:
    movs    r0, #30
    bx      lr
t_open_case1:
    movs    r0, #31
    bx      lr

@ A second dispatch through the same table base: examined once only.
    .align 2
    .global t_switch_again
    .thumb_func
t_switch_again:
    lsls    r0, r0, #2
    ldr     r1, =t_switch_open_table
    adds    r0, r0, r1
    ldr     r0, [r0]
    mov     pc, r0
    .ltorg

@ Unbounded table with a single valid entry: rejected.
    .align 2
    .global t_switch_single
    .thumb_func
t_switch_single:
    lsls    r0, r0, #2
    ldr     r1, =t_switch_single_table
    adds    r0, r0, r1
    ldr     r0, [r0]
    mov     pc, r0
    .ltorg
t_switch_single_table:
    .word   t_open_case0, 0

@ Bounded table of Thumb pointers (bit 0 set) dispatched by a call into a BX veneer, the way a
@ Thumb compiler calls through a register.
    .align 2
    .global t_switch_veneer
    .thumb_func
t_switch_veneer:
    push    {r4, lr}
    cmp     r0, #2
    bhi     t_switch_veneer_out
    lsls    r0, r0, #2
    ldr     r3, =t_switch_veneer_table
    adds    r3, r3, r0
    ldr     r3, [r3]
t_switch_veneer_site:
    bl      t_call_via_r3
t_switch_veneer_out:
    pop     {r4, pc}
    .thumb_func
t_call_via_r3:
    bx      r3
    .ltorg
t_switch_veneer_table:
    .word   t_vcase0, t_vcase1, t_vcase2
    .thumb_func
t_vcase0:
    movs    r0, #40
    bx      lr
    .thumb_func
t_vcase1:
    movs    r0, #41
    bx      lr
    .thumb_func
t_vcase2:
    movs    r0, #42
    bx      lr

@ A BL chain: each Thumb BL pair makes its return point a function start.
    .align 2
    .global t_bl_chain
    .thumb_func
t_bl_chain:
    push    {lr}
t_bl_chain_call1:
    bl      t_leaf_pop
t_bl_chain_ret1:
    bl      t_tail
t_bl_chain_ret2:
    pop     {pc}
t_bl_chain_end:

@ POP {pc} return.
    .global t_leaf_pop
    .thumb_func
t_leaf_pop:
    push    {r4, lr}
    movs    r4, #1
    adds    r0, r0, r4
    pop     {r4, pc}
t_leaf_pop_end:

@ Tail branch into another function.
    .thumb_func
t_tail:
    adds    r0, r0, #2
    b       t_tail_target
t_tail_end:
    .thumb_func
t_tail_target:
    subs    r0, r0, #1
    bx      lr
t_tail_target_end:

@ Thumb to ARM through BX of a known register, and to ARM through BX pc.
    .align 2
    .global t_to_arm
    .thumb_func
t_to_arm:
    ldr     r1, =a_from_thumb
    bx      r1
    .ltorg
    .align 2
    .thumb_func
t_bx_pc:
    bx      pc
    nop
    .arm
t_bx_pc_arm:
    mov     r0, #1
    bx      lr
    .thumb

@ Literal-pool code pointers: a Thumb pointer with bit 0 set, an ARM pointer to code without a
@ prologue and an ARM pointer to code with one. None is reached by a branch.
    .align 2
    .global t_literals
    .thumb_func
t_literals:
    ldr     r0, =t_lit_target
    ldr     r1, =a_lit_plain
    ldr     r2, =a_lit_prologue
    str     r0, [r3]
    bx      lr
    .ltorg
    .thumb_func
t_lit_target:
    movs    r0, #50
    adds    r0, r0, #1
    bx      lr
t_lit_target_end:

@ A pointer table in read-only data whose address is loaded from a literal pool.
    .align 2
    .global t_ptr_table_user
    .thumb_func
t_ptr_table_user:
    ldr     r1, =ptr_table
    lsls    r0, r0, #2
    ldr     r1, [r1, r0]
    bx      r1
    .ltorg
    .global t_ptr_table_short_user
    .thumb_func
t_ptr_table_short_user:
    ldr     r1, =ptr_table_short
    ldr     r1, [r1]
    bx      r1
    .ltorg
    .thumb_func
t_ptr0:
    push    {r4, lr}
    movs    r0, #60
    pop     {r4, pc}
    .thumb_func
t_ptr1:
    push    {r4, lr}
    movs    r0, #61
    pop     {r4, pc}
    .thumb_func
t_ptr2:
    push    {r4, lr}
    movs    r0, #62
    pop     {r4, pc}

@ Data in the middle of code: the blob is declared as a data range by the tests; the
@ conditional branch into it is a collision, and the sweep from the entry stops at it.
    .align 2
    .global t_mixed
    .thumb_func
t_mixed:
    cmp     r0, #0
    beq     t_mixed_blob
    movs    r0, #1
t_mixed_blob:
    .word   0x12345678, 0x9ABCDEF0
t_mixed_after:
    bx      lr
t_mixed_end:

@ An undefined halfword ends the sweep before it.
    .align 2
    .global t_after_undefined
    .thumb_func
t_after_undefined:
    movs    r0, #1
t_undefined_at:
    .short  0xE800
    .align 2

    .section .rodata.ptr_tables, "a"
    .align 2
ptr_table:
    .word   t_ptr0, t_ptr1, t_ptr2
    .word   0x12345678
ptr_table_short:
    .word   t_ptr0
    .word   0x00000002
