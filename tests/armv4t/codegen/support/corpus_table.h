/* The table of generated instruction bodies the equivalence test runs: one translated body
 * per encoding, each a function of its own. Written by codegen_corpus_gen; plain C so the
 * same files also go through tcc. */
#ifndef GBAVANTRO_TESTS_CODEGEN_CORPUS_TABLE_H
#define GBAVANTRO_TESTS_CODEGEN_CORPUS_TABLE_H

#include <stdint.h>

typedef struct CodegenCorpusCase {
  uint32_t encoding; /* ARM word, or Thumb halfword */
  uint32_t address;
  uint8_t thumb;
  void (*body)(void);
} CodegenCorpusCase;

extern const CodegenCorpusCase kCodegenCorpus[];
extern const uint32_t kCodegenCorpusLen;

#endif
