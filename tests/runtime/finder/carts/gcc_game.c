/* Ordinary C compiled the way a game is: Thumb by default, a few ARM functions, switches,
   function-pointer tables and callbacks. Every function is named gc_* (or main) so the tests
   can pick them from the symbol table. */
#include <stdint.h>

/* Word 1 is the input main reads, word 0 takes its final result, and words 4 to 7 take the filled
   block. Volatile keeps the compiler from dropping or caching these accesses. */
#define RESULT ((volatile uint32_t*)0x02000000)

typedef int (*gc_op)(int);

__attribute__((noinline)) static int gc_inc(int x) { return x + 1; }
__attribute__((noinline)) static int gc_triple(int x) { return x * 3; }
/* With gcc the shift rounds toward minus infinity, so -3 gives -2, where -3 / 2 would give -1. */
__attribute__((noinline)) static int gc_halve(int x) { return x >> 1; }
__attribute__((noinline)) static int gc_negate(int x) { return -x; }

/* These four functions are reached only through this table; noinline keeps each one a separate
   body with its own symbol. */
static gc_op const gc_ops[4] = {gc_inc, gc_triple, gc_halve, gc_negate};

/* The mask keeps any index inside the four entries, negative ones too: -1 & 3 is 3, which selects
   gc_negate. */
__attribute__((noinline)) int gc_apply(int which, int v) { return gc_ops[which & 3](v); }

/* The dense cases 0 to 7 cover everything main can pass, since it masks the state with 7. */
__attribute__((noinline)) int gc_state_step(int state, int input) {
  switch (state) {
    case 0: return input ? 1 : 0;
    case 1: return input + 2;
    case 2: return input * 5;
    case 3: return input - 9;
    case 4: return input ^ 0x55;
    case 5: return input | 0x100;
    case 6: return input & 0x0F;
    case 7: return input << 3;
    default: return -1;
  }
}

__attribute__((noinline, target("arm"))) int gc_arm_switch(int op, int a, int b) {
  switch (op) {
    case 0: return a + b;
    case 1: return a - b;
    case 2: return a * b;
    case 3: return a & b;
    case 4: return a | b;
    case 5: return a ^ b;
    default: return 0;
  }
}

__attribute__((noinline, target("arm"))) void gc_arm_fill(volatile uint32_t* dst, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) dst[i] = v + (uint32_t)i;
}

__attribute__((noinline)) int gc_fib(int n) { return n < 2 ? n : gc_fib(n - 1) + gc_fib(n - 2); }

__attribute__((noinline)) static int gc_callback_a(int x) { return x + 100; }
__attribute__((noinline)) static int gc_callback_b(int x) { return x + 200; }

__attribute__((noinline)) int gc_call_with(gc_op fn, int x) { return fn(x) + 1; }

struct gc_handler {
  const char* name;
  gc_op fn;
};
__attribute__((noinline)) static int gc_handle_start(int x) { return x * 7; }
__attribute__((noinline)) static int gc_handle_stop(int x) { return x - 7; }
static const struct gc_handler gc_handlers[2] = {{"start", gc_handle_start}, {"stop", gc_handle_stop}};

__attribute__((noinline)) int gc_dispatch(int i, int x) { return gc_handlers[i & 1].fn(x); }

/* Each step multiplies the sum by 33 and adds a byte, wrapping at 32 bits: bytes 1, 2 give 1, then
   33 + 2 = 35. */
__attribute__((noinline)) uint32_t gc_checksum(const uint8_t* p, int n) {
  uint32_t sum = 0;
  for (int i = 0; i < n; ++i) sum = (sum << 5) + sum + p[i];
  return sum;
}

static const uint8_t gc_blob[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

int main(void) {
  /* Reading the start value from volatile memory stops the compiler from working out the whole
     chain of calls in advance. */
  int v = RESULT[1];
  v = gc_apply(v, v);
  v += gc_state_step(v & 7, v);
  v += gc_arm_switch(v & 7, v, 3);
  gc_arm_fill(RESULT + 4, (uint32_t)v, 4);
  v += gc_fib(10);
  /* The choice depends on a run-time bit, so the addresses of both callbacks are needed and the
     call goes through a pointer. */
  v += gc_call_with((v & 1) ? gc_callback_a : gc_callback_b, v);
  v += gc_dispatch(v, v);
  v += (int)gc_checksum(gc_blob, (int)sizeof gc_blob);
  RESULT[0] = (uint32_t)v;
  /* main never returns; the loop halts again after each wake-up. */
  for (;;) {
    __asm__ volatile("swi 0x02" ::: "memory"); /* Halt, Thumb comment field */
  }
}
