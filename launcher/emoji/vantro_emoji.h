/* Colour emoji for the launcher's monochrome text: find emoji sequences in UTF-8 text and
 * render one sequence to a straight-alpha RGBA bitmap. Flags come from the country-flag sheet
 * when it has them; everything else from the system's colour emoji font (FreeType with
 * HarfBuzz on Noto Color Emoji). Main thread only. */
#ifndef GBAVANTRO_VANTRO_EMOJI_H
#define GBAVANTRO_VANTRO_EMOJI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* width x height RGBA pixels, straight alpha, row-major, top row first; freed with
 * vantro_emoji_free. */
typedef struct VantroEmojiBitmap {
  int width;
  int height;
  uint8_t* pixels;
} VantroEmojiBitmap;

/* 1 with the byte position and length of the first emoji sequence at or after from. */
int vantro_emoji_scan(const char* text, size_t length, size_t from, size_t* start, size_t* size);
/* 1 with a new bitmap in out (zeroed first); 0 when nothing was rendered. */
int vantro_emoji_render(const char* utf8, size_t length, int pixel_height, VantroEmojiBitmap* out);
void vantro_emoji_free(VantroEmojiBitmap* bitmap);
/* "freetype" when the colour font renders, else "none"; both probe on first use. */
const char* vantro_emoji_backend_name(void);
int vantro_emoji_backend_available(void);

/* The system renderer: FreeType and HarfBuzz on the colour emoji font. */
int vantro_emoji_render_freetype(const char* utf8, size_t length, int pixel_height, VantroEmojiBitmap* out);
const char* vantro_emoji_freetype_name(void);

/* Country-flag sheet: a 26 x 26 grid of cells indexed by the two letters of a
 * regional-indicator pair (row = first letter). */
int vantro_emoji_flags_load(const char* path);
int vantro_emoji_flags_available(void);
int vantro_emoji_flags_has(int first, int second);
int vantro_emoji_flags_code(const char* utf8, size_t length, char* first, char* second);
int vantro_emoji_flags_render(int first, int second, int pixel_height, VantroEmojiBitmap* out);

#ifdef __cplusplus
}

namespace vantro_emoji {
// The colour emoji font file; tests point it elsewhere before the first render.
void set_font_path(const char* path);
// Frees the loaded flag sheet, as before the first load: for tests that run many cases in one
// process.
void unload_flags_for_tests();
}  // namespace vantro_emoji
#endif

#endif
