/*
 * Encodes RGBA pixels as PNG in memory, with stb_image_write compiled in as static functions so
 * they cannot clash with another copy at link time.
 */
#include "launcher/flag_sheet_writer.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace launcher_test {

std::vector<std::uint8_t> png_of(const Sheet& sheet) {
  std::vector<std::uint8_t> out;
  // Rows are packed, so a sheet 10 pixels wide has a 40-byte stride.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(context);
        // Appending keeps the result whole however many pieces the encoder hands over.
        v->insert(v->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, sheet.width, sheet.height, 4, sheet.rgba.data(), sheet.width * 4);
  return out;
}

}  // namespace launcher_test
