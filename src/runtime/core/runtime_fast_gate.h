/* Inline readers of the gate block (runtime_fast.h declares it), included by runtime_fast.h only.
 *
 * The block's flags are stored by their own names, which the compiler takes for objects apart
 * from the block. Translated text stores none of them: a change reaches it only through a call,
 * after which the block is read afresh, so its families (compiled with RUNTIME_ARM_TRANSLATED)
 * read the block directly. Anywhere else a flag may be stored by name just before a check in the
 * same function, so the block's address is hidden from the compiler there and every read sees
 * the store. */
#ifndef GBAVANTRO_RUNTIME_RUNTIME_FAST_GATE_H
#define GBAVANTRO_RUNTIME_RUNTIME_FAST_GATE_H

RUNTIME_FAST_INLINE const uint8_t* runtime_fast_gate_block(void) {
  const uint8_t* block = g_runtime_gate_word;
#ifndef RUNTIME_ARM_TRANSLATED
  __asm__("" : "+r"(block));
#endif
  return block;
}

/* The yield word: 0 when the yield check may answer no. */
RUNTIME_FAST_INLINE uint64_t runtime_fast_gate(void) {
  uint64_t word;
  __builtin_memcpy(&word, runtime_fast_gate_block() + RUNTIME_GATE_YIELD_WORD, sizeof word);
  return word;
}

/* The tick word: RUNTIME_GATE_TICK_PLAIN_WORD when a tick may only count. */
RUNTIME_FAST_INLINE uint64_t runtime_fast_tick_word(void) {
  uint64_t word;
  __builtin_memcpy(&word, runtime_fast_gate_block(), sizeof word);
  return word;
}

#endif /* GBAVANTRO_RUNTIME_RUNTIME_FAST_GATE_H */
