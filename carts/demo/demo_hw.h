/* Registers and memory areas the demo cartridge uses, in the console's datasheet spelling. */
#ifndef DEMO_HW_H
#define DEMO_HW_H

#include <stdint.h>

#define REG16(addr) (*(volatile uint16_t*)(addr))
#define REG32(addr) (*(volatile uint32_t*)(addr))

#define DISPCNT REG16(0x04000000)
#define DISPSTAT REG16(0x04000004)
#define VCOUNT REG16(0x04000006)
#define BG0CNT REG16(0x04000008)
#define BG1CNT REG16(0x0400000A)
#define BG2PA REG16(0x04000020)
#define BG2PD REG16(0x04000026)
#define BG0HOFS REG16(0x04000010)
#define BG0VOFS REG16(0x04000012)

#define SOUND1CNT_L REG16(0x04000060)
#define SOUND1CNT_H REG16(0x04000062)
#define SOUND1CNT_X REG16(0x04000064)
#define SOUNDCNT_L REG16(0x04000080)
#define SOUNDCNT_H REG16(0x04000082)
#define SOUNDCNT_X REG16(0x04000084)
#define SOUNDBIAS REG16(0x04000088)
#define FIFO_A_ADDR 0x040000A0u

#define DMA1SAD REG32(0x040000BC)
#define DMA1DAD REG32(0x040000C0)
#define DMA1CNT_L REG16(0x040000C4)
#define DMA1CNT_H REG16(0x040000C6)

#define TM0CNT_L REG16(0x04000100)
#define TM0CNT_H REG16(0x04000102)

#define KEYINPUT REG16(0x04000130)
#define IE REG16(0x04000200)
#define IF REG16(0x04000202)
#define IME REG16(0x04000208)

/* Where the BIOS interrupt code finds the handler, and the flags IntrWait waits on. */
#define BIOS_IRQ_HANDLER REG32(0x03007FFC)
#define BIOS_IF REG16(0x03007FF8)

#define BG_PALETTE ((volatile uint16_t*)0x05000000)
#define OBJ_PALETTE ((volatile uint16_t*)0x05000200)
#define VRAM ((volatile uint16_t*)0x06000000)
#define OBJ_VRAM ((volatile uint16_t*)0x06010000)
#define OAM ((volatile uint16_t*)0x07000000)
#define SRAM ((volatile uint8_t*)0x0E000000)

/* DISPCNT */
#define DCNT_MODE0 0x0000
#define DCNT_MODE3 0x0003
#define DCNT_OBJ_1D 0x0040
#define DCNT_BG0 0x0100
#define DCNT_BG1 0x0200
#define DCNT_BG2 0x0400
#define DCNT_OBJ 0x1000
/* DISPSTAT, IE, IF */
#define DSTAT_VBLANK_IRQ 0x0008
#define IRQ_VBLANK 0x0001
/* BGxCNT */
#define BGCNT_CHAR_BASE(n) ((n) << 2)
#define BGCNT_SCREEN_BASE(n) ((n) << 8)
#define BGCNT_PRIORITY(n) (n)
/* KEYINPUT bits, 0 while pressed */
#define KEY_A 0x0001
#define KEY_B 0x0002
#define KEY_START 0x0008
#define KEY_RIGHT 0x0010
#define KEY_LEFT 0x0020
#define KEY_UP 0x0040
#define KEY_DOWN 0x0080
#define KEY_MASK 0x03FF

#define SCREEN_WIDTH 240
#define SCREEN_HEIGHT 160

/* The block tests read: written every frame, after a boot's save counter update. */
struct DemoResults {
  uint32_t magic; /* "DEMO" */
  uint32_t frames;
  uint32_t boots;  /* SRAM counter after this boot */
  uint32_t keys;   /* keys held in the last frame, 1 = pressed */
  uint32_t scene;  /* 0 bitmap title, 1 tiled scene */
  uint32_t vblanks; /* interrupts the handler saw */
};
#define DEMO_RESULTS ((volatile struct DemoResults*)0x0203FF00) /* last 256 bytes of EWRAM */
#define DEMO_MAGIC 0x4F4D4544u

/* video.c */
void draw_title_bitmap(void);
void setup_tiled_scene(void);
void update_tiled_scene(uint32_t frame, uint16_t keys);
void show_counter(uint32_t value);
/* audio.c */
void audio_init(void);
void audio_frame(uint32_t frame, uint16_t keys);
/* save.c */
uint32_t bump_boot_counter(void);
/* irq.s */
void demo_irq_handler(void);
extern volatile uint32_t demo_vblank_count;

#endif
