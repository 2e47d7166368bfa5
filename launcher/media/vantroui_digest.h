/* One-shot digests of whole buffers, as the launcher identifies game files and patched images.
 * Digests are byte arrays in FIPS 180-4 order (20 bytes SHA-1, 32 bytes SHA-256). */
#ifndef GBAVANTRO_VANTROUI_DIGEST_H
#define GBAVANTRO_VANTROUI_DIGEST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* CRC-32/ISO-HDLC (zip, Ethernet); 0 for an empty buffer. */
uint32_t vantroui_crc32_compute(const void* data, uint64_t size);
void vantroui_sha256_compute(const void* data, uint64_t size, uint8_t out[32]);
void vantroui_sha1_compute(const void* data, uint64_t size, uint8_t out[20]);
/* 40 lower-case hex digits and a NUL into out (at least 41 characters). */
void vantroui_sha1_hex(const uint8_t digest[20], char out[41]);

#ifdef __cplusplus
}
#endif

#endif
