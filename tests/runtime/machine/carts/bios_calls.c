/* Calls the BIOS functions our BIOS serves and stores what they return, so the host can hold
   our BIOS code and the high-level calls to the same results. */
#include "gba_regs.h"

#define RESULT ((volatile uint32_t*)0x02000000u)
#define BIOS_CALLS_MAGIC 0x4C4C4143u /* "CALL" */

static uint32_t source[8] = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u,
                             0x55555555u, 0x66666666u, 0x77777777u, 0x88888888u};
static uint32_t dest[16];
static uint32_t slot;

/* "ABCABCABCABCXY" (14 bytes): three literals, a nine-byte reference three back, two literals. */
static const uint8_t lz77_even[] __attribute__((aligned(4))) = {
    0x10, 14, 0, 0, 0x10, 'A', 'B', 'C', 0x60, 0x02, 'X', 'Y'};
/* The same without the last literal: 13 bytes, an odd end. */
static const uint8_t lz77_odd[] __attribute__((aligned(4))) = {
    0x10, 13, 0, 0, 0x10, 'A', 'B', 'C', 0x60, 0x02, 'X'};
/* "AAAAAABCDE" (10 bytes): a run of six, four literals; two bytes of padding follow. */
static const uint8_t rl_data[] __attribute__((aligned(4))) = {
    0x30, 10, 0, 0, 0x83, 'A', 0x03, 'B', 'C', 'D', 'E'};

#define VRAM_WORDS ((volatile uint32_t*)0x06000000u)
#define UNPACK_WORDS 4u

static void store(uint32_t value) { RESULT[slot++] = value; }

static void div_call(uint32_t swi_imm_is_arm_div, int32_t a, int32_t b) {
  register int32_t r0 __asm__("r0") = a;
  register int32_t r1 __asm__("r1") = b;
  register uint32_t r3 __asm__("r3");
  if (swi_imm_is_arm_div) {
    __asm__ volatile("swi 0x070000" : "+r"(r0), "+r"(r1), "=r"(r3) : : "r2", "r12", "memory");
  } else {
    __asm__ volatile("swi 0x060000" : "+r"(r0), "+r"(r1), "=r"(r3) : : "r2", "r12", "memory");
  }
  store((uint32_t)r0);
  store((uint32_t)r1);
  store(r3);
}

static void sqrt_call(uint32_t x) {
  register uint32_t r0 __asm__("r0") = x;
  __asm__ volatile("swi 0x080000" : "+r"(r0) : : "r1", "r2", "r3", "r12", "memory");
  store(r0);
}

static void cpu_set(const void* src, void* dst, uint32_t control, uint32_t fast) {
  register const void* r0 __asm__("r0") = src;
  register void* r1 __asm__("r1") = dst;
  register uint32_t r2 __asm__("r2") = control;
  if (fast) {
    __asm__ volatile("swi 0x0C0000" : "+r"(r0), "+r"(r1), "+r"(r2) : : "r3", "r12", "memory");
  } else {
    __asm__ volatile("swi 0x0B0000" : "+r"(r0), "+r"(r1), "+r"(r2) : : "r3", "r12", "memory");
  }
}

static void store_dest(void) {
  for (uint32_t i = 0; i < 16; ++i) {
    store(dest[i]);
    dest[i] = 0;
  }
}

/* Unpacks into dest (EWRAM variants) or VRAM and stores the words and the returned registers as
   offsets from where they started. */
static void unpack(uint32_t number, const uint8_t* src, uint32_t to_vram) {
  volatile uint32_t* out = to_vram ? VRAM_WORDS : (volatile uint32_t*)dest;
  for (uint32_t i = 0; i < UNPACK_WORDS; ++i) out[i] = 0xEEEEEEEEu;
  register const uint8_t* r0 __asm__("r0") = src;
  register volatile uint32_t* r1 __asm__("r1") = out;
  register uint32_t r3 __asm__("r3") = 0x3333u;
  switch (number) {
    case 0x11: __asm__ volatile("swi 0x110000" : "+r"(r0), "+r"(r1), "+r"(r3) : : "r2", "r12", "memory"); break;
    case 0x12: __asm__ volatile("swi 0x120000" : "+r"(r0), "+r"(r1), "+r"(r3) : : "r2", "r12", "memory"); break;
    case 0x14: __asm__ volatile("swi 0x140000" : "+r"(r0), "+r"(r1), "+r"(r3) : : "r2", "r12", "memory"); break;
    default: __asm__ volatile("swi 0x150000" : "+r"(r0), "+r"(r1), "+r"(r3) : : "r2", "r12", "memory"); break;
  }
  store((uint32_t)(r0 - src));
  store((uint32_t)((volatile uint8_t*)r1 - (volatile uint8_t*)out));
  if (number <= 0x12) store(r3);
  for (uint32_t i = 0; i < UNPACK_WORDS; ++i) store(out[i]);
}

int main(void) {
  slot = 1;
  div_call(0, 1000, -7);
  div_call(0, -5, 0);
  div_call(0, 5, 0);
  div_call(0, (int32_t)0x80000000, -1);
  div_call(1, 7, 100);
  sqrt_call(0);
  sqrt_call(2);
  sqrt_call(65535u * 65535u);
  sqrt_call(0xFFFFFFFFu);
  cpu_set(source, dest, 5u, 0);                          /* 5 halfwords */
  store_dest();
  cpu_set(source, dest, (1u << 24) | 7u, 0);             /* halfword fill */
  store_dest();
  cpu_set(source, dest, (1u << 26) | 6u, 0);             /* 6 words */
  store_dest();
  cpu_set(&source[2], dest, (1u << 24) | (1u << 26) | 9u, 0); /* word fill */
  store_dest();
  cpu_set(source, dest, 8u, 1);                          /* CpuFastSet copy */
  store_dest();
  {
    register uint32_t r0 __asm__("r0");
    register uint32_t r1 __asm__("r1");
    register uint32_t r3 __asm__("r3");
    __asm__ volatile("swi 0x0D0000" : "=r"(r0), "=r"(r1), "=r"(r3) : : "r2", "r12", "memory");
    store(r0);
    store(r1);
    store(r3);
  }
  unpack(0x11, lz77_even, 0);
  unpack(0x11, lz77_odd, 0);
  unpack(0x12, lz77_even, 1);
  unpack(0x12, lz77_odd, 1);
  unpack(0x14, rl_data, 0);
  unpack(0x15, rl_data, 1);
  /* RegisterRamReset of palette and OAM only: EWRAM keeps what was stored so far. */
  *(volatile uint16_t*)0x05000000u = 0x7FFF;
  *(volatile uint16_t*)0x07000000u = 0x1234;
  {
    register uint32_t r0 __asm__("r0") = 0x14u;
    __asm__ volatile("swi 0x010000" : "+r"(r0) : : "r1", "r2", "r3", "r12", "memory");
  }
  store(*(volatile uint16_t*)0x05000000u);
  store(*(volatile uint16_t*)0x07000000u);
  store(0xC0FFEEu);
  RESULT[0] = BIOS_CALLS_MAGIC;
  for (;;) __asm__ volatile("swi 0x020000" ::: "r0", "r1", "r2", "r3", "r12", "memory");
}
