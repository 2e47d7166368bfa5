// One emoji sequence to a bitmap: a flag the sheet holds comes from the sheet, everything else
// from the colour font, which is probed once per process by rendering U+1F600 at 16 pixels.
#include <cstdlib>

#include "launcher/emoji/vantro_emoji.h"

namespace {

constexpr int kProbeHeight = 16;
constexpr char kProbeText[] = "\xF0\x9F\x98\x80";  // U+1F600
constexpr std::size_t kFlagBytes = 8;

bool g_probed = false;
int g_backend = 0;

void probe() {
  if (g_probed) return;
  g_probed = true;
  VantroEmojiBitmap b{};
  g_backend = vantro_emoji_render_freetype(kProbeText, sizeof kProbeText - 1, kProbeHeight, &b);
  vantro_emoji_free(&b);
}

}  // namespace

extern "C" {

int vantro_emoji_render(const char* utf8, size_t length, int pixel_height, VantroEmojiBitmap* out) {
  if (out == nullptr) return 0;
  *out = VantroEmojiBitmap{};
  if (utf8 == nullptr || length == 0 || pixel_height <= 0) return 0;
  char first = 0, second = 0;
  if (length == kFlagBytes && vantro_emoji_flags_code(utf8, length, &first, &second) != 0 &&
      vantro_emoji_flags_has(first, second) != 0) {
    return vantro_emoji_flags_render(first, second, pixel_height, out);
  }
  probe();
  return g_backend != 0 ? vantro_emoji_render_freetype(utf8, length, pixel_height, out) : 0;
}

void vantro_emoji_free(VantroEmojiBitmap* bitmap) {
  if (bitmap == nullptr) return;
  std::free(bitmap->pixels);
  *bitmap = VantroEmojiBitmap{};
}

const char* vantro_emoji_backend_name(void) {
  probe();
  return g_backend != 0 ? vantro_emoji_freetype_name() : "none";
}

int vantro_emoji_backend_available(void) {
  probe();
  return g_backend;
}

}  // extern "C"
