/* Registers and BIOS words the test cartridges use, in the console's datasheet spelling. */
#ifndef TEST_CARTS_GBA_REGS_H
#define TEST_CARTS_GBA_REGS_H

#include <stdint.h>

#define REG16(offset) (*(volatile uint16_t*)(0x04000000u + (offset)))
#define DISPCNT REG16(0x000)
#define DISPSTAT REG16(0x004)
#define VCOUNT REG16(0x006)
#define TM0CNT_L REG16(0x100)
#define TM0CNT_H REG16(0x102)
#define IE REG16(0x200)
#define IF REG16(0x202)
#define IME REG16(0x208)

#define DISPSTAT_VBLANK_IRQ (1u << 3)
#define DISPSTAT_HBLANK_IRQ (1u << 4)
#define DISPSTAT_VCOUNT_IRQ (1u << 5)
#define DISPSTAT_VCOUNT_SHIFT 8

#define IRQ_VBLANK (1u << 0)
#define IRQ_HBLANK (1u << 1)
#define IRQ_VCOUNT (1u << 2)
#define IRQ_TIMER0 (1u << 3)

#define TIMER_PRESCALE_64 1u
#define TIMER_IRQ (1u << 6)
#define TIMER_ENABLE (1u << 7)

#define SCREEN_LINES 160u

/* The BIOS's interrupt-check flags and the cartridge's interrupt handler pointer. */
#define BIOS_IRQ_FLAGS (*(volatile uint16_t*)0x03007FF8u)
#define IRQ_HANDLER (*(void (*volatile*)(void))0x03007FFCu)

#endif
