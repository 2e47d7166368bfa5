/* Blank PlayStation memory card images: 128 KiB, a header frame, fifteen free directory
 * entries, an empty broken-sector list and fifteen erased data blocks. */
#ifndef GBAVANTRO_MEMCARD_FORMAT_H
#define GBAVANTRO_MEMCARD_FORMAT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VANTROUI_MEMCARD_BYTES 131072

/* Fills out (VANTROUI_MEMCARD_BYTES bytes) with a freshly formatted card. */
void vantroui_memcard_build_image(uint8_t* out);
/* Writes a formatted card to path, atomically: 0 when the whole image was written, else -1
 * (null or empty path, or a write failure, which leaves any earlier file as it was). */
int vantroui_memcard_format_file(const char* path);

#ifdef __cplusplus
}
#endif

#endif
