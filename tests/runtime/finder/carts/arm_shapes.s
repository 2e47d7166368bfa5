@ ARM code shapes the function finder must recognise, the cartridge's main, and the code that
@ crt0 copies into IWRAM. Tests read every address from the linked ELF.
    .syntax unified
    .text
    .arm

    .align 2
    .global main
    .type main, %function
main:
    stmdb   sp!, {r4, lr}
    bl      a_bl_chain
    bl      a_interwork
    bl      a_calls_iwram
main_halt:
    swi     0x20000
main_after_swi:
    b       main_halt

@ Bounded switch: register-offset load from a pc-relative table, dispatched by BX. The entries
@ mix a Thumb case (bit 0 set) with ARM cases.
    .align 2
    .global a_switch_bx
a_switch_bx:
    cmp     r0, #3
    bhi     a_switch_bx_default
    adr     r1, a_switch_bx_table
    ldr     r0, [r1, r0, lsl #2]
a_switch_bx_site:
    bx      r0
a_switch_bx_default:
    mov     r0, #0
    bx      lr
a_switch_bx_table:
    .word   a_bx_case0, t_bx_case1 + 1, a_bx_case2, a_bx_case3
    .word   a_bx_case0
a_bx_case0:
    mov     r0, #70
    bx      lr
a_bx_case2:
    mov     r0, #72
    bx      lr
a_bx_case3:
    mov     r0, #73
    bx      lr
    .thumb
t_bx_case1:
    movs    r0, #71
    bx      lr
    .arm

@ Bounded switch: the scaled index added to a literal table address, then a MOV to the pc.
    .align 2
    .global a_switch_add
a_switch_add:
    cmp     r0, #2
    bhi     a_switch_add_default
    ldr     r1, =a_switch_add_table
    add     r0, r1, r0, lsl #2
    ldr     r0, [r0]
a_switch_add_site:
    mov     pc, r0
a_switch_add_default:
    mov     r0, #0
    bx      lr
    .ltorg
a_switch_add_table:
    .word   a_add_case0, a_add_case1, a_add_case2
a_add_case0:
    mov     r0, #80
    bx      lr
a_add_case1:
    mov     r0, #81
    bx      lr
a_add_case2:
    mov     r0, #82
    bx      lr

@ A conditional load of the pc straight from a pc-relative table is not a table dispatch.
    .align 2
    .global a_switch_ldrls
a_switch_ldrls:
    cmp     r0, #2
a_switch_ldrls_load:
    ldrls   pc, [pc, r0, lsl #2]
a_switch_ldrls_next:
    b       a_switch_add_default
    .word   a_add_case0, a_add_case1, a_add_case2

@ Bounded by CMP/BCS: the bound is the immediate minus one. A fourth valid word follows.
    .align 2
    .global a_switch_cs
a_switch_cs:
    cmp     r0, #3
    bcs     a_switch_add_default
    adr     r1, a_switch_cs_table
    ldr     r0, [r1, r0, lsl #2]
a_switch_cs_site:
    bx      r0
a_switch_cs_table:
    .word   a_add_case0, a_add_case1, a_add_case2, a_add_case0

@ Targets computed from known values: ADD to the pc from a loaded register, and a load of the
@ pc from a literal pool.
    .align 2
    .global a_add_pc
a_add_pc:
    ldr     r1, =a_far_target
    add     pc, r1, #0
    .ltorg
    .global a_ldr_pc
a_ldr_pc:
    ldr     pc, =a_far_target2
    .ltorg
a_far_target:
    mov     r0, #96
    bx      lr
a_far_target2:
    mov     r0, #97
    bx      lr

@ Conditional return: the sweep ends after BXNE and the next address becomes a function.
    .align 2
    .global a_cond_return
a_cond_return:
    cmp     r0, #0
    bxne    lr
a_cond_return_next:
    mov     r0, #1
    bx      lr
a_cond_return_end:

@ ARM to Thumb through BX of a known register; the return point after the call is a target.
    .align 2
    .global a_interwork
a_interwork:
    stmdb   sp!, {r4, lr}
    ldr     r0, =t_leaf_pop + 1
    mov     lr, pc
    bx      r0
a_interwork_ret:
    ldmia   sp!, {r4, pc}
    .ltorg

@ Reached from Thumb code through BX.
    .align 2
    .global a_from_thumb
a_from_thumb:
    mov     r0, #90
    bx      lr

@ Code pointers seen only in a literal pool.
    .align 2
    .global a_lit_plain
a_lit_plain:
    mov     r0, #91
    bx      lr
    .align 2
    .global a_lit_prologue
a_lit_prologue:
    stmdb   sp!, {r4, lr}
    mov     r0, #92
    ldmia   sp!, {r4, pc}

@ An ARM BL chain: calls do not end the sweep and add no return points.
    .align 2
    .global a_bl_chain
a_bl_chain:
    stmdb   sp!, {r4, lr}
    bl      a_leaf
    bl      a_leaf2
    ldmia   sp!, {r4, pc}
a_bl_chain_end:
a_leaf:
    add     r0, r0, #1
    bx      lr
a_leaf_end:
a_leaf2:
    add     r0, r0, #2
    bx      lr

@ Targets recovered through the store cache: a word stored at sp and reloaded into the pc.
    .align 2
    .global a_store_copy
a_store_copy:
    ldr     r1, =a_sc_target
    str     r1, [sp]
    mov     r0, sp
    ldr     pc, [r0]
    .ltorg
    .global a_store_offset
a_store_offset:
    ldr     r1, =a_sc_miss
    str     r1, [sp, #4]
    mov     r0, sp
    add     r0, r0, #4
    ldr     pc, [r0]
    .ltorg
    .global a_store_push
a_store_push:
    ldr     lr, =a_sc_pushed
    stmdb   sp!, {r1, lr}
    ldmia   sp!, {r1, pc}
    .ltorg
a_sc_target:
    mov     r0, #93
    bx      lr
a_sc_miss:
    mov     r0, #94
    bx      lr
a_sc_pushed:
    mov     r0, #95
    bx      lr

@ A call into code that crt0 copies into IWRAM.
    .align 2
    .global a_calls_iwram
a_calls_iwram:
    stmdb   sp!, {r4, lr}
    ldr     r0, =iw_entry
    mov     lr, pc
    bx      r0
    ldmia   sp!, {r4, pc}
    .ltorg

@ Code that runs from IWRAM: linked at its run-time address, loaded behind the ROM code.
    .section .iwram.code, "ax"
    .arm
    .align 2
    .global iw_entry
iw_entry:
    stmdb   sp!, {r4, lr}
    bl      iw_local
    ldmia   sp!, {r4, pc}
iw_local:
    mov     r0, #3
    bx      lr
iw_helper:
    mov     r12, sp
    stmdb   sp!, {r11, r12, lr, pc}
    sub     r11, r12, #4
    mov     r0, #4
    ldmdb   r11, {r11, sp, pc}
    .thumb
    .align 2
iw_thumb_entry:
    movs    r0, #5
    bx      lr
iw_thumb_helper:
    push    {r4, lr}
    movs    r0, #6
    pop     {r4, pc}
    .arm
