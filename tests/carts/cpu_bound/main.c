/* Guest work with no waiting at all: every round fills a table in EWRAM, sorts a slice of it,
   walks a recursive call tree, divides through the compiler's helper routines, copies into
   IWRAM and folds the copy in an ARM routine reached by interworking calls. The display stays
   in forced blank, so the host's time goes to the CPU, not to drawing. Built with
   CPU_BOUND_ROUNDS, the cartridge stops after that many rounds and halts for good (interrupts
   stay off), so a run ends in one state however long it lasts; without it, it never stops. */
#include "cpu_bound.h"

#define REG16(addr) (*(volatile uint16_t*)(addr))
#define DISPCNT REG16(0x04000000)
#define DCNT_FORCED_BLANK 0x0080

#define RESULT ((volatile struct CpuBoundResult*)0x02000000u)

#ifndef CPU_BOUND_ROUNDS
#define CPU_BOUND_ROUNDS 0u /* no end */
#endif

/* In EWRAM past the result block. */
static uint32_t* const kTable = (uint32_t*)0x02000100u;
static uint32_t scratch[CPU_BOUND_SORT_WORDS]; /* IWRAM */

static uint32_t lcg_state;

static uint32_t next_random(void) {
  lcg_state = lcg_state * 1664525u + 1013904223u;
  return lcg_state;
}

__attribute__((noinline)) static void fill_table(uint32_t round) {
  lcg_state ^= round * 0x9E3779B9u;
  for (uint32_t i = 0; i < CPU_BOUND_TABLE_WORDS; ++i) kTable[i] = next_random();
}

__attribute__((noinline)) static void insertion_sort(uint32_t* words, uint32_t count) {
  for (uint32_t i = 1; i < count; ++i) {
    const uint32_t v = words[i];
    uint32_t j = i;
    while (j > 0 && words[j - 1] > v) {
      words[j] = words[j - 1];
      --j;
    }
    words[j] = v;
  }
}

__attribute__((noinline)) static uint32_t fib(uint32_t n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

/* Non-constant divisors: the compiler calls its division helpers. */
__attribute__((noinline)) static uint32_t divide_all(const uint32_t* words, uint32_t count) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) sum += words[i] / ((words[(i + 1) % count] & 0xFFu) + 1u);
  return sum;
}

__attribute__((noinline)) static void copy_words(uint32_t* to, const uint32_t* from, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) to[i] = from[i];
}

__attribute__((noinline, target("arm"))) static uint32_t arm_fold(const uint32_t* words, uint32_t count) {
  uint32_t acc = 0x811C9DC5u;
  for (uint32_t i = 0; i < count; ++i) acc = (acc ^ words[i]) * 16777619u + (acc >> 7);
  return acc;
}

__attribute__((noinline)) static uint32_t fold_table(void) {
  uint32_t acc = 0;
  for (uint32_t i = 0; i < CPU_BOUND_TABLE_WORDS; ++i) acc = (acc << 5 | acc >> 27) ^ kTable[i];
  return acc;
}

int main(void) {
  DISPCNT = DCNT_FORCED_BLANK;
  RESULT->magic = 0;
  RESULT->rounds = 0;
  lcg_state = 12345u;
  for (uint32_t round = 1; CPU_BOUND_ROUNDS == 0 || round <= CPU_BOUND_ROUNDS; ++round) {
    fill_table(round);
    insertion_sort(kTable, CPU_BOUND_SORT_WORDS);
    const uint32_t quotients = divide_all(kTable, CPU_BOUND_SORT_WORDS);
    copy_words(scratch, kTable, CPU_BOUND_SORT_WORDS);
    const uint32_t mix = arm_fold(scratch, CPU_BOUND_SORT_WORDS);
    RESULT->fib = fib(CPU_BOUND_FIB_DEPTH);
    RESULT->quotients = quotients;
    RESULT->arm_mix = mix;
    RESULT->checksum = fold_table() ^ mix ^ quotients;
    RESULT->rounds = round;
    RESULT->magic = CPU_BOUND_MAGIC;
  }
  for (;;) __asm__ volatile("swi 0x02" ::: "r0", "r1", "r2", "r3", "r12", "memory"); /* Halt */
}
