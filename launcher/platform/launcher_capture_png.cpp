// The launcher window's framebuffer as an 8-bit RGB PNG, top row first.
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "launcher/platform/launcher_platform.h"
#include "platform/printable_text.h"

// libstb's PNG encoder into memory; its header declares it only with the implementation.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes, int x, int y, int n,
                                                int* out_len);

// Reads the current framebuffer as RGBA, packs it to RGB and flips it within one buffer, encodes
// it in memory and then writes the file. It needs a current GL context and returns 1 on success or
// 0 on failure; a size that is not positive fails without a message, while the other failures
// handled here are printed. The pack alignment it sets stays in force afterwards.
extern "C" int launcher_capture_png(const char* path, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const auto fail = [path] {
    const std::string shown = gbavantro::platform::printable(path != nullptr ? path : "");
    std::fprintf(stderr, "[dbg] shot FAILED -> %s\n", shown.c_str());
    return 0;
  };
  if (path == nullptr || *path == '\0') return fail();
  const std::size_t row_rgba = static_cast<std::size_t>(width) * 4;
  const std::size_t row_rgb = static_cast<std::size_t>(width) * 3;
  std::vector<unsigned char> pixels(row_rgba * static_cast<std::size_t>(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // Alpha dropped in place, then rows swapped: the framebuffer's first row is the window's bottom.
  for (std::size_t i = 0, n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height); i < n; ++i) {
    // Going upwards is what makes this work in place: the target never passes the source, so
    // unread pixels stay intact. Pixel 1 moves from bytes 4-6 to 3-5, an overlap that needs
    // memmove.
    std::memmove(&pixels[i * 3], &pixels[i * 4], 3);
  }
  std::vector<unsigned char> row(row_rgb);
  // An odd height leaves its middle row alone: with 5 rows, 0 swaps with 4 and 1 with 3.
  for (int y = 0; y < height / 2; ++y) {
    unsigned char* top = &pixels[static_cast<std::size_t>(y) * row_rgb];
    unsigned char* bottom = &pixels[static_cast<std::size_t>(height - 1 - y) * row_rgb];
    std::memcpy(row.data(), top, row_rgb);
    std::memcpy(top, bottom, row_rgb);
    std::memcpy(bottom, row.data(), row_rgb);
  }
  int png_size = 0;
  // The encoder allocates the result, and the deleter frees it on each return path.
  std::unique_ptr<unsigned char, decltype(&std::free)> png(
      stbi_write_png_to_mem(pixels.data(), static_cast<int>(row_rgb), width, height, 3, &png_size), &std::free);
  if (png == nullptr || png_size <= 0) return fail();
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return fail();
  const bool written = std::fwrite(png.get(), 1, static_cast<std::size_t>(png_size), file) == static_cast<std::size_t>(png_size);
  // fclose comes first in the test so that the file is closed even after a short write. Its result
  // matters because buffered bytes may reach the disk only then.
  if (std::fclose(file) != 0 || !written) return fail();
  std::fprintf(stderr, "[dbg] shot -> %s (%dx%d)\n", gbavantro::platform::printable(path).c_str(), width, height);
  return 1;
}
