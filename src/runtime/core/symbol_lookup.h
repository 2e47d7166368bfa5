/* Names for guest addresses: the nearest translated function (or data object) at or below an
 * address, for traces, hang reports and the debug server. Generated symbol tables register
 * themselves at start-up; the registry keeps only the caller's pointer and count.
 * C linkage; compiles as C99 and C++. */
#ifndef GBAVANTRO_RUNTIME_SYMBOL_LOOKUP_H
#define GBAVANTRO_RUNTIME_SYMBOL_LOOKUP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GbaSymbolEntry {
  uint32_t address; /* first byte */
  uint32_t size;    /* bytes; 0 when not given */
  const char* name;
} GbaSymbolEntry;

/* Each installs one registry (null or 0 empties it); the last call wins. Entries sorted by
 * address, ascending; the array must outlive every lookup. */
void gba_symbol_register_cart(const GbaSymbolEntry* entries, uint32_t count);
void gba_symbol_register_bios(const GbaSymbolEntry* entries, uint32_t count);
void gba_data_symbol_register_cart(const GbaSymbolEntry* entries, uint32_t count);

/* The offset pointer may be null; otherwise it is set to 0, then to the distance from the
 * symbol's start when a symbol is found. */
const char* gba_symbol_lookup(uint32_t address, int32_t* offset);
const char* gba_data_symbol_lookup(uint32_t address, int32_t* offset);

#ifdef __cplusplus
}
#endif

#endif /* GBAVANTRO_RUNTIME_SYMBOL_LOOKUP_H */
