/* Boot timing: the time between named start-up marks of the launcher, on stderr, when
 * PSX_LAUNCHER_BOOT_TIMING (or, when that is unset or empty, LNG_BOOT_TIMING) is set,
 * non-empty and not starting with '0'. Decided once per process, at the first mark. */
#ifndef GBAVANTRO_LAUNCHER_BOOT_TIMING_H
#define GBAVANTRO_LAUNCHER_BOOT_TIMING_H

#ifdef __cplusplus
extern "C" {
#endif

/* Prints "[boot-timing] +<since previous> ms  total <since first> ms  <label>" ("?" for a null
 * or empty label) when timing is on. */
void launcher_boot_timing_mark(const char* label);

#ifdef __cplusplus
}
#endif

#endif
