// Images decoded with stb_image into OpenGL textures or plain RGBA buffers. Failures are
// silent: an empty texture or a null buffer.
#include <GL/gl.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "launcher/platform/launcher_platform.h"
#include "platform/regular_file.h"

namespace {

constexpr int kRgba = 4;

// A 4096 x 4096 RGBA picture is 64 MiB; no picture the launcher shows comes near it.
constexpr int kMaxImageSide = 4096;
constexpr std::uint64_t kMaxImageFileBytes = std::uint64_t{kMaxImageSide} * kMaxImageSide * kRgba;

// A damaged file decodes to nothing, like a missing one. Its header is read first: a few bytes
// claiming a huge picture would otherwise have the decoder fill gigabytes from a short file.
unsigned char* decode(const char* path, int* w, int* h) {
  if (path == nullptr || *path == '\0') return nullptr;
  std::vector<std::uint8_t> file;
  if (!gbavantro::platform::read_regular_file(path, kMaxImageFileBytes, &file, nullptr) || file.empty()) return nullptr;
  const int size = static_cast<int>(file.size());
  int channels = 0;
  if (stbi_info_from_memory(file.data(), size, w, h, &channels) == 0 || *w < 1 || *h < 1 || *w > kMaxImageSide ||
      *h > kMaxImageSide) {
    return nullptr;
  }
  return stbi_load_from_memory(file.data(), size, w, h, &channels, kRgba);
}

int channel_distance(const unsigned char* a, const unsigned char* b) {
  int d = 0;
  for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(static_cast<int>(a[c]) - static_cast<int>(b[c])));
  return d;
}

// Pixels close to the top-left pixel's colour become transparent (the key pixel always does).
void colour_key(unsigned char* pixels, int w, int h, int threshold) {
  const unsigned char key[3] = {pixels[0], pixels[1], pixels[2]};
  const long count = static_cast<long>(w) * h;
  for (long i = 0; i < count; ++i) {
    unsigned char* px = pixels + i * kRgba;
    if (channel_distance(px, key) <= threshold) px[3] = 0;
  }
}

LauncherTexture* load_impl(LauncherTexture* out, const char* path, int threshold) {
  if (out == nullptr) return out;
  *out = LauncherTexture{};
  int w = 0, h = 0;
  unsigned char* pixels = decode(path, &w, &h);
  if (pixels == nullptr) return out;
  if (threshold >= 0 && w > 0 && h > 0) colour_key(pixels, w, h, threshold);
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
  stbi_image_free(pixels);
  *out = LauncherTexture{id, w, h};
  return out;
}

}  // namespace

extern "C" {

LauncherTexture* launcher_texture_load(LauncherTexture* out, const char* path) { return load_impl(out, path, -1); }

LauncherTexture* launcher_texture_load_colorkey(LauncherTexture* out, const char* path, int threshold) {
  return load_impl(out, path, threshold < 0 ? 0 : threshold);
}

void launcher_texture_free(LauncherTexture* texture) {
  if (texture == nullptr || texture->id == 0) return;
  const GLuint id = texture->id;
  glDeleteTextures(1, &id);
  texture->id = 0;
}

unsigned char* launcher_image_load_rgba(const char* path, int* width, int* height) {
  int w = 0, h = 0;
  unsigned char* pixels = decode(path, &w, &h);
  if (pixels == nullptr) return nullptr;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return pixels;
}

void launcher_image_free(unsigned char* pixels) {
  if (pixels != nullptr) stbi_image_free(pixels);
}

}  // extern "C"
