// gbavantro-launcher-art: paints the launcher's artwork at build time.
//   gbavantro-launcher-art tga <picture.png> <out.tga>
//       a picture rendered from its SVG source, as the 32-bit TGA (own alpha) the launcher loads
//   gbavantro-launcher-art flags <colour emoji font> <cell height> <out.png>
//       the country-flag sheet drawn from the font's flag glyphs
// Both outputs depend only on their inputs, so a rebuild writes the same bytes.

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "flag_sheet.h"

namespace {

constexpr int kRgba = 4;
constexpr int kMinCellHeight = 8, kMaxCellHeight = 256;

int fail(const std::string& why) {
  std::fprintf(stderr, "gbavantro-launcher-art: %s\n", why.c_str());
  return 1;
}

int to_tga(const char* in, const char* out) {
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(in, &w, &h, &channels, kRgba);
  if (pixels == nullptr) return fail(std::string("cannot read ") + in);
  const int ok = stbi_write_tga(out, w, h, kRgba, pixels);
  stbi_image_free(pixels);
  if (ok == 0) {
    std::remove(out);
    return fail(std::string("cannot write ") + out);
  }
  return 0;
}

int flags(const char* font, const char* cell, const char* out) {
  const int cell_height = std::atoi(cell);
  if (cell_height < kMinCellHeight || cell_height > kMaxCellHeight) return fail(std::string("bad cell height ") + cell);
  launcher_art::FlagSheet sheet;
  std::string error;
  if (!launcher_art::draw_flag_sheet(font, cell_height, &sheet, &error)) return fail(error);
  if (stbi_write_png(out, sheet.width(), sheet.height(), kRgba, sheet.rgba.data(), sheet.width() * kRgba) == 0) {
    std::remove(out);
    return fail(std::string("cannot write ") + out);
  }
  std::printf("%d flags in %d x %d cells\n", sheet.flags, sheet.cell_width, sheet.cell_height);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "tga") == 0) return to_tga(argv[2], argv[3]);
  if (argc == 5 && std::strcmp(argv[1], "flags") == 0) return flags(argv[2], argv[3], argv[4]);
  std::fprintf(stderr,
               "usage: gbavantro-launcher-art tga <picture.png> <out.tga>\n"
               "       gbavantro-launcher-art flags <colour emoji font> <cell height> <out.png>\n");
  return 2;
}
