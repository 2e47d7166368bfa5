/* ROM patch appliers: IPS, IPS32 and BPS. Pure functions over byte buffers: on success they
 * return 1 with a new malloc'd image in *out (the caller frees it) and its size in *out_size;
 * on any failure 0, with nothing allocated. Every offset, length and number read from a patch
 * is checked in 64-bit arithmetic, and no image grows beyond ROM_PATCH_MAX_OUTPUT. */
#ifndef GBAVANTRO_IPS_PATCH_H
#define GBAVANTRO_IPS_PATCH_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Larger than any cartridge or disc image a patch targets; bigger outputs are refused. */
#define ROM_PATCH_MAX_OUTPUT (256ull << 20)

enum { ROM_PATCH_UNKNOWN = 0, ROM_PATCH_IPS = 1, ROM_PATCH_IPS32 = 2, ROM_PATCH_BPS = 3 };

/* 1 "PATCH", 2 "IPS32" (both need more than 4 bytes), 3 "BPS1", else 0. */
int ips_detect_format(const uint8_t* patch, size_t size);

int rom_patch_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
                    uint8_t** out, size_t* out_size);
int ips_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
              uint8_t** out, size_t* out_size);
int bps_apply(const uint8_t* source, size_t source_size, const uint8_t* patch, size_t patch_size,
              uint8_t** out, size_t* out_size);

#ifdef __cplusplus
}
#endif

#endif
