@ The interrupt handler: two ARM compares whose Rd field is 15 (the old status-reloading form),
@ each setting its flags and then reloading CPSR from SPSR, which the handler has set to IRQ mode
@ with N and V. The handler goes on after each: it records the status each left, counts itself
@ through r0, which it loaded before them, acknowledges the interrupt and returns to the BIOS.
#include "handler_status_reload.h"

#define CMP_R0_R0_RD15 0xE150F000
#define TST_R0_R0_RD15 0xE110F000
#define REG_IE 0x04000200
#define IF_FROM_IE 2
#define BIOS_IRQ_FLAGS 0x03007FF8

    .arm
    .section .text.irq_handler, "ax"
    .global irq_handler
    .type irq_handler, %function
irq_handler:
    stmfd   sp!, {r4, r5}
    ldr     r0, =STATUS_RELOAD_RESULT
    mrs     r4, spsr                @ the interrupted code's status, put back before the return
    ldr     r1, =STATUS_RELOAD_SPSR
    msr     spsr_fsxc, r1
    .inst   CMP_R0_R0_RD15
    mrs     r2, cpsr
    str     r2, [r0, #STATUS_RELOAD_AFTER_CMP_AT]
    .inst   TST_R0_R0_RD15
    mrs     r2, cpsr
    str     r2, [r0, #STATUS_RELOAD_AFTER_TST_AT]
    msr     spsr_fsxc, r4
    ldr     r1, [r0, #STATUS_RELOAD_HANDLED_AT]
    add     r1, r1, #1
    str     r1, [r0, #STATUS_RELOAD_HANDLED_AT]
    ldr     r1, =REG_IE
    ldrh    r2, [r1, #IF_FROM_IE]
    ldrh    r3, [r1]
    and     r2, r2, r3
    strh    r2, [r1, #IF_FROM_IE]   @ acknowledge what fired
    ldr     r3, =BIOS_IRQ_FLAGS     @ and report it where VBlankIntrWait looks
    ldrh    r5, [r3]
    orr     r5, r5, r2
    strh    r5, [r3]
    ldmfd   sp!, {r4, r5}
    bx      lr
    .size irq_handler, . - irq_handler
    .pool
